/*
 * Turns a disk description back into YAML text that reads as the disk format: title, display
 * settings, songs, image names and scenes, in that order. A one-shot DiskYamlWriter walks the
 * description through a yaml-cpp emitter, and the field tables (displayFields, songFields,
 * commonFields, lookFields and each effect type's fields) decide which members are written and how
 * each kind of value is spelled. Most values equal to a freshly made default record are left out,
 * while names, images and commands stay. Anything the YAML cannot say exactly is still written as
 * best it can and listed in the result's problems.
 */
#include "tools/diskYamlWriter.h"

#include "content/ConfigurationReader.h"
#include "tools/effectFields.h"
#include "tools/entryNames.h"
#include "tools/textCodec.h"

#include <yaml-cpp/yaml.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tools {

namespace {

using content::DiskDescription;

std::string formatFloat(float value) {
    char buffer[32];
    // If to_chars fails the value falls back to "0".
    const auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value); // shortest exact form
    return status == std::errc() ? std::string(buffer, end) : "0";
}

// Times divisible into hundredths of a second read best in seconds; the rest stay frames.
std::string formatTime(std::int32_t frames) {
    // A time is written in seconds only when it is a whole number of hundredths; zero and other
    // counts stay plain frame numbers.
    constexpr std::int32_t kHundredth = kFramesPerSecond / 100;
    if (frames == 0 || frames % kHundredth != 0)
        return std::to_string(frames);
    // Worked in hundredths: 250 gives "2" then ".50", and the trailing zero is dropped, so "2.5s";
    // 5 gives "0.05s"; -250 gives "-2.5s".
    const std::int64_t hundredths = frames / kHundredth;
    std::string text = std::to_string(std::llabs(hundredths) / 100);
    if (const std::int64_t fraction = std::llabs(hundredths) % 100) {
        text += fraction < 10 ? ".0" + std::to_string(fraction) : "." + std::to_string(fraction);
        if (text.back() == '0')
            text.pop_back();
    }
    return (hundredths < 0 ? "-" : "") + text + "s";
}

// Eight upper-case hex digits after '#', so 0xFF00FF80 becomes "#FF00FF80".
std::string formatColour(std::uint32_t colour) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%08X", colour);
    return buffer;
}

// Decides whether a value equals its default, bit for bit, so a value is omitted only when
// rebuilding from the default would give the same bytes.
bool sameBits(const void* a, const void* b, ValueKind kind) {
    switch (kind) {
    case ValueKind::Number:
        // Floats are compared by their bytes, not with ==, so -0 and 0 count as different and a
        // NaN can match a NaN with the same bits.
        return std::memcmp(a, b, sizeof(float)) == 0;
    case ValueKind::Flag:
        return *static_cast<const bool*>(a) == *static_cast<const bool*>(b);
    case ValueKind::Text:
    case ValueKind::Name:
        return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
    case ValueKind::Look:
        return false; // compared field by field
    default:
        // Every other kind is held in 32 bits and compared as such.
        return std::memcmp(a, b, sizeof(std::int32_t)) == 0;
    }
}

class DiskYamlWriter {
  public:
    explicit DiskYamlWriter(const DiskDescription& disk) : disk_(disk) {}

    // Moves its result out at the end, so each writer is meant for one call.
    YamlText write(const std::string& source) {
        out_ << YAML::Comment("Disk description dumped by mdtool from " + source +
                              ".\n`mdtool build THIS_FILE -o OUT` rebuilds its musicdisk.cfg byte for byte.");
        out_ << YAML::BeginMap;
        out_ << YAML::Key << "title" << YAML::Value << YAML::DoubleQuoted << windows1252ToUtf8(disk_.title);
        out_ << YAML::Key << "display" << YAML::Value << YAML::BeginMap;
        // The copy is needed because writeField takes a mutable record pointer; every display
        // field is written, with no default comparison.
        content::DisplaySettings display = disk_.display;
        for (const FieldInfo& field : displayFields())
            writeField(field, &display);
        out_ << YAML::EndMap;
        writeSongs();
        if (!disk_.textures.empty()) {
            out_ << YAML::Key << "images" << YAML::Value << YAML::BeginSeq;
            for (const std::string& name : disk_.textures)
                writeName(name, "texture name");
            out_ << YAML::EndSeq;
        }
        writeScenes();
        out_ << YAML::EndMap;
        // The text is taken before the error check so a partial dump is still returned alongside
        // the emitter's message.
        result_.text = std::string(out_.c_str()) + "\n";
        if (!out_.good())
            result_.problems.push_back("the YAML emitter failed: " + out_.GetLastError());
        return std::move(result_);
    }

  private:
    void writeSongs() {
        if (disk_.songs.empty())
            return;
        out_ << YAML::Key << "songs" << YAML::Value << YAML::BeginSeq;
        // A default-constructed record is the baseline that decides which song fields are omitted.
        content::SongRecord defaults;
        for (content::SongRecord song : disk_.songs) {
            out_ << YAML::BeginMap;
            for (const FieldInfo& field : songFields()) {
                // Names and texts are written even at their defaults; other song fields only when
                // their bits differ.
                const bool always = field.kind == ValueKind::Name || field.kind == ValueKind::Text;
                if (always || !sameBits(field.address(&song), field.address(&defaults), field.kind))
                    writeField(field, &song);
            }
            out_ << YAML::EndMap;
        }
        out_ << YAML::EndSeq;
    }

    // intro and main by name, then the song scenes; as many as the description has.
    void writeScenes() {
        if (disk_.scenes.empty())
            return;
        out_ << YAML::Key << "scenes" << YAML::Value << YAML::BeginMap;
        const char* kRoles[] = {"intro", "main"};
        // The first kFirstSongScene scenes get the role keys; a shorter list writes only the roles
        // it has.
        for (std::size_t s = 0; s < disk_.scenes.size() && s < content::kFirstSongScene; ++s) {
            out_ << YAML::Key << kRoles[s] << YAML::Value;
            writeScene(disk_.scenes[s]);
        }
        // Song scenes, if any, follow as a sequence under the "songs" key inside "scenes".
        if (disk_.scenes.size() > content::kFirstSongScene) {
            out_ << YAML::Key << "songs" << YAML::Value << YAML::BeginSeq;
            for (std::size_t s = content::kFirstSongScene; s < disk_.scenes.size(); ++s)
                writeScene(disk_.scenes[s]);
            out_ << YAML::EndSeq;
        }
        out_ << YAML::EndMap;
    }

    void writeScene(const content::SceneRecord& scene) {
        out_ << YAML::BeginMap << YAML::Key << "layers" << YAML::Value << YAML::BeginSeq;
        for (const content::LayerRecord& layer : scene.layers) {
            out_ << YAML::BeginMap;
            if (!layer.intervals.empty()) {
                // Intervals go out in flow style, such as [[0, 2.5s], [300, 4s]].
                out_ << YAML::Key << "intervals" << YAML::Value << YAML::Flow << YAML::BeginSeq;
                for (const content::IntervalRecord& interval : layer.intervals)
                    out_ << YAML::Flow << YAML::BeginSeq << formatTime(interval.start)
                         << formatTime(interval.end) << YAML::EndSeq;
                out_ << YAML::EndSeq;
            }
            if (!layer.effects.empty()) {
                out_ << YAML::Key << "effects" << YAML::Value << YAML::BeginSeq;
                for (content::EffectRecord effect : layer.effects)
                    writeEffect(effect);
                out_ << YAML::EndSeq;
            }
            out_ << YAML::EndMap;
        }
        out_ << YAML::EndSeq << YAML::EndMap;
    }

    void writeEffect(content::EffectRecord& effect) {
        const std::int32_t code = content::typeCodeOf(effect);
        // An unnamed type code is reported, and an empty map keeps the effects sequence well
        // formed.
        if (code < 0 || code >= std::int32_t(effectTypes().size())) {
            result_.problems.push_back("effect type " + std::to_string(code) + " has no name");
            out_ << YAML::BeginMap << YAML::EndMap;
            return;
        }
        const EffectTypeInfo& info = effectTypes()[std::size_t(code)];
        // The baseline is the default record of this effect's own type, so type-specific defaults
        // are omitted.
        content::EffectRecord defaults = content::defaultEffectRecord(code);
        out_ << YAML::BeginMap << YAML::Key << "type" << YAML::Value << info.typeName;
        for (const FieldInfo& field : commonFields())
            if (!sameBits(field.address(commonPart(effect)), field.address(commonPart(defaults)), field.kind))
                writeField(field, commonPart(effect));
        for (const FieldInfo& field : info.fields) {
            // Looks are compared field by field against the default look and written by writeLook,
            // not here.
            if (field.kind == ValueKind::Look) {
                writeLook(field.name,
                          *static_cast<content::ButtonLook*>(field.address(recordAddress(effect))),
                          *static_cast<content::ButtonLook*>(field.address(recordAddress(defaults))));
                continue;
            }
            // Names and images are written even at their defaults: they say what a build packs.
            const bool always = field.kind == ValueKind::Name || field.kind == ValueKind::Texture ||
                                field.kind == ValueKind::Command;
            if (always || !sameBits(field.address(recordAddress(effect)),
                                    field.address(recordAddress(defaults)), field.kind))
                writeField(field, recordAddress(effect));
        }
        out_ << YAML::EndMap;
    }

    // A look with an image is written, its image always; one that differs from its default only
    // in the image is written as the image reference alone.
    void writeLook(const char* name, content::ButtonLook& look, content::ButtonLook& defaults) {
        std::vector<const FieldInfo*> differing;
        // A texture field set to any real image counts as differing even at its default value.
        for (const FieldInfo& field : lookFields())
            if (!sameBits(field.address(&look), field.address(&defaults), field.kind) ||
                (field.kind == ValueKind::Texture && look.texture != kNoTextureIndex))
                differing.push_back(&field);
        if (differing.empty())
            return;
        out_ << YAML::Key << name << YAML::Value;
        // When the image is the only thing written, the look collapses to the bare image reference
        // instead of a one-key map.
        if (differing.size() == 1 && differing[0]->kind == ValueKind::Texture) {
            writeTexture(look.texture);
            return;
        }
        out_ << YAML::Flow << YAML::BeginMap;
        for (const FieldInfo* field : differing)
            writeField(*field, &look);
        out_ << YAML::EndMap;
    }

    // Writes the key and then the value in the spelling for its kind; the record pointer is the
    // record or part the field's address function expects.
    void writeField(const FieldInfo& field, void* record) {
        const void* value = field.address(record);
        out_ << YAML::Key << field.name << YAML::Value;
        switch (field.kind) {
        case ValueKind::Number:
            writeFloat(*static_cast<const float*>(value));
            return;
        case ValueKind::Integer:
            out_ << *static_cast<const std::int32_t*>(value);
            return;
        case ValueKind::Time:
            out_ << formatTime(*static_cast<const std::int32_t*>(value));
            return;
        case ValueKind::Colour:
            out_ << YAML::DoubleQuoted << formatColour(*static_cast<const std::uint32_t*>(value));
            return;
        case ValueKind::Flag:
            out_ << (*static_cast<const bool*>(value) ? "true" : "false");
            return;
        case ValueKind::Text:
            out_ << YAML::DoubleQuoted << windows1252ToUtf8(*static_cast<const std::string*>(value));
            return;
        case ValueKind::Name:
            writeName(*static_cast<const std::string*>(value), field.name);
            return;
        case ValueKind::Texture:
            writeTexture(*static_cast<const std::int32_t*>(value));
            return;
        case ValueKind::Command:
            writeNamed(*static_cast<const std::int32_t*>(value), commandNames());
            return;
        case ValueKind::TextFormat:
            writeTextFormat(*static_cast<const std::int32_t*>(value));
            return;
        case ValueKind::Look:
            // Never reached by the shown callers, since looks are routed to writeLook.
            out_ << YAML::Null; // written by writeLook
            return;
        }
    }

    void writeFloat(float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        // A NaN with any bit pattern other than the library NAN is written as a !bits tag with its
        // hex pattern, so its exact bits survive.
        if (std::isnan(value) && bits != std::bit_cast<std::uint32_t>(NAN)) {
            char pattern[16];
            std::snprintf(pattern, sizeof pattern, "0x%08X", bits);
            out_ << YAML::LocalTag("bits") << pattern;
        } else if (std::isnan(value)) {
            out_ << ".nan";
        } else if (std::isinf(value)) {
            out_ << (value > 0 ? ".inf" : "-.inf");
        } else {
            out_ << formatFloat(value);
        }
    }

    // A name that is not UTF-8 is still written unchanged but recorded as a problem, since YAML
    // text must be UTF-8.
    void writeName(const std::string& name, const std::string& field) {
        if (!isUtf8(name))
            result_.problems.push_back(field + " '" + windows1252ToUtf8(name) +
                                       "' is not UTF-8, which a YAML file cannot hold");
        out_ << YAML::DoubleQuoted << name;
    }

    // A name where it says the index exactly: the first texture of that name (as the player
    // matches names); otherwise the number.
    void writeTexture(std::int32_t index) {
        // The no-texture index is spelled "none".
        if (index == kNoTextureIndex) {
            out_ << "none";
            return;
        }
        if (index >= 0 && std::size_t(index) < disk_.textures.size()) {
            const std::string& name = disk_.textures[std::size_t(index)];
            bool first = isUtf8(name);
            // A name is used only if no earlier texture folds to the same name; if textures 0 and
            // 2 fold alike, index 2 is written as the number 2.
            for (std::int32_t earlier = 0; first && earlier < index; ++earlier)
                first = foldEntryName(disk_.textures[std::size_t(earlier)]) != foldEntryName(name);
            if (first) {
                out_ << YAML::DoubleQuoted << name;
                return;
            }
        }
        // Out-of-range indices, non-UTF-8 names and shadowed names all fall back to the number.
        out_ << index;
    }

    // The first entry with a matching value wins; a value with no entry is written as its number.
    void writeNamed(std::int32_t value, std::span<const NamedValue> names) {
        for (const NamedValue& named : names)
            if (named.value == value) {
                out_ << named.name;
                return;
            }
        out_ << value;
    }

    void writeTextFormat(std::int32_t flags) {
        // The union of every named flag is collected first, so any unnamed bit makes the whole
        // value fall back to a number.
        std::int32_t named = 0;
        for (const NamedValue& format : textFormatNames())
            named |= format.value;
        if ((flags & ~named) != 0) {
            out_ << flags;
            return;
        }
        // Otherwise the set flags become a flow list of names; zero flags give an empty list.
        out_ << YAML::Flow << YAML::BeginSeq;
        for (const NamedValue& format : textFormatNames())
            if (flags & format.value)
                out_ << format.name;
        out_ << YAML::EndSeq;
    }

    // Borrowed, so the description must outlive the writer.
    const DiskDescription& disk_;
    YAML::Emitter out_;
    YamlText result_;
};

} // namespace

// The writer is a temporary, so the borrowed description only has to live through this call.
YamlText writeDiskYaml(const DiskDescription& disk, const std::string& source) {
    return DiskYamlWriter(disk).write(source);
}

} // namespace tools
