/*
 * Walks a disk description in file order and collects its problems into one list. checkDisk sets
 * up a Checker that holds the current label and DiskPlace, and appends a problem stamped with them
 * for each failed rule, so at() must be called before reporting for a record. Songs, textures and
 * scenes are checked in turn; checkLayer checks intervals and sends each effect through std::visit
 * to the checkEffect overload for its alternative. Each problem is a plain error, a warning the
 * player copes with, or a refusal that stops the player loading the disk.
 */
#include "content/diskChecks.h"

#include "audio/Player.h"
#include "effects/contentLimits.h"

#include <climits>
#include <cstddef>
#include <utility>

namespace content {

namespace {

// Indexed by type code 0 to 10; effectClassName checks the range before indexing.
constexpr const char* kClassNames[] = {
    "ImageEffect",      "ButtonEffect",         "BouncingEQVisualizer",   "AnimationEffect",
    "SongNameEffect",   "SliderBarEffect",      "VerticalScrollerEffect", "VerticalEQBarsVisualizer",
    "PlasmaVisualizer", "BeatFlowerVisualizer", "ToggledImageEffect",
};

// Folds only 'A' to 'Z'; every other byte, including those above 127 of the code page, must match
// exactly.
char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Collects the problems of one place of the description.
class Checker {
  public:
    // Keeps a reference to the caller's vector, which must outlive the Checker; textureCount
    // bounds the valid texture indices.
    Checker(std::vector<DiskProblem>& problems, std::size_t textureCount)
        : problems_(problems), textureCount_(textureCount) {}

    // Sets the label and place stamped on every problem reported until the next call.
    void at(std::string where, DiskPlace place) {
        where_ = std::move(where);
        place_ = place;
    }
    void report(std::string what) { problems_.push_back({where_, std::move(what), place_}); }
    void warn(std::string what) { problems_.push_back({where_, std::move(what), place_, true}); }
    // A value beyond a limit of the player's: it stops loading the disk at this record.
    void refuse(std::string what) {
        // A refusal is an error (warning false) with playerStops set, and its text says where
        // loading ends.
        problems_.push_back(
            {where_, std::move(what) + "; the player stops loading the disk here", place_, false, true});
    }

    // A string is written up to the zero byte that ends it; one inside would end it early.
    void text(const std::string& value, const char* field) {
        if (value.find('\0') != std::string::npos)
            report(std::string(field) + " holds a zero byte, which would end it early");
    }
    void count(std::size_t value, const char* list) {
        // Lists are written with 32-bit counts, so a list of 2147483648 items would not fit.
        if (value > std::size_t(INT32_MAX))
            report(std::string("too many ") + list + " for a 32-bit count");
    }
    // The player defines every index (0 or less: the first texture; at or beyond the table:
    // none), so one outside the table is a warning: most likely not what the author meant.
    void texture(std::int32_t index, const char* field) {
        if (index == kNoTexture || (index >= 0 && std::size_t(index) < textureCount_))
            return;
        // With 3 textures, index -2 warns "the first texture" and index 3 warns "no texture"; with
        // no textures, index 0 also warns "no texture".
        const bool first = index <= 0 && textureCount_ > 0;
        warn(std::string(field) + " " + std::to_string(index) + " is not among the " +
             std::to_string(textureCount_) + " textures: the player shows " +
             (first ? "the first texture" : "no texture") + " (kNoTexture names none)");
    }
    // The player never raises a signal above kMaxSignal (as it never raises a negative one), so
    // nothing waits on one or raises it: a warning, as the disk still plays.
    void signal(std::int32_t value, const char* outcome) {
        // Only the upper bound is checked: -1, the records' default, means never shown and passes.
        if (value > audio::kMaxSignal)
            warn("signal " + std::to_string(value) + " is above " + std::to_string(audio::kMaxSignal) +
                 ", the highest the player keeps: " + outcome);
    }
    void positive(std::int32_t value, const char* field) {
        if (value <= 0)
            report(std::string(field) + " must be above 0, not " + std::to_string(value));
    }
    void notNegative(std::int32_t value, const char* field) {
        if (value < 0)
            report(std::string(field) + " must not be negative, not " + std::to_string(value));
    }
    // Takes 64-bit values so that callers can pass products without overflow; a failure is a
    // refusal, not a plain error.
    void atMost(std::int64_t value, std::int64_t limit, const char* field) {
        if (value > limit)
            refuse(std::string(field) + " " + std::to_string(value) + " is more than the " +
                   std::to_string(limit) + " the player allows");
    }
    // Each count is checked both ways: barCount -1 is an error, and a barCount above
    // effects::kMaxBarCount is a refusal.
    void analysis(const VisualizerSettings& settings) {
        notNegative(settings.bandCount, "bandCount");
        atMost(settings.bandCount, effects::kMaxBandCount, "bandCount");
        notNegative(settings.barCount, "barCount");
        atMost(settings.barCount, effects::kMaxBarCount, "barCount");
    }

  private:
    std::vector<DiskProblem>& problems_;
    std::size_t textureCount_;
    // Set by at(); empty until the first call.
    std::string where_;
    // Defaults to Kind::Disk with every index -1 until at() is called.
    DiskPlace place_;
};

void checkEffect(Checker& check, const ImageEffectRecord& effect) {
    check.texture(effect.texture, "texture");
}

void checkEffect(Checker& check, const ToggledImageEffectRecord& effect) {
    check.texture(effect.texture, "texture");
    check.signal(effect.signal, "the image is never shown");
}

void checkEffect(Checker& check, const ButtonEffectRecord& effect) {
    check.texture(effect.normal.texture, "normal texture");
    check.texture(effect.hover.texture, "hover texture");
    check.texture(effect.pressed.texture, "pressed texture");
    // The argument is a signal only for the raise-signal command; for the other commands it is a
    // song or a percent.
    if (effect.command == audio::kCommandRaiseSignal)
        check.signal(effect.argument, "the button does nothing");
}

void checkEffect(Checker& check, const SliderBarEffectRecord& effect) {
    check.texture(effect.texture, "texture");
    if (effect.knobPixelHeight == 0) // the knob's width is knobPixelWidth / knobPixelHeight
        check.report("knobPixelHeight must not be 0");
}

void checkEffect(Checker& check, const SongNameEffectRecord& effect) {
    check.text(effect.fontName, "fontName");
    // scrollSpeed counts frames per pixel, so 0 or less is reported as an error.
    check.positive(effect.scrollSpeed, "scrollSpeed");
}

void checkEffect(Checker& check, const VerticalScrollerEffectRecord& effect) {
    check.text(effect.text, "text");
    check.text(effect.fontName, "fontName");
    check.positive(effect.scrollSpeed, "scrollSpeed");
    check.signal(effect.signal, "the scroller is never shown");
}

void checkEffect(Checker& check, const AnimationEffectRecord& effect) {
    check.text(effect.listName, "listName");
    check.positive(effect.frameDuration, "frameDuration");
}

void checkEffect(Checker& check, const PlasmaVisualizerRecord& effect) {
    check.analysis(effect.analysis);
    check.positive(effect.columns, "columns");
    check.positive(effect.rows, "rows");
    // The product is taken in 64 bits because 65536 x 65536 would overflow 32 bits. It is checked
    // only when both sides are positive, so a negative side is reported once by positive() and not
    // again here.
    if (effect.columns > 0 && effect.rows > 0 &&
        std::int64_t(effect.columns) * effect.rows > effects::kMaxPlasmaCells)
        check.refuse("a grid of " + std::to_string(effect.columns) + " x " + std::to_string(effect.rows) +
                     " cells is more than the " + std::to_string(effects::kMaxPlasmaCells) +
                     " the player allows");
}

// These visualizers have only their analysis counts checked; their colours, widths and decay are
// written as given.
void checkEffect(Checker& check, const VerticalEQBarsVisualizerRecord& effect) {
    check.analysis(effect.analysis);
}

void checkEffect(Checker& check, const BouncingEQVisualizerRecord& effect) {
    check.analysis(effect.analysis);
}

void checkEffect(Checker& check, const BeatFlowerVisualizerRecord& effect) {
    check.analysis(effect.analysis);
}

// Codes 0 to 10 pass, because the reader knows them; the body is not checked against the layout of
// that type.
void checkEffect(Checker& check, const RawEffectRecord& effect) {
    // The body has no length, so the reader cannot step over a record it does not know.
    if (effect.typeCode < 0 || effect.typeCode > 10)
        check.report("type code " + std::to_string(effect.typeCode) +
                     " is unknown: the rest of the file cannot be read");
}

void checkLayer(Checker& check, const LayerRecord& layer, const std::string& where, int scene, int layerIndex) {
    using Kind = DiskPlace::Kind;
    // The layer's own counts are reported at the layer's place, before any interval or effect
    // moves it.
    check.at(where, {Kind::Layer, scene, layerIndex});
    check.count(layer.intervals.size(), "intervals");
    check.count(layer.effects.size(), "effects");
    for (std::size_t i = 0; i < layer.intervals.size(); ++i) {
        const IntervalRecord& interval = layer.intervals[i];
        // Equal ends pass, since both ends belong to the interval: start 5 and end 5 show the
        // layer for one frame.
        if (interval.start > interval.end) {
            // The place moves only for a faulty interval; the effect loop below sets its own place
            // for each effect.
            check.at(where + ", interval " + std::to_string(i), {Kind::Interval, scene, layerIndex, int(i)});
            check.report("ends (" + std::to_string(interval.end) + ") before it starts (" +
                         std::to_string(interval.start) + "), so it never shows the layer");
        }
    }
    for (std::size_t i = 0; i < layer.effects.size(); ++i) {
        const EffectRecord& effect = layer.effects[i];
        // The label takes the class from the type code, so a raw record with code 3 reads as
        // AnimationEffect and one with code 12 as "unknown effect".
        check.at(where + ", effect " + std::to_string(i) + " (" + effectClassName(typeCodeOf(effect)) + ")",
                 {Kind::Effect, scene, layerIndex, int(i)});
        // Overload resolution picks the checkEffect for the held alternative, so every alternative
        // of EffectRecord needs an overload or this does not compile.
        std::visit([&check](const auto& record) { checkEffect(check, record); }, effect);
    }
}

} // namespace

// Different sizes are unequal at once; otherwise the bytes are compared after folding, so
// "Logo.PNG" equals "logo.png".
bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

const char* effectClassName(std::int32_t typeCode) {
    if (typeCode < 0 || typeCode > 10)
        return "unknown effect";
    return kClassNames[typeCode];
}

// Problems come out in file order: disk fields, then songs, textures, and scenes with their
// layers.
std::vector<DiskProblem> checkDisk(const DiskDescription& disk) {
    std::vector<DiskProblem> problems;
    Checker check(problems, disk.textures.size());

    using Kind = DiskPlace::Kind;
    // The disk's own fields report at Kind::Disk with every index -1.
    check.at("disk", {});
    check.text(disk.title, "title");
    check.count(disk.songs.size(), "songs");
    // The count check concerns the file format and this one the player's limit, so the same list
    // can draw both problems.
    if (disk.songs.size() > std::size_t(audio::kMaxSongs))
        check.refuse(std::to_string(disk.songs.size()) + " songs are more than the " +
                     std::to_string(audio::kMaxSongs) + " the player allows");
    check.count(disk.textures.size(), "textures");
    check.count(disk.scenes.size(), "scenes");

    for (std::size_t i = 0; i < disk.songs.size(); ++i) {
        const SongRecord& song = disk.songs[i];
        // A song's place uses index for the song; scene and layer stay -1.
        check.at("song " + std::to_string(i), {Kind::Song, -1, -1, int(i)});
        if (song.fileName.empty())
            check.warn("has no file name: the song stays in the list and plays nothing");
        check.text(song.fileName, "fileName");
        check.text(song.title, "title");
        // A stream's record has no moduleFlags field, so a non-zero value would not survive
        // writing.
        if (song.isStream && song.moduleFlags != 0)
            check.report("moduleFlags are stored for modules only and would be lost for a stream");
    }

    for (std::size_t i = 0; i < disk.textures.size(); ++i) {
        const std::string& name = disk.textures[i];
        check.at("texture " + std::to_string(i) + " '" + name + "'", {Kind::Texture, -1, -1, int(i)});
        if (name.empty())
            check.report("has no name");
        check.text(name, "name");
        // The player loads a name once: every later texture would take the index before its own.
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            if (equalIgnoringAsciiCase(disk.textures[earlier], name)) {
                // The break reports only the first earlier match, so a name appearing three times
                // gives two problems: one at its second and one at its third appearance.
                check.report("repeats texture " + std::to_string(earlier) +
                             " (letter case aside), which would shift every later texture index");
                break;
            }
    }

    for (std::size_t s = 0; s < disk.scenes.size(); ++s) {
        const std::string scene = "scene " + std::to_string(s);
        // Scene problems carry only the scene index; checkLayer sets its own place for each layer.
        check.at(scene, {Kind::Scene, int(s)});
        check.count(disk.scenes[s].layers.size(), "layers");
        for (std::size_t l = 0; l < disk.scenes[s].layers.size(); ++l)
            checkLayer(check, disk.scenes[s].layers[l], scene + ", layer " + std::to_string(l), int(s), int(l));
    }
    // An empty vector means no rule failed, including no warnings.
    return problems;
}

} // namespace content
