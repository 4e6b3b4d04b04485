/*
 * Parses a disk's configuration bytes into a ConfigurationRead: the title and display settings,
 * the song list, the texture list, then scenes made of layers, each layer holding intervals and
 * effects. Alongside each record it stores the byte offset where that record starts. One
 * FieldReader walks the bytes in record order and writes straight into the result. The first hard
 * failure goes into result.error and stops every later read. Readable oddities go into
 * result.losses while reading carries on: flag bytes above 1, negative counts and trailing bytes.
 * For each effect, defaultEffectRecord turns the type code into a variant alternative, which the
 * matching readBody overload fills after the common part.
 */
#include "content/ConfigurationReader.h"

#include "content/diskChecks.h"

#include <bit>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace content {

namespace {

// Reads fields in the entry's encoding. After the first failure every read delivers zero and the
// caller's loops end at their next check of failed().
class FieldReader {
  public:
    // Keeps a reference to the result; errors and losses go straight into it, so the result must
    // outlive the reader.
    FieldReader(std::span<const std::uint8_t> bytes, ConfigurationRead& result)
        : bytes_(bytes), result_(result) {}

    // Failure lives in result.error, not in the reader, so it is the same state the caller
    // returns.
    [[nodiscard]] bool failed() const { return result_.error.has_value(); }
    [[nodiscard]] std::uint64_t offset() const { return position_; }
    [[nodiscard]] std::size_t remaining() const { return bytes_.size() - position_; }

    // The label set here goes into every issue recorded until the next call, so callers set it
    // before each record.
    void at(std::string where) { where_ = std::move(where); }
    [[nodiscard]] const std::string& where() const { return where_; }

    // Only the first error is kept; later calls change nothing.
    void fail(std::uint64_t offset, std::string what) {
        if (!failed())
            result_.error = ConfigurationIssue{offset, where_, std::move(what)};
    }
    // A loss is recorded without stopping the reading.
    void lose(std::uint64_t offset, std::string what) {
        result_.losses.push_back({offset, where_, std::move(what)});
    }

    // take has already moved past the four bytes, so the loop builds the value from the highest
    // byte down: bytes 01 02 03 04 give 0x04030201.
    std::uint32_t u32(const char* field) {
        if (!take(4, field))
            return 0;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | bytes_[position_ - 4 + std::size_t(i)];
        return value;
    }
    // Reinterprets the bits: 0xFFFFFFFF gives -1.
    std::int32_t i32(const char* field) { return std::int32_t(u32(field)); }
    // After a failure u32 gives 0, whose bits read as 0.0f.
    float f32(const char* field) { return std::bit_cast<float>(u32(field)); }

    bool flag(const char* field) {
        // Saved before take, so a loss points at the flag byte itself; a byte of 2, for instance,
        // reads as true and records a loss.
        const std::uint64_t start = position_;
        if (!take(1, field))
            return false;
        const std::uint8_t value = bytes_[position_ - 1];
        if (value > 1)
            lose(start, std::string(field) + " is the byte " + std::to_string(value) +
                            ", read as true; written back it becomes 1");
        return value != 0;
    }

    // A count of elements; one below zero means none, as 0 does, but is written back as 0.
    std::int32_t count(const char* field) {
        // The loss offset is the field's first byte; returning 0 means the caller's loop never
        // runs.
        const std::uint64_t start = position_;
        const std::int32_t value = i32(field);
        if (value < 0) {
            lose(start, std::string(field) + " is " + std::to_string(value) +
                            ", read as none; written back it becomes 0");
            return 0;
        }
        return value;
    }

    // Scans for the zero byte; the text leaves it out and the cursor moves past it: "ab" followed
    // by 0 gives "ab" and advances 3.
    std::string cstring(const char* field) {
        const std::uint64_t start = position_;
        for (std::size_t end = position_; end < bytes_.size(); ++end)
            if (bytes_[end] == 0) {
                std::string text(reinterpret_cast<const char*>(bytes_.data()) + position_, end - position_);
                position_ = end + 1;
                return text;
            }
        if (!failed())
            fail(start,
                 std::string(field) + " runs past the end of the data without its terminating zero byte");
        // With no terminator the cursor goes to the end, so remaining() is 0 afterwards.
        position_ = bytes_.size();
        return {};
    }

  private:
    // Refuses every read once failed. On a shortfall it records the failure at the field's start
    // and moves the cursor to the end.
    bool take(std::size_t size, const char* field) {
        if (failed())
            return false;
        if (remaining() < size) {
            fail(position_,
                 std::string(field) + " (" + std::to_string(size) + " bytes) runs past the end of the data");
            position_ = bytes_.size();
            return false;
        }
        position_ += size;
        return true;
    }

    // A view only; the caller's bytes must outlive the reader.
    std::span<const std::uint8_t> bytes_;
    ConfigurationRead& result_;
    // Index of the next unread byte in bytes_.
    std::size_t position_ = 0;
    std::string where_;
};

// Each body reader reads the class's fields in record order, after the common part.

void readCommon(FieldReader& in, EffectCommon& effect) {
    // Four floats then two integers: 24 bytes at the head of every effect.
    effect.x = in.f32("x");
    effect.y = in.f32("y");
    effect.width = in.f32("width");
    effect.height = in.f32("height");
    effect.fadeIn = in.i32("fadeIn");
    effect.fadeOut = in.i32("fadeOut");
}

// 17 bytes: three 4-byte fields, a one-byte flag, then the ceiling.
void readAnalysis(FieldReader& in, VisualizerSettings& analysis) {
    analysis.bandCount = in.i32("bandCount");
    analysis.barCount = in.i32("barCount");
    analysis.scale = in.f32("scale");
    analysis.linear = in.flag("linear");
    analysis.ceiling = in.f32("ceiling");
}

void readFontStyle(FieldReader& in, bool& bold, bool& italic, bool& strikeOut, bool& underline) {
    bold = in.flag("bold");
    italic = in.flag("italic");
    strikeOut = in.flag("strikeOut");
    underline = in.flag("underline");
}

void readBody(FieldReader& in, ImageEffectRecord& effect) {
    effect.texture = in.i32("texture");
    effect.uStart = in.f32("uStart");
    effect.vStart = in.f32("vStart");
    effect.uExtent = in.f32("uExtent");
    effect.vExtent = in.f32("vExtent");
}

void readBody(FieldReader& in, ToggledImageEffectRecord& effect) {
    effect.texture = in.i32("texture");
    effect.uStart = in.f32("uStart");
    effect.vStart = in.f32("vStart");
    effect.uExtent = in.f32("uExtent");
    effect.vExtent = in.f32("vExtent");
    effect.signal = in.i32("signal");
}

void readBody(FieldReader& in, ButtonEffectRecord& effect) {
    // Three looks of 20 bytes each, in the order normal, hover, pressed, then command and
    // argument: 68 bytes after the common part.
    for (ButtonLook* look : {&effect.normal, &effect.hover, &effect.pressed}) {
        look->texture = in.i32("texture");
        look->uStart = in.f32("uStart");
        look->vStart = in.f32("vStart");
        look->uExtent = in.f32("uExtent");
        look->vExtent = in.f32("vExtent");
    }
    effect.command = in.i32("command");
    effect.argument = in.i32("argument");
}

void readBody(FieldReader& in, SliderBarEffectRecord& effect) {
    effect.texture = in.i32("texture");
    effect.knobPixelWidth = in.i32("knobPixelWidth");
    effect.knobPixelHeight = in.i32("knobPixelHeight");
    effect.command = in.i32("command");
    effect.uMax = in.f32("uMax");
    effect.vMax = in.f32("vMax");
}

void readBody(FieldReader& in, SongNameEffectRecord& effect) {
    effect.fontName = in.cstring("fontName");
    readFontStyle(in, effect.bold, effect.italic, effect.strikeOut, effect.underline);
    effect.scrollSpeed = in.i32("scrollSpeed");
    effect.bottomColour = in.u32("bottomColour");
    effect.topColour = in.u32("topColour");
}

void readBody(FieldReader& in, VerticalScrollerEffectRecord& effect) {
    // The text comes before the font name; both are zero-terminated, so this record has no fixed
    // length.
    effect.text = in.cstring("text");
    effect.fontName = in.cstring("fontName");
    effect.fontHeight = in.i32("fontHeight");
    readFontStyle(in, effect.bold, effect.italic, effect.strikeOut, effect.underline);
    effect.textColour = in.u32("textColour");
    effect.format = in.i32("format");
    effect.scrollSpeed = in.i32("scrollSpeed");
    effect.signal = in.i32("signal");
}

void readBody(FieldReader& in, AnimationEffectRecord& effect) {
    effect.listName = in.cstring("listName");
    effect.frameDuration = in.i32("frameDuration");
}

void readBody(FieldReader& in, PlasmaVisualizerRecord& effect) {
    readAnalysis(in, effect.analysis);
    effect.columns = in.i32("columns");
    effect.rows = in.i32("rows");
}

void readBody(FieldReader& in, VerticalEQBarsVisualizerRecord& effect) {
    readAnalysis(in, effect.analysis);
    effect.decaySeconds = in.f32("decaySeconds");
    effect.leftColour = in.u32("leftColour");
    effect.centreColour = in.u32("centreColour");
    effect.rightColour = in.u32("rightColour");
    effect.barWidth = in.f32("barWidth");
}

void readBody(FieldReader& in, BouncingEQVisualizerRecord& effect) {
    readAnalysis(in, effect.analysis);
    effect.decaySeconds = in.f32("decaySeconds");
    effect.baseColour = in.u32("baseColour");
    effect.peakColour = in.u32("peakColour");
    effect.gap = in.f32("gap");
}

void readBody(FieldReader& in, BeatFlowerVisualizerRecord& effect) {
    readAnalysis(in, effect.analysis);
}

template <std::size_t... index> EffectRecord recordForCode(std::int32_t code, std::index_sequence<index...>) {
    EffectRecord record;
    (void)((code == std::int32_t(index) ? (record.emplace<index>(), true) : false) || ...);
    return record;
}

// One effect: the type code, then the body. False when the code is unknown or a field ran short.
bool readEffect(FieldReader& in, LayerRecord& layer, const std::string& where) {
    // Taken before the type code, so the errors below point at it.
    const std::uint64_t start = in.offset();
    const std::int32_t code = in.i32("effect type");
    if (in.failed())
        return false;
    if (code < 0 || code > 10) {
        in.fail(start, "unknown effect type " + std::to_string(code) +
                           ": its record has no length, so nothing after it can be read");
        return false;
    }
    // The label grows to, for example, "scene 0, layer 1, effect 2" followed by the class name.
    in.at(where + " (" + effectClassName(code) + ")");
    // Chooses the variant alternative for the code; visit then picks the readBody overload from
    // that alternative's type.
    EffectRecord record = defaultEffectRecord(code);
    std::visit(
        [&in](auto& body) {
            // Unknown codes stopped above, so the raw alternative is never chosen here.
            if constexpr (!std::is_same_v<std::decay_t<decltype(body)>, RawEffectRecord>) {
                readCommon(in, body);
                readBody(in, body);
            }
        },
        record);
    // The record is pushed only after its whole body was read, so a cut-short effect is dropped
    // and its offset is never stored.
    if (in.failed())
        return false;
    layer.effects.push_back(std::move(record));
    return true;
}

// Intervals come first, then effects. Each record and its offset are pushed together only after a
// full read, so the record and offset lists stay the same length.
void readLayer(FieldReader& in, LayerRecord& layer, RecordOffsets::Layer& offsets, const std::string& where) {
    in.at(where);
    const std::int32_t intervalCount = in.count("interval count");
    for (std::int32_t i = 0; i < intervalCount && !in.failed(); ++i) {
        in.at(where + ", interval " + std::to_string(i));
        const std::uint64_t start = in.offset();
        IntervalRecord interval;
        interval.start = in.i32("interval start");
        interval.end = in.i32("interval end");
        // An interval missing a field is dropped and the rest of the layer is not read.
        if (in.failed())
            return;
        layer.intervals.push_back(interval);
        offsets.intervals.push_back(start);
    }
    in.at(where);
    const std::int32_t effectCount = in.count("effect count");
    for (std::int32_t e = 0; e < effectCount && !in.failed(); ++e) {
        const std::string effectWhere = where + ", effect " + std::to_string(e);
        in.at(effectWhere);
        const std::uint64_t start = in.offset();
        if (!readEffect(in, layer, effectWhere))
            return;
        offsets.effects.push_back(start);
    }
}

void readSongs(FieldReader& in, ConfigurationRead& result) {
    in.at("song list");
    const std::int32_t count = in.count("song count");
    for (std::int32_t i = 0; i < count && !in.failed(); ++i) {
        in.at("song " + std::to_string(i));
        const std::uint64_t start = in.offset();
        SongRecord song;
        song.fileName = in.cstring("fileName");
        song.title = in.cstring("title");
        song.isStream = in.flag("isStream");
        if (!song.isStream) // a stream's record has no loader flags
            song.moduleFlags = in.i32("moduleFlags");
        // A song cut short is dropped along with its offset.
        if (in.failed())
            return;
        result.disk.songs.push_back(std::move(song));
        result.offsets.songs.push_back(start);
    }
}

void readTextures(FieldReader& in, ConfigurationRead& result) {
    in.at("texture list");
    const std::int32_t count = in.count("texture count");
    for (std::int32_t i = 0; i < count && !in.failed(); ++i) {
        in.at("texture " + std::to_string(i));
        const std::uint64_t start = in.offset();
        std::string name = in.cstring("texture name");
        if (in.failed())
            return;
        result.disk.textures.push_back(std::move(name));
        result.offsets.textures.push_back(start);
    }
}

void readScenes(FieldReader& in, ConfigurationRead& result) {
    in.at("scene list");
    const std::int32_t sceneCount = in.count("scene count");
    for (std::int32_t s = 0; s < sceneCount && !in.failed(); ++s) {
        const std::string where = "scene " + std::to_string(s);
        in.at(where);
        // The scene and its offset are pushed before its layers are read, so a scene whose layers
        // fail stays in the list with what was read. Its offset is that of its layer count.
        result.disk.scenes.emplace_back();
        result.offsets.scenes.push_back({in.offset(), {}});
        SceneRecord& scene = result.disk.scenes.back();
        RecordOffsets::Scene& offsets = result.offsets.scenes.back();
        const std::int32_t layerCount = in.count("layer count");
        for (std::int32_t l = 0; l < layerCount && !in.failed(); ++l) {
            scene.layers.emplace_back();
            // Layers are pushed before readLayer too, so a cut-short layer keeps the intervals and
            // effects read before the failure.
            offsets.layers.push_back({in.offset(), {}, {}});
            readLayer(in, scene.layers.back(), offsets.layers.back(), where + ", layer " + std::to_string(l));
        }
    }
}

} // namespace

EffectRecord defaultEffectRecord(std::int32_t typeCode) {
    // Codes outside 0 to 10 keep their value in a RawEffectRecord. The sequence of 11 below covers
    // exactly 0 to 10.
    if (typeCode < 0 || typeCode > 10)
        return RawEffectRecord{typeCode, {}};
    return recordForCode(typeCode, std::make_index_sequence<11>());
}

// The sections are read in a fixed order. The result is returned even after a failure, with error
// set and everything read before it kept.
ConfigurationRead readConfiguration(std::span<const std::uint8_t> bytes) {
    ConfigurationRead result;
    FieldReader in(bytes, result);
    in.at("display settings");
    result.disk.title = in.cstring("title");
    result.disk.display.windowed = in.flag("windowed");
    result.disk.display.allowModeToggle = in.flag("allowModeToggle");
    result.disk.display.aspect = in.f32("aspect");
    result.disk.display.windowHeight = in.i32("windowHeight");
    readSongs(in, result);
    readTextures(in, result);
    readScenes(in, result);
    // Checked only when nothing failed: 5 extra bytes give the loss "5 bytes follow the last
    // scene…".
    if (!in.failed() && in.remaining() > 0) {
        in.at("end of the data");
        in.lose(in.offset(), std::to_string(in.remaining()) +
                                 " bytes follow the last scene; the player never reads them and they are not "
                                 "written back");
    }
    return result;
}

} // namespace content
