#include "tools/diskAudit.h"

#include "audio/SignalSet.h"
#include "effects/contentLimits.h"
#include "host/audio/Engine.h"
#include "host/audio/constants.h"
#include "host/gfx/images.h"
#include "host/text/fontLookup.h"
#include "platform/pathText.h"
#include "tools/entryNames.h"
#include "tools/textCodec.h"

#include <filesystem>
#include <map>
#include <set>

namespace tools {

namespace {

using content::DiskPlace;
using Kind = content::DiskPlace::Kind;

constexpr std::int32_t kCommandPlaySong = 5;
constexpr std::int32_t kCommandRaiseSignal = 7;

std::string inQuotes(const std::string& text) {
    return "'" + text + "'";
}

bool decodesAsImage(const std::vector<std::uint8_t>& bytes) {
    host::gfx::Image image;
    return !bytes.empty() && host::gfx::decodeImage(bytes.data(), bytes.size(), image);
}

// Why the font lookup does not give the face asked for; empty when it does. A stand-in bound to
// the name (a metric-compatible face) counts as a match: text then takes the room the author
// planned for.
std::string fontProblem(const std::string& faceName) {
    const host::text::FaceLookup found = host::text::lookUpFace(faceName);
    const std::string lookup = host::text::fontLookupName();
    switch (found.match) {
    case host::text::FaceMatch::Named:
        return {};
    case host::text::FaceMatch::NoLookup:
        return lookup + " does not start, so no font can be matched";
    case host::text::FaceMatch::NoMemory:
        return lookup + " has no memory";
    case host::text::FaceMatch::NoFace:
        break;
    case host::text::FaceMatch::Other:
        return lookup + " has no such font and draws the text with " + inQuotes(found.family) +
               ", whose letters take other widths";
    }
    return lookup + " finds no font for it";
}

class Inspector {
  public:
    explicit Inspector(const DiskContent& content) : content_(content), disk_(*content.disk) {}

    std::vector<Finding> run() {
        for (const content::DiskProblem& problem : content::checkDisk(disk_))
            findings_.push_back({problem.warning ? Severity::Warning : Severity::Error, problem.place,
                                 problem.where, problem.what});
        checkTextures();
        checkSongs();
        forEachEffect([this](const auto&... place) { checkEffectFiles(place...); });
        if (content_.complete) {
            collectSignals();
            forEachEffect([this](const auto&... place) { checkEffectRelations(place...); });
            checkFades();
            checkSceneRoles();
        }
        return std::move(findings_);
    }

  private:
    void report(Severity severity, DiskPlace place, std::string where, std::string what) {
        findings_.push_back({severity, place, std::move(where), std::move(what)});
    }

    static std::string effectWhere(std::size_t s, std::size_t l, std::size_t e,
                                   const content::EffectRecord& effect) {
        return "scene " + std::to_string(s) + ", layer " + std::to_string(l) + ", effect " +
               std::to_string(e) + " (" + content::effectClassName(content::typeCodeOf(effect)) + ")";
    }

    // Calls `visit`(effect, place, where) for every effect of every layer.
    template <typename Visit> void forEachEffect(Visit visit) {
        for (std::size_t s = 0; s < disk_.scenes.size(); ++s)
            for (std::size_t l = 0; l < disk_.scenes[s].layers.size(); ++l) {
                const content::LayerRecord& layer = disk_.scenes[s].layers[l];
                for (std::size_t e = 0; e < layer.effects.size(); ++e)
                    visit(layer.effects[e], DiskPlace{Kind::Effect, int(s), int(l), int(e)},
                          effectWhere(s, l, e, layer.effects[e]));
            }
    }

    // A texture that does not load takes no place in the player's table: every later index then
    // names the texture after the one meant.
    void checkTextures() {
        for (std::size_t i = 0; i < disk_.textures.size(); ++i) {
            const std::string& name = disk_.textures[i];
            const DiskPlace place{Kind::Texture, -1, -1, int(i)};
            const std::string where = "texture " + std::to_string(i) + " " + inQuotes(name);
            const char* shift =
                i + 1 < disk_.textures.size()
                    ? "; the player leaves it out and every later texture index moves up by one"
                    : "; the player leaves it out";
            const std::vector<std::uint8_t>* bytes = content_.findEntry(name);
            if (!bytes)
                report(Severity::Error, place, where,
                       std::string("has no archive entry (no such file)") + shift);
            else if (!decodesAsImage(*bytes))
                report(Severity::Error, place, where,
                       std::string("does not decode as an image (PNG, JPEG, BMP, TGA, GIF, PNM)") + shift);
        }
    }

    void checkSongs() {
        host::audio::Engine engine;
        const bool engineReady = engine.initManualClock();
        for (std::size_t i = 0; i < disk_.songs.size(); ++i) {
            const content::SongRecord& song = disk_.songs[i];
            const DiskPlace place{Kind::Song, -1, -1, int(i)};
            const std::string where =
                "song " + std::to_string(i) + " " + inQuotes(windows1252ToUtf8(song.title));
            if (song.fileName.empty())
                continue; // plays nothing, as content::checkDisk warns
            const std::string path = content_.songPath(i);
            std::error_code ignored;
            std::optional<audio::ArchivedSongBytes> archived;
            if (!std::filesystem::is_regular_file(platform::pathFromText(path), ignored) &&
                !(content_.archivedSong && (archived = content_.archivedSong(i)))) {
                report(Severity::Error, place, where,
                       "file " + inQuotes(song.fileName) + " is missing (" + path + ")");
                continue;
            }
            if (!engineReady)
                continue;
            const auto flags = std::uint32_t(song.moduleFlags);
            const host::audio::Handle channel =
                archived ? audio::loadArchivedSong(engine, std::move(*archived), song.isStream, flags)
                : song.isStream
                    ? engine.streamCreateFile(path.c_str(), 0, 0, flags | host::audio::kStreamPrescan)
                    : engine.musicLoad(path.c_str(), 0, 0, flags | host::audio::kMusicPrescan, 0);
            if (channel == 0) {
                report(Severity::Error, place, where,
                       "file " + inQuotes(song.fileName) + " does not load as " +
                           (song.isStream ? "sampled audio (stream: true)"
                                          : "a tracker module (stream: false)"));
                continue;
            }
            if (song.isStream)
                engine.streamFree(channel);
            else
                engine.musicFree(channel);
        }
        engine.free();
    }

    void checkEffectFiles(const content::EffectRecord& effect, const DiskPlace& place,
                          const std::string& where) {
        if (const auto* text = std::get_if<content::SongNameEffectRecord>(&effect))
            checkFont(text->fontName, place, where);
        if (const auto* scroller = std::get_if<content::VerticalScrollerEffectRecord>(&effect))
            checkFont(scroller->fontName, place, where);
        const auto* animation = std::get_if<content::AnimationEffectRecord>(&effect);
        if (!animation)
            return;
        const std::vector<std::uint8_t>* list = content_.findEntry(animation->listName);
        if (!list) {
            report(Severity::Error, place, where,
                   "frame list " + inQuotes(animation->listName) +
                       " has no archive entry: the animation shows nothing");
            return;
        }
        const std::vector<std::string> frames = frameListNames(std::string(list->begin(), list->end()));
        if (frames.empty())
            report(Severity::Warning, place, where,
                   "frame list " + inQuotes(animation->listName) +
                       " names no frames: the animation shows nothing");
        if (frames.size() > effects::kMaxAnimationFrames)
            report(Severity::Error, place, where,
                   "frame list " + inQuotes(animation->listName) + " names " + std::to_string(frames.size()) +
                       " frames: the player loads the first " + std::to_string(effects::kMaxAnimationFrames) +
                       " only");
        for (const std::string& frame : frames) {
            const std::vector<std::uint8_t>* bytes = content_.findEntry(frame);
            if (!bytes)
                report(Severity::Error, place, where,
                       "frame " + inQuotes(frame) + " of frame list " + inQuotes(animation->listName) +
                           " has no archive entry: the player skips it");
            else if (!decodesAsImage(*bytes))
                report(Severity::Error, place, where,
                       "frame " + inQuotes(frame) + " of frame list " + inQuotes(animation->listName) +
                           " does not decode as an image");
        }
    }

    void checkFont(const std::string& fontName, const DiskPlace& place, const std::string& where) {
        const std::string face = windows1252ToUtf8(fontName);
        auto known = fontProblems_.find(face);
        if (known == fontProblems_.end())
            known = fontProblems_.emplace(face, fontProblem(face)).first;
        if (!known->second.empty())
            report(Severity::Warning, place, where, "font " + inQuotes(face) + ": " + known->second);
    }

    void collectSignals() {
        forEachEffect([this](const content::EffectRecord& effect, const DiskPlace&, const std::string&) {
            if (const auto* button = std::get_if<content::ButtonEffectRecord>(&effect))
                if (button->command == kCommandRaiseSignal && button->argument <= audio::kMaxSignal)
                    raisedSignals_.insert(button->argument);
            if (const auto* toggled = std::get_if<content::ToggledImageEffectRecord>(&effect))
                ++signalListeners_[toggled->signal];
            if (const auto* scroller = std::get_if<content::VerticalScrollerEffectRecord>(&effect))
                ++signalListeners_[scroller->signal];
        });
    }

    void checkSignal(std::int32_t signal, const char* what, const DiskPlace& place,
                     const std::string& where) {
        if (signal > audio::kMaxSignal)
            return; // checkDisk says why it is never shown
        if (signal == -1)
            report(Severity::Warning, place, where,
                   std::string("signal is -1: the ") + what + " is never shown");
        else if (!raisedSignals_.contains(signal))
            report(Severity::Warning, place, where,
                   "no button raises signal " + std::to_string(signal) + " (command: signal, argument: " +
                       std::to_string(signal) + "): the " + what + " is never shown");
        else if (const int listeners = signalListeners_[signal]; listeners > 1)
            report(Severity::Warning, place, where,
                   std::to_string(listeners) + " effects wait on signal " + std::to_string(signal) +
                       ": a raised signal goes to the first of them that is drawn, the others miss it "
                       "(give each its own signal, and a button for each)");
    }

    void checkEffectRelations(const content::EffectRecord& effect, const DiskPlace& place,
                              const std::string& where) {
        if (const auto* toggled = std::get_if<content::ToggledImageEffectRecord>(&effect))
            checkSignal(toggled->signal, "image", place, where);
        if (const auto* scroller = std::get_if<content::VerticalScrollerEffectRecord>(&effect))
            checkSignal(scroller->signal, "scroller", place, where);
        if (const auto* button = std::get_if<content::ButtonEffectRecord>(&effect))
            if (button->command == kCommandPlaySong &&
                (button->argument < 0 || std::size_t(button->argument) >= disk_.songs.size()))
                report(Severity::Error, place, where,
                       "play-song " + std::to_string(button->argument) + " is not among the " +
                           std::to_string(disk_.songs.size()) + " songs (0 to " +
                           std::to_string(std::int64_t(disk_.songs.size()) - 1) +
                           "): the button does nothing");
    }

    // Toggled images and scrollers fade from their signal and sliders never fade: the others fade
    // within each interval of their layer.
    static bool fadesWithInterval(const content::EffectRecord& effect) {
        return !std::holds_alternative<content::ToggledImageEffectRecord>(effect) &&
               !std::holds_alternative<content::VerticalScrollerEffectRecord>(effect) &&
               !std::holds_alternative<content::SliderBarEffectRecord>(effect) &&
               !std::holds_alternative<content::RawEffectRecord>(effect);
    }

    void checkFades() {
        forEachEffect([this](const content::EffectRecord& effect, const DiskPlace& place,
                             const std::string& where) {
            if (!fadesWithInterval(effect))
                return;
            const content::EffectCommon& common = std::visit(
                [](const auto& record) -> const content::EffectCommon& {
                    if constexpr (std::is_base_of_v<content::EffectCommon, std::decay_t<decltype(record)>>)
                        return record;
                    else
                        return kNoCommon;
                },
                effect);
            const content::LayerRecord& layer =
                disk_.scenes[std::size_t(place.scene)].layers[std::size_t(place.layer)];
            const std::int64_t fades = std::int64_t(std::max(common.fadeIn, 0)) + std::max(common.fadeOut, 0);
            for (std::size_t i = 0; i < layer.intervals.size(); ++i) {
                const content::IntervalRecord& interval = layer.intervals[i];
                const std::int64_t length =
                    std::int64_t(interval.end) - interval.start + 1; // both ends shown
                if (length > 0 && fades > length)
                    report(Severity::Warning, place, where,
                           "its fades (in " + std::to_string(common.fadeIn) + " + out " +
                               std::to_string(common.fadeOut) + " frames) are longer than interval " +
                               std::to_string(i) + " (" + std::to_string(length) +
                               " frames): it never shows fully");
            }
        });
    }

    void checkSceneRoles() {
        const std::size_t songs = disk_.songs.size();
        for (std::size_t s = content::kFirstSongScene + songs; s < disk_.scenes.size(); ++s)
            report(Severity::Warning, {Kind::Scene, int(s)}, "scene " + std::to_string(s),
                   "is the scene of song " + std::to_string(s - content::kFirstSongScene) +
                       ", but there are only " + std::to_string(songs) + " songs: it is never shown");
        for (std::size_t i = 0; i < songs; ++i)
            if (content::kFirstSongScene + i >= disk_.scenes.size())
                report(Severity::Warning, {Kind::Song, -1, -1, int(i)}, "song " + std::to_string(i),
                       "has no scene (scene " + std::to_string(content::kFirstSongScene + i) +
                           "): while it plays only the main screen shows");
    }

    static inline const content::EffectCommon kNoCommon{};

    const DiskContent& content_;
    const content::DiskDescription& disk_;
    std::vector<Finding> findings_;
    std::set<std::int32_t> raisedSignals_;
    std::map<std::int32_t, int> signalListeners_; // toggled images and scrollers per signal
    std::map<std::string, std::string> fontProblems_;
};

} // namespace

std::vector<Finding> inspectDisk(const DiskContent& content) {
    return Inspector(content).run();
}

} // namespace tools
