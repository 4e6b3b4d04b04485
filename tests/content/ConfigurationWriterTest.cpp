/*
 * Checks the configuration writer against byte sequences built by hand with Bytes: one test covers
 * the whole file's envelope and the others cover each effect record's layout. placed() gives a
 * record's common fields distinct values, and placedHead() or defaultHead() write the matching
 * type code and common words, so each test appends only the type's own fields. The defaults test
 * pins the bytes an untouched record of each type writes. The raw-record test shows that a body
 * passes through after its type code unchanged.
 */
#include "content/ConfigurationWriter.h"

#include "contentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace content;
using namespace content::testing;

namespace {

// A placement and fades with a different value in every field, so that a swap shows.
template <typename Record> Record placed(Record record) {
    // Each of the six common fields gets a value no other field has, so a writer that swaps x with
    // y, width with height, or the two fades writes different bytes.
    record.x = -0.5f;
    record.y = 0.75f;
    record.width = 0.25f;
    record.height = 0.5f;
    record.fadeIn = 44100;
    record.fadeOut = 735;
    return record;
}

// The type code and the common part as placed() sets it.
Bytes placedHead(std::int32_t typeCode) {
    Bytes head;
    // The type code goes in as a 32-bit word, so a negative code appears in two's complement.
    // kMinusHalf, kThreeQuarters, kQuarter and kHalf stand for the x, y, width and height that
    // placed() sets.
    head.le32(std::uint32_t(typeCode)).le32(kMinusHalf).le32(kThreeQuarters).le32(kQuarter).le32(kHalf);
    // Fade-in then fade-out, written as plain integers after the four placement words.
    head.le32(44100).le32(735);
    return head;
}

// The type code and the common part at its defaults: the whole screen, no fades.
Bytes defaultHead(std::int32_t typeCode) {
    Bytes head;
    // The placement a default-constructed record carries, followed by zero fades. These are the
    // same six words as defaultCommon in the reader test.
    head.le32(std::uint32_t(typeCode)).le32(kMinusOne).le32(kOne).le32(kTwo).le32(kTwo).le32(0).le32(0);
    return head;
}

TEST(ConfigurationWriter, WritesTheSmallestUsefulDiskByteForByte) {
    DiskDescription disk;
    disk.title = "A";
    disk.display = {.windowed = true, .allowModeToggle = true, .aspect = 1.778f, .windowHeight = 480};
    disk.songs.push_back({.fileName = "a.xm", .title = "Song", .isStream = false, .moduleFlags = 0});

    // The whole expected file is written as literal bytes rather than through Bytes, so a fault
    // shared by the helper and the writer cannot cancel out.
    const std::vector<std::uint8_t> expected = {0x41, 0x00, 0x01, 0x01, 0x81, 0x95, 0xE3, 0x3F, 0xE0, 0x01,
                                                0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x61, 0x2E, 0x78, 0x6D,
                                                0x00, 0x53, 0x6F, 0x6E, 0x67, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The length is checked first, so a mistyped table fails on its size before the content
    // comparison.
    ASSERT_EQ(expected.size(), 39u);
    EXPECT_EQ(writeConfiguration(disk), expected);
}

TEST(ConfigurationWriter, WritesTheEnvelopeInReadingOrder) {
    DiskDescription disk;
    disk.title = "\xC4pfel"; // 8-bit text goes through unchanged
    disk.display = {.windowed = false, .allowModeToggle = false, .aspect = 2.0f, .windowHeight = 600};
    disk.songs.push_back({.fileName = "b.ogg", .title = "", .isStream = true, .moduleFlags = 0});
    disk.songs.push_back({.fileName = "c.mod", .title = "C", .isStream = false, .moduleFlags = 0x200});
    disk.textures = {"x.png", "dir/y.jpg"};
    LayerRecord shown;
    shown.intervals = {{0, 44099}, {-5, 7}};
    shown.effects.push_back(BeatFlowerVisualizerRecord{});
    LayerRecord hidden; // no intervals, no effects
    disk.scenes.resize(2);
    disk.scenes[0].layers = {shown, hidden};

    Bytes expected;
    // Both display flags go out as zero bytes here, and the 2.0 aspect as the kTwo word.
    expected.text("\xC4pfel").u8(0).u8(0).le32(kTwo).le32(600);
    expected.le32(2).text("b.ogg").text("").u8(1); // a stream has no moduleFlags field
    expected.text("c.mod").text("C").u8(0).le32(0x200);
    expected.le32(2).text("x.png").text("dir/y.jpg");
    expected.le32(2); // scenes
    expected.le32(2); // scene 0: layers
    // Interval count 2, then each interval as start and end; -5 is written as its two's complement
    // word.
    expected.le32(2).le32(0).le32(44099).le32(std::uint32_t(-5)).le32(7);
    // Effect count 1, then a beat flower made of defaultHead(9) and its default analysis part:
    // band count 6, bar count 36, scale, a zero flag byte and ceiling. The beat flower writes no
    // fields of its own after that.
    expected.le32(1).append(defaultHead(9).bytes()).le32(6).le32(36).le32(kOne).u8(0).le32(kOne);
    expected.le32(0).le32(0); // the hidden layer
    expected.le32(0);         // scene 1: no layers
    EXPECT_EQ(writeConfiguration(disk), expected.bytes());
}

TEST(ConfigurationWriter, LaysOutImageRecords) {
    ImageEffectRecord image = placed(ImageEffectRecord{});
    image.texture = 2;
    image.uStart = 0.5f;
    image.vStart = 0.25f;
    image.uExtent = 0.75f;
    image.vExtent = 2.0f;
    Bytes expected = placedHead(0);
    // After the common part, an image body holds the texture index, then u start, v start, u
    // extent and v extent.
    expected.le32(2).le32(kHalf).le32(kQuarter).le32(kThreeQuarters).le32(kTwo);
    EXPECT_EQ(writeEffectRecord(image), expected.bytes());

    ToggledImageEffectRecord toggled = placed(ToggledImageEffectRecord{});
    toggled.texture = -1;
    toggled.uStart = 0.5f;
    toggled.vStart = 0.25f;
    toggled.uExtent = 0.75f;
    toggled.vExtent = 2.0f;
    toggled.signal = 3;
    Bytes expectedToggled = placedHead(10);
    // Texture -1 is written as 0xFFFFFFFF. The toggled record repeats the image layout and appends
    // the signal.
    expectedToggled.le32(0xFFFFFFFF).le32(kHalf).le32(kQuarter).le32(kThreeQuarters).le32(kTwo).le32(3);
    EXPECT_EQ(writeEffectRecord(toggled), expectedToggled.bytes());
}

TEST(ConfigurationWriter, LaysOutButtonRecordsWithThreeLooksThenTheCommand) {
    ButtonEffectRecord button = placed(ButtonEffectRecord{});
    button.normal = {.texture = 4, .uStart = 0.5f, .vStart = 0.25f, .uExtent = 0.75f, .vExtent = 2.0f};
    button.hover = {.texture = 5, .uStart = 0.25f, .vStart = 0.5f, .uExtent = 2.0f, .vExtent = 0.75f};
    button.pressed = {
        .texture = kNoTexture, .uStart = 0.75f, .vStart = 2.0f, .uExtent = 0.5f, .vExtent = 0.25f};
    button.command = 5;
    button.argument = 2;

    Bytes expected = placedHead(1);
    // Each look is five words (texture, u start, v start, u extent, v extent), written in normal,
    // hover, pressed order.
    expected.le32(4).le32(kHalf).le32(kQuarter).le32(kThreeQuarters).le32(kTwo);
    expected.le32(5).le32(kQuarter).le32(kHalf).le32(kTwo).le32(kThreeQuarters);
    // kNoTexture comes out as the word 0x7FFFFFFF.
    expected.le32(0x7FFFFFFF).le32(kThreeQuarters).le32(kTwo).le32(kHalf).le32(kQuarter);
    expected.le32(5).le32(2);
    const std::vector<std::uint8_t> written = writeEffectRecord(button);
    EXPECT_EQ(written, expected.bytes());
    // The command and argument sit at body offsets 84 and 88, after the type code.
    ASSERT_EQ(written.size(), 4u + 92u);
    // The words are little-endian, so the command's low byte, 5, is the first of its four bytes.
    EXPECT_EQ(written[4 + 84], 5);
    EXPECT_EQ(written[4 + 88], 2);
}

TEST(ConfigurationWriter, LaysOutSliderBarRecords) {
    SliderBarEffectRecord slider = placed(SliderBarEffectRecord{});
    slider.texture = 1;
    slider.knobPixelWidth = 32;
    slider.knobPixelHeight = 64;
    slider.command = 6;
    slider.uMax = 0.5f;
    slider.vMax = 0.75f;
    Bytes expected = placedHead(5);
    // Slider body order: texture, knob width and knob height in pixels, command, then u max and v
    // max.
    expected.le32(1).le32(32).le32(64).le32(6).le32(kHalf).le32(kThreeQuarters);
    EXPECT_EQ(writeEffectRecord(slider), expected.bytes());
}

TEST(ConfigurationWriter, LaysOutSongNameRecordsWithStyleBytesBetweenFontAndSpeed) {
    SongNameEffectRecord name = placed(SongNameEffectRecord{});
    name.fontName = "Tahoma";
    name.bold = true;
    name.italic = false;
    name.strikeOut = true;
    name.underline = false;
    name.scrollSpeed = 500;
    name.bottomColour = 0xFF0000FF;
    name.topColour = 0x80FF0000;
    Bytes expected = placedHead(4);
    // The font name with its zero, then four single style bytes in bold, italic, strike-out,
    // underline order, then the scroll speed and the two colours, bottom first.
    expected.text("Tahoma").u8(1).u8(0).u8(1).u8(0).le32(500).le32(0xFF0000FF).le32(0x80FF0000);
    EXPECT_EQ(writeEffectRecord(name), expected.bytes());
}

TEST(ConfigurationWriter, LaysOutVerticalScrollerRecords) {
    VerticalScrollerEffectRecord scroller = placed(VerticalScrollerEffectRecord{});
    scroller.text = "Code\r\nMusic";
    scroller.fontName = "Verdana";
    scroller.fontHeight = 30;
    scroller.bold = false;
    scroller.italic = true;
    scroller.strikeOut = false;
    scroller.underline = true;
    scroller.textColour = 0x00C0FFEE;
    scroller.format = 0x11;
    scroller.scrollSpeed = 441;
    scroller.signal = 2;
    Bytes expected = placedHead(6);
    // The text comes before the font name, and the font height word sits between the font name and
    // the style bytes; the song-name record has no such word.
    expected.text("Code\r\nMusic").text("Verdana").le32(30).u8(0).u8(1).u8(0).u8(1);
    // Colour, format, scroll speed and signal close the record.
    expected.le32(0x00C0FFEE).le32(0x11).le32(441).le32(2);
    EXPECT_EQ(writeEffectRecord(scroller), expected.bytes());
}

TEST(ConfigurationWriter, LaysOutAnimationRecords) {
    AnimationEffectRecord animation = placed(AnimationEffectRecord{});
    animation.listName = "anim/frames.txt";
    animation.frameDuration = 2205;
    Bytes expected = placedHead(3);
    // An animation body is only the list name and the frame duration.
    expected.text("anim/frames.txt").le32(2205);
    EXPECT_EQ(writeEffectRecord(animation), expected.bytes());
}

// The analysis part has a one-byte flag at body offset 36, so ceiling and everything after it
// are unaligned.
const VisualizerSettings kAnalysis{
    .bandCount = 3, .barCount = 12, .scale = 0.5f, .linear = true, .ceiling = 0.25f};

Bytes placedAnalysisHead(std::int32_t typeCode) {
    Bytes head = placedHead(typeCode);
    // The analysis part in field order is band count, bar count, scale, the linear flag as one
    // byte, then ceiling. These 17 bytes follow the 24-byte common part, so each type's own fields
    // start at body offset 41.
    head.le32(3).le32(12).le32(kHalf).u8(1).le32(kQuarter);
    return head;
}

TEST(ConfigurationWriter, LaysOutVisualizerRecordsAfterTheAnalysisPart) {
    PlasmaVisualizerRecord plasma = placed(PlasmaVisualizerRecord{});
    plasma.analysis = kAnalysis;
    plasma.columns = 16;
    plasma.rows = 8;
    // Plasma adds only the column and row counts.
    EXPECT_EQ(writeEffectRecord(plasma), placedAnalysisHead(8).le32(16).le32(8).bytes());

    VerticalEQBarsVisualizerRecord bars = placed(VerticalEQBarsVisualizerRecord{});
    bars.analysis = kAnalysis;
    bars.decaySeconds = 2.0f;
    bars.leftColour = 0x11223344;
    bars.centreColour = 0x55667788;
    bars.rightColour = 0x99AABBCC;
    bars.barWidth = 0.75f;
    // The bars record adds the decay time, then the left, centre and right colours, then the bar
    // width.
    EXPECT_EQ(writeEffectRecord(bars), placedAnalysisHead(7)
                                           .le32(kTwo)
                                           .le32(0x11223344)
                                           .le32(0x55667788)
                                           .le32(0x99AABBCC)
                                           .le32(kThreeQuarters)
                                           .bytes());

    BouncingEQVisualizerRecord bouncing = placed(BouncingEQVisualizerRecord{});
    bouncing.analysis = kAnalysis;
    bouncing.decaySeconds = 0.5f;
    bouncing.baseColour = 0xFF102030;
    bouncing.peakColour = 0x80405060;
    bouncing.gap = 0.25f;
    // The bouncing record adds the decay time, the base and peak colours, and the gap.
    EXPECT_EQ(writeEffectRecord(bouncing),
              placedAnalysisHead(2).le32(kHalf).le32(0xFF102030).le32(0x80405060).le32(kQuarter).bytes());

    BeatFlowerVisualizerRecord flower = placed(BeatFlowerVisualizerRecord{});
    flower.analysis = kAnalysis;
    // The beat flower writes nothing past the analysis part.
    EXPECT_EQ(writeEffectRecord(flower), placedAnalysisHead(9).bytes());
}

TEST(ConfigurationWriter, WritesTheSystemsDefaultsForUntouchedRecords) {
    // Each untouched record type is compared with its full expected bytes, float default words
    // included, so a changed default shows down to the bit.
    EXPECT_EQ(writeEffectRecord(SongNameEffectRecord{}), defaultHead(4)
                                                             .text("Arial")
                                                             .u8(0)
                                                             .u8(0)
                                                             .u8(0)
                                                             .u8(0)
                                                             .le32(367)
                                                             .le32(0xFFFFFFFF)
                                                             .le32(0xFFFFFFFF)
                                                             .bytes());
    EXPECT_EQ(writeEffectRecord(VerticalScrollerEffectRecord{}), defaultHead(6)
                                                                     .text("")
                                                                     .text("Arial")
                                                                     .le32(24)
                                                                     .u8(0)
                                                                     .u8(0)
                                                                     .u8(0)
                                                                     .u8(0)
                                                                     .le32(0x00FFFFFF)
                                                                     .le32(1)
                                                                     .le32(735)
                                                                     .le32(0xFFFFFFFF)
                                                                     .bytes());
    // An animation's default list name is empty, which writes only its zero byte, and its default
    // frame duration is 1470.
    EXPECT_EQ(writeEffectRecord(AnimationEffectRecord{}), defaultHead(3).text("").le32(1470).bytes());
    EXPECT_EQ(writeEffectRecord(ToggledImageEffectRecord{}),
              defaultHead(10).le32(0).le32(0).le32(0).le32(kOne).le32(kOne).le32(0xFFFFFFFF).bytes());

    // A button with only its normal look; the others name no texture. Its argument is -1.
    const std::vector<std::uint8_t> button = writeEffectRecord(ButtonEffectRecord{});
    Bytes expectedButton = defaultHead(1);
    // The normal look's default is texture 0 at u and v 0, with both extents kOne.
    expectedButton.le32(0).le32(0).le32(0).le32(kOne).le32(kOne);
    for (int look = 0; look < 2; ++look)
        expectedButton.le32(0x7FFFFFFF).le32(0).le32(0).le32(kOne).le32(kOne);
    // Command 0, then the -1 argument as 0xFFFFFFFF.
    expectedButton.le32(0).le32(0xFFFFFFFF);
    EXPECT_EQ(button, expectedButton.bytes());

    // Each visualizer class has its own band and bar counts.
    EXPECT_EQ(writeEffectRecord(PlasmaVisualizerRecord{}),
              defaultHead(8).le32(6).le32(0).le32(kOne).u8(0).le32(kOne).le32(32).le32(32).bytes());
    // The default counts differ per class: bars 0 and 64, bouncing 0 and 6, beat flower 6 and 36.
    EXPECT_EQ(writeEffectRecord(VerticalEQBarsVisualizerRecord{}), defaultHead(7)
                                                                       .le32(0)
                                                                       .le32(64)
                                                                       .le32(kOne)
                                                                       .u8(0)
                                                                       .le32(kOne)
                                                                       .le32(kOne)
                                                                       .le32(0xFFFF0000)
                                                                       .le32(0xFFFFFFFF)
                                                                       .le32(0xFF7F7F00)
                                                                       .le32(0x3D23D70A)
                                                                       .bytes());
    EXPECT_EQ(writeEffectRecord(BouncingEQVisualizerRecord{}), defaultHead(2)
                                                                   .le32(0)
                                                                   .le32(6)
                                                                   .le32(kOne)
                                                                   .u8(0)
                                                                   .le32(kOne)
                                                                   .le32(kOne)
                                                                   .le32(0xFFFFFFFF)
                                                                   .le32(0xFFFFFFFF)
                                                                   .le32(0x3B197AE7)
                                                                   .bytes());
    EXPECT_EQ(writeEffectRecord(BeatFlowerVisualizerRecord{}),
              defaultHead(9).le32(6).le32(36).le32(kOne).u8(0).le32(kOne).bytes());
}

TEST(ConfigurationWriter, WritesRawRecordsVerbatimAfterTheirTypeCode) {
    const RawEffectRecord unknown{.typeCode = 11, .body = {1, 2, 3}};
    // A raw record writes its type code and then its body as given, even for a code the writer has
    // no layout for.
    EXPECT_EQ(writeEffectRecord(unknown), Bytes().le32(11).u8(1).u8(2).u8(3).bytes());
    // typeCodeOf reports the raw record's own code.
    EXPECT_EQ(typeCodeOf(unknown), 11);

    // A known code with a hand-made body: here an image record cut short after its common part.
    const std::vector<std::uint8_t> head = defaultHead(0).bytes();
    // The body is defaultHead(0) without its 4-byte type code, so writing the record must give
    // back exactly the head.
    const RawEffectRecord cut{.typeCode = 0, .body = {head.begin() + 4, head.end()}};
    // The writer adds nothing to fill out the image fields the body lacks.
    EXPECT_EQ(writeEffectRecord(cut), head);
}

} // namespace
