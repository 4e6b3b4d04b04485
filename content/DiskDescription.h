#pragma once
// A whole disk described in memory, field for field as the configuration entry stores it: the
// title, the display settings, the songs, the texture names and the scenes with their layers,
// intervals and effect records. ConfigurationWriter turns it into bytes; DiskArchiveWriter packs
// those bytes and the images into the disk's archive.
//
// Defaults are those a freshly constructed system object has before its record is read, so that a
// record left at its defaults describes the object as the system would build it. Where the system
// has no default (the record always supplies the value) the choice is noted.
//
// Units: times in sample frames (44 100 per second); positions and sizes in normalised device
// units (x from -1 at the left to 1 at the right, y from 1 at the top to -1 at the bottom);
// colours 0xAARRGGBB unless noted. Strings are 8-bit bytes in the disk's ANSI code page, written
// as they are followed by a zero byte, so they must not hold a zero byte themselves.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace content {

// Written for a texture reference that should resolve to no texture: the reader gives none for
// any index at or beyond the number of textures it loaded. (An index below 0 gives the first
// texture, not none.)
inline constexpr std::int32_t kNoTexture = INT32_MAX;

// Scene roles by position in DiskDescription::scenes; the scene of song k is at kFirstSongScene + k.
inline constexpr std::size_t kIntroScene = 0;
inline constexpr std::size_t kMainScene = 1;
inline constexpr std::size_t kFirstSongScene = 2;

struct DisplaySettings {
    bool windowed = true;            // false: start as a borderless window covering the desktop
    bool allowModeToggle = false;    // Alt+Enter and maximizing switch between the two modes
    float aspect = 1.778f;           // width / height of the windowed drawing area
    std::int32_t windowHeight = 480; // client height of the windowed mode, pixels
};

struct SongRecord {
    std::string fileName;  // inside the folder "music"
    std::string title;     // shown by SongNameEffect
    bool isStream = false; // true: sampled audio; false: a tracker module
    // The audio library's module loader flags. Stored only for modules: a stream's record has no
    // such field, and the reader uses 0.
    std::int32_t moduleFlags = 0;
};

// A span of scene time in which a layer is shown; both ends belong to it.
struct IntervalRecord {
    std::int32_t start = 0; // frames
    std::int32_t end = 0;   // frames
};

// The first 24 bytes of every effect record: the rectangle and the fades. (x, y) is the top-left
// corner; the defaults cover the whole screen and never fade.
struct EffectCommon {
    float x = -1.0f;
    float y = 1.0f;
    float width = 2.0f;
    float height = 2.0f;
    std::int32_t fadeIn = 0;  // frames
    std::int32_t fadeOut = 0; // frames
};

// Type code 0: one texture of the disk in the rectangle.
struct ImageEffectRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 0;
    std::int32_t texture = 0; // index into the texture load order (no default in the system)
    float uStart = 0.0f;      // texture coordinate of the top-left corner
    float vStart = 0.0f;
    float uExtent = 1.0f; // stored but not used: the quad always spans one texture unit
    float vExtent = 1.0f; // (the system has no default for either)
};

// Type code 10: an ImageEffect shown and hidden by a signal. The fades run from the signal.
struct ToggledImageEffectRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 10;
    std::int32_t texture = 0;
    float uStart = 0.0f;
    float vStart = 0.0f;
    float uExtent = 1.0f;     // stored but not used
    float vExtent = 1.0f;     // stored but not used
    std::int32_t signal = -1; // -1: never shown
};

// One of the three looks of a button.
struct ButtonLook {
    std::int32_t texture = kNoTexture; // kNoTexture: fall back to the normal look
    float uStart = 0.0f;
    float vStart = 0.0f;
    float uExtent = 1.0f; // stored but not used
    float vExtent = 1.0f; // stored but not used
};

// Type code 1: runs a player command once per press of the left button over the rectangle.
// Commands: 0 play, 1 pause/resume, 2 stop, 3 previous, 4 next, 5 play song `argument`, 6 volume
// `argument` percent, 7 raise signal `argument`, 8 quit.
struct ButtonEffectRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 1;
    ButtonLook normal{.texture = 0};
    ButtonLook hover{};
    ButtonLook pressed{};
    std::int32_t command = 0; // no default in the system
    std::int32_t argument = -1;
};

// Type code 5: a horizontal slider whose knob follows the pointer and runs `command` with the knob
// position in percent as its argument.
struct SliderBarEffectRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 5;
    // The system has no defaults for these fields; these describe a square volume knob showing its
    // whole texture.
    std::int32_t texture = 0;
    std::int32_t knobPixelWidth = 1; // only knobPixelWidth / knobPixelHeight is used
    std::int32_t knobPixelHeight = 1;
    std::int32_t command = 6;
    float uMax = 1.0f; // texture coordinates of the knob run from 0 to uMax across
    float vMax = 1.0f; // and from 0 to vMax down
};

// Type code 4: the title of the current song, gliding when it is wider than the rectangle.
struct SongNameEffectRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 4;
    std::string fontName = "Arial";
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    bool underline = false;
    std::int32_t scrollSpeed = 367; // frames per pixel of gliding
    std::uint32_t bottomColour = 0xFFFFFFFF;
    std::uint32_t topColour = 0xFFFFFFFF;
};

// Type code 6: a credits panel that scrolls `text` upwards once per signal.
struct VerticalScrollerEffectRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 6;
    std::string text; // line breaks as the text drawing expects them
    std::string fontName = "Arial";
    std::int32_t fontHeight = 24; // pixels
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    bool underline = false;
    std::uint32_t textColour = 0x00FFFFFF; // 0x00RRGGBB; the top byte is not used
    std::int32_t format = 1;               // text drawing format flags; 1 centres each line
    std::int32_t scrollSpeed = 735;        // frames per pixel of movement
    std::int32_t signal = -1;              // -1: never shown
};

// Type code 3: a looping sequence of images named by a frame-list entry of the archive.
struct AnimationEffectRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 3;
    std::string listName;              // archive entry holding one frame entry name per line
    std::int32_t frameDuration = 1470; // frames per animation frame
};

// The spectrum and beat analysis shared by the visualizers. bandCount and barCount have
// per-class defaults, set by each visualizer record.
struct VisualizerSettings {
    std::int32_t bandCount = 0; // beat bands
    std::int32_t barCount = 0;  // spectrum bars
    float scale = 1.0f;         // the bars cover FFT bins up to 256 * scale
    bool linear = false;        // true: bars of equal width in bins; false: logarithmic
    float ceiling = 1.0f;       // bar values are clipped to it and divided by it
};

// Type code 8: a grid of cells coloured by moving bands that jolt on beats.
struct PlasmaVisualizerRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 8;
    VisualizerSettings analysis{.bandCount = 6, .barCount = 0};
    std::int32_t columns = 32;
    std::int32_t rows = 32;
};

// Type code 7: thin bars weaving sideways, one per spectrum bar.
struct VerticalEQBarsVisualizerRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 7;
    VisualizerSettings analysis{.bandCount = 0, .barCount = 64};
    float decaySeconds = 1.0f; // seconds for a peak to sink from full height to nothing
    std::uint32_t leftColour = 0xFFFF0000;
    std::uint32_t centreColour = 0xFFFFFFFF;
    std::uint32_t rightColour = 0xFF7F7F00;
    float barWidth = 0.04f;
};

// Type code 2: the classic equaliser of side-by-side bars.
struct BouncingEQVisualizerRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 2;
    VisualizerSettings analysis{.bandCount = 0, .barCount = 6};
    float decaySeconds = 1.0f;
    std::uint32_t baseColour = 0xFFFFFFFF; // at the bars' feet
    std::uint32_t peakColour = 0xFFFFFFFF; // approached by the top of a tall bar
    float gap = 1.0f / 427.0f;             // empty space right of each bar
};

// Type code 9: analyses the music and draws nothing.
struct BeatFlowerVisualizerRecord : EffectCommon {
    static constexpr std::int32_t kTypeCode = 9;
    VisualizerSettings analysis{.bandCount = 6, .barCount = 36};
};

// A record written as given: the type code, then `body` byte for byte. For content the typed
// records cannot express, such as an unknown type code or a cut-short body in a reader's tests.
struct RawEffectRecord {
    std::int32_t typeCode = -1;
    std::vector<std::uint8_t> body;
};

// The typed alternatives stand at the index of their type code.
using EffectRecord =
    std::variant<ImageEffectRecord, ButtonEffectRecord, BouncingEQVisualizerRecord, AnimationEffectRecord,
                 SongNameEffectRecord, SliderBarEffectRecord, VerticalScrollerEffectRecord,
                 VerticalEQBarsVisualizerRecord, PlasmaVisualizerRecord, BeatFlowerVisualizerRecord,
                 ToggledImageEffectRecord, RawEffectRecord>;

// The type code the record is written with.
[[nodiscard]] std::int32_t typeCodeOf(const EffectRecord& effect);

struct LayerRecord {
    std::vector<IntervalRecord> intervals; // none: the layer is read but never shown
    std::vector<EffectRecord> effects;     // in drawing order
};

struct SceneRecord {
    std::vector<LayerRecord> layers; // in drawing order
};

struct DiskDescription {
    std::string title = "vrem";
    DisplaySettings display;
    std::vector<SongRecord> songs;     // in play order
    std::vector<std::string> textures; // archive entry names; the order gives the texture indices
    std::vector<SceneRecord> scenes;   // by role: kIntroScene, kMainScene, then one per song
};

} // namespace content
