/*
 * Serialises a DiskDescription into the byte layout of the configuration entry. writeConfiguration
 * walks the description from the top: the title and display fields, then the song, texture and
 * scene lists, each preceded by its count. Every field goes through one FieldWriter that appends
 * to a single vector owned by the caller. Effects pass through writeEffect, which writes the type
 * code from typeCodeOf and then dispatches on the variant to the matching writeBody overload. The
 * order of the calls is the byte order, so moving any call changes the format.
 */
#include "content/ConfigurationWriter.h"

#include <bit>
#include <cstddef>
#include <string>

namespace content {

namespace {

// Appends fields in the entry's encoding.
class FieldWriter {
  public:
    // Holds a reference only, so the vector must outlive the writer; every call appends at the
    // end, and nothing is sized in advance or patched later.
    explicit FieldWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void flag(bool value) { out_.push_back(value ? 1 : 0); }
    // Least significant byte first: 0x11223344 is written as 44 33 22 11, four bytes with no
    // padding.
    void u32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            out_.push_back(std::uint8_t(value >> shift));
    }
    // The conversion to unsigned keeps the two's-complement bits, so -1 is written as FF FF FF FF.
    void i32(std::int32_t value) { u32(std::uint32_t(value)); }
    // bit_cast keeps the exact bit pattern, including -0 and NaN payloads: 1.0f is 0x3F800000,
    // written as 00 00 80 3F.
    void f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
    // Counts are signed 32-bit; checkDisk reports lists too long for one.
    void count(std::size_t value) { i32(std::int32_t(value)); }
    // There is no length prefix; the single zero byte after the text is the only delimiter, so
    // "ab" takes three bytes.
    void cstring(const std::string& text) {
        out_.insert(out_.end(), text.begin(), text.end());
        out_.push_back(0);
    }
    // Copies the bytes as they are, with no count or terminator around them.
    void bytes(const std::vector<std::uint8_t>& data) { out_.insert(out_.end(), data.begin(), data.end()); }

  private:
    std::vector<std::uint8_t>& out_;
};

// Each body starts with the common part; the class's own fields follow in record order.

void writeCommon(FieldWriter& out, const EffectCommon& effect) {
    // The common part is 24 bytes: four floats for the rectangle, then the fade-in and fade-out
    // integers.
    out.f32(effect.x);
    out.f32(effect.y);
    out.f32(effect.width);
    out.f32(effect.height);
    out.i32(effect.fadeIn);
    out.i32(effect.fadeOut);
}

// The analysis block is 17 bytes: two integers, a float, one flag byte, then the ceiling float.
void writeAnalysis(FieldWriter& out, const VisualizerSettings& analysis) {
    out.i32(analysis.bandCount);
    out.i32(analysis.barCount);
    out.f32(analysis.scale);
    out.flag(analysis.linear);
    out.f32(analysis.ceiling);
}

// Four flag bytes in this fixed order; the song-name and vertical-scroller bodies both use it.
void writeFontStyle(FieldWriter& out, bool bold, bool italic, bool strikeOut, bool underline) {
    out.flag(bold);
    out.flag(italic);
    out.flag(strikeOut);
    out.flag(underline);
}

void writeBody(FieldWriter& out, const ImageEffectRecord& effect) {
    writeCommon(out, effect);
    out.i32(effect.texture);
    out.f32(effect.uStart);
    out.f32(effect.vStart);
    out.f32(effect.uExtent);
    out.f32(effect.vExtent);
}

void writeBody(FieldWriter& out, const ToggledImageEffectRecord& effect) {
    writeCommon(out, effect);
    out.i32(effect.texture);
    out.f32(effect.uStart);
    out.f32(effect.vStart);
    out.f32(effect.uExtent);
    out.f32(effect.vExtent);
    out.i32(effect.signal);
}

void writeBody(FieldWriter& out, const ButtonEffectRecord& effect) {
    writeCommon(out, effect);
    // Three looks in the fixed order normal, hover, pressed, 20 bytes each, so command and
    // argument start 60 bytes after the common part.
    for (const ButtonLook* look : {&effect.normal, &effect.hover, &effect.pressed}) {
        out.i32(look->texture);
        out.f32(look->uStart);
        out.f32(look->vStart);
        out.f32(look->uExtent);
        out.f32(look->vExtent);
    }
    out.i32(effect.command);
    out.i32(effect.argument);
}

void writeBody(FieldWriter& out, const SliderBarEffectRecord& effect) {
    writeCommon(out, effect);
    out.i32(effect.texture);
    out.i32(effect.knobPixelWidth);
    out.i32(effect.knobPixelHeight);
    out.i32(effect.command);
    out.f32(effect.uMax);
    out.f32(effect.vMax);
}

void writeBody(FieldWriter& out, const SongNameEffectRecord& effect) {
    writeCommon(out, effect);
    out.cstring(effect.fontName);
    writeFontStyle(out, effect.bold, effect.italic, effect.strikeOut, effect.underline);
    out.i32(effect.scrollSpeed);
    out.u32(effect.bottomColour);
    out.u32(effect.topColour);
}

// The text comes before the font name, and fontHeight sits between the font name and the style
// flags, unlike the song-name body.
void writeBody(FieldWriter& out, const VerticalScrollerEffectRecord& effect) {
    writeCommon(out, effect);
    out.cstring(effect.text);
    out.cstring(effect.fontName);
    out.i32(effect.fontHeight);
    writeFontStyle(out, effect.bold, effect.italic, effect.strikeOut, effect.underline);
    out.u32(effect.textColour);
    out.i32(effect.format);
    out.i32(effect.scrollSpeed);
    out.i32(effect.signal);
}

void writeBody(FieldWriter& out, const AnimationEffectRecord& effect) {
    writeCommon(out, effect);
    out.cstring(effect.listName);
    out.i32(effect.frameDuration);
}

void writeBody(FieldWriter& out, const PlasmaVisualizerRecord& effect) {
    writeCommon(out, effect);
    writeAnalysis(out, effect.analysis);
    out.i32(effect.columns);
    out.i32(effect.rows);
}

void writeBody(FieldWriter& out, const VerticalEQBarsVisualizerRecord& effect) {
    writeCommon(out, effect);
    writeAnalysis(out, effect.analysis);
    out.f32(effect.decaySeconds);
    out.u32(effect.leftColour);
    out.u32(effect.centreColour);
    out.u32(effect.rightColour);
    out.f32(effect.barWidth);
}

void writeBody(FieldWriter& out, const BouncingEQVisualizerRecord& effect) {
    writeCommon(out, effect);
    writeAnalysis(out, effect.analysis);
    out.f32(effect.decaySeconds);
    out.u32(effect.baseColour);
    out.u32(effect.peakColour);
    out.f32(effect.gap);
}

void writeBody(FieldWriter& out, const BeatFlowerVisualizerRecord& effect) {
    writeCommon(out, effect);
    writeAnalysis(out, effect.analysis);
}

// A raw record has no common part: its stored body is written verbatim after the type code.
void writeBody(FieldWriter& out, const RawEffectRecord& effect) {
    out.bytes(effect.body);
}

// The type code always comes first; std::visit picks the writeBody overload by the alternative's
// static type, so each alternative of EffectRecord needs an overload for this to compile.
void writeEffect(FieldWriter& out, const EffectRecord& effect) {
    out.i32(typeCodeOf(effect));
    std::visit([&out](const auto& record) { writeBody(out, record); }, effect);
}

// A song record's length depends on isStream: a stream record ends at its flag byte, while a
// module record carries four more bytes.
void writeSong(FieldWriter& out, const SongRecord& song) {
    out.cstring(song.fileName);
    out.cstring(song.title);
    out.flag(song.isStream);
    if (!song.isStream) // the reader takes the flags only for modules
        out.i32(song.moduleFlags);
}

// Each interval takes 8 bytes after the interval count; the effect count and the effects follow
// directly.
void writeLayer(FieldWriter& out, const LayerRecord& layer) {
    out.count(layer.intervals.size());
    for (const IntervalRecord& interval : layer.intervals) {
        out.i32(interval.start);
        out.i32(interval.end);
    }
    out.count(layer.effects.size());
    for (const EffectRecord& effect : layer.effects)
        writeEffect(out, effect);
}

} // namespace

// The display fields go out in the order ReadDisplaySettings reads them. A disk with an empty
// title and no songs, textures or scenes gives 23 bytes: 1 for the title, 2 flags, 8 for aspect
// and height, and 12 for the three zero counts.
std::vector<std::uint8_t> writeConfiguration(const DiskDescription& disk) {
    std::vector<std::uint8_t> bytes;
    FieldWriter out(bytes);
    out.cstring(disk.title);
    out.flag(disk.display.windowed);
    out.flag(disk.display.allowModeToggle);
    out.f32(disk.display.aspect);
    out.i32(disk.display.windowHeight);
    out.count(disk.songs.size());
    for (const SongRecord& song : disk.songs)
        writeSong(out, song);
    out.count(disk.textures.size());
    for (const std::string& name : disk.textures)
        out.cstring(name);
    // A scene has no header beyond its layer count; its layers follow one after another.
    out.count(disk.scenes.size());
    for (const SceneRecord& scene : disk.scenes) {
        out.count(scene.layers.size());
        for (const LayerRecord& layer : scene.layers)
            writeLayer(out, layer);
    }
    return bytes;
}

// Gives the same bytes a layer holds for this effect, type code included.
std::vector<std::uint8_t> writeEffectRecord(const EffectRecord& effect) {
    std::vector<std::uint8_t> bytes;
    FieldWriter out(bytes);
    writeEffect(out, effect);
    return bytes;
}

} // namespace content
