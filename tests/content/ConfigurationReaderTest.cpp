// The configuration reader against the writer and against bytes laid out by hand.

#include "content/ConfigurationReader.h"
#include "content/ConfigurationWriter.h"

#include "ConfigurationReaderTestDisks.h"
#include "contentTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace content;
namespace ct = content::testing;
using ct::Bytes;

// The common part of an effect record at its defaults.
Bytes& defaultCommon(Bytes& bytes) {
    // The six words of a record's common part in the order it takes them: the kMinusOne, kOne,
    // kTwo and kTwo placement words, then zero fade-in and zero fade-out. Callers write the type
    // code before these and the type's own fields after them.
    return bytes.le32(ct::kMinusOne).le32(ct::kOne).le32(ct::kTwo).le32(ct::kTwo).le32(0).le32(0);
}

// The 39-byte smallest disk, then `more` after the texture count.
Bytes smallestDisk() {
    // Builds 31 bytes ending after the song list: title "A" with its zero (2), two flag bytes (2),
    // the aspect and window height words (8), the song count (4) and one module song (5 + 5 + 1 +
    // 4). Callers append the texture count next, so the two zero words of the smallest-disk test
    // bring it to 39.
    Bytes bytes;
    bytes.text("A").u8(1).u8(1).le32(0x3FE39581).le32(480);
    bytes.le32(1).text("a.xm").text("Song").u8(0).le32(0);
    return bytes;
}

TEST(ConfigurationReader, ReadsBackEveryFieldOfEveryEffectTypeAsWritten) {
    const DiskDescription disk = ct::everyFieldDisk();
    const std::vector<std::uint8_t> bytes = writeConfiguration(disk);
    const ConfigurationRead read = readConfiguration(bytes);
    ASSERT_TRUE(read.ok()) << read.error->where << ": " << read.error->what;
    EXPECT_TRUE(read.losses.empty());
    // Writing back what was read must give the input byte for byte, so a field the reader drops,
    // reorders or alters shows even where no value is checked below.
    EXPECT_EQ(writeConfiguration(read.disk), bytes);

    // A few fields by value, so that a reader and writer that agree on a wrong order would show.
    EXPECT_EQ(read.disk.title, disk.title);
    EXPECT_FALSE(read.disk.display.windowed);
    EXPECT_EQ(read.disk.display.windowHeight, 600);
    ASSERT_EQ(read.disk.songs.size(), 2u);
    EXPECT_EQ(read.disk.songs[0].moduleFlags, 0x204);
    EXPECT_TRUE(read.disk.songs[1].isStream);
    ASSERT_EQ(read.disk.scenes.size(), 4u);
    const LayerRecord& layer = read.disk.scenes[2].layers[0];
    ASSERT_EQ(layer.effects.size(), 11u);
    // The layer holds one effect per type code in code order, so position and code agree from 0
    // through 10.
    for (std::size_t code = 0; code < 11; ++code)
        EXPECT_EQ(typeCodeOf(layer.effects[code]), std::int32_t(code));
    const auto& button = std::get<ButtonEffectRecord>(layer.effects[1]);
    EXPECT_EQ(button.pressed.uExtent, 2.0f);
    EXPECT_EQ(button.argument, 1);
    const auto& scroller = std::get<VerticalScrollerEffectRecord>(layer.effects[6]);
    // The scroller text holds CR, LF, tab and 8-bit bytes, and it must come back unchanged.
    EXPECT_EQ(scroller.text,
              std::get<VerticalScrollerEffectRecord>(disk.scenes[2].layers[0].effects[6]).text);
    EXPECT_EQ(scroller.signal, 3);
}

TEST(ConfigurationReader, ReadsTheSmallestDiskLaidOutByHand) {
    Bytes bytes = smallestDisk();
    // The texture count and the scene count, both zero.
    bytes.le32(0).le32(0);
    ASSERT_EQ(bytes.bytes().size(), 39u);
    const ConfigurationRead read = readConfiguration(bytes.bytes());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.disk.title, "A");
    EXPECT_TRUE(read.disk.display.allowModeToggle);
    EXPECT_EQ(read.disk.display.aspect, 1.778f);
    ASSERT_EQ(read.disk.songs.size(), 1u);
    EXPECT_EQ(read.disk.songs[0].fileName, "a.xm");
    EXPECT_EQ(read.disk.songs[0].title, "Song");
    EXPECT_TRUE(read.disk.scenes.empty());
}

TEST(ConfigurationReader, TakesNoModuleFlagsForAStreamAndPlacesEachRecord) {
    Bytes bytes;
    // With an empty title the display part takes 11 bytes and the song count sits at 11, so song 0
    // starts at 15. "s.wav", "S" and the stream byte take 9 bytes, so song 1 follows at 24.
    bytes.text("").u8(1).u8(0).le32(ct::kOne).le32(480);
    bytes.le32(2).text("s.wav").text("S").u8(1); // a stream: the next record follows at once
    bytes.text("m.mod").text("M").u8(0).le32(0x4);
    bytes.le32(1).text("t.bmp");
    bytes.le32(1).le32(1).le32(1).le32(0).le32(9).le32(1).le32(0); // one layer: [0, 9], an image
    defaultCommon(bytes).le32(0).le32(0).le32(0).le32(ct::kOne).le32(ct::kOne);
    const ConfigurationRead read = readConfiguration(bytes.bytes());
    ASSERT_TRUE(read.ok()) << read.error->what;
    ASSERT_EQ(read.disk.songs.size(), 2u);
    EXPECT_TRUE(read.disk.songs[0].isStream);
    EXPECT_EQ(read.disk.songs[0].moduleFlags, 0);
    EXPECT_EQ(read.disk.songs[1].moduleFlags, 4);
    // Offsets mark where each record starts. Song 1 takes 13 bytes, so the texture count sits at
    // 37 and the texture at 41. The scene, layer and interval counts then sit at 47, 51 and 55,
    // the interval starts at 59, and the effect count at 67 puts the effect at 71.
    EXPECT_EQ(read.offsets.songs, (std::vector<std::uint64_t>{15, 24}));
    EXPECT_EQ(read.offsets.textures, std::vector<std::uint64_t>{41});
    ASSERT_EQ(read.offsets.scenes.size(), 1u);
    EXPECT_EQ(read.offsets.scenes[0].layers[0].intervals, std::vector<std::uint64_t>{59});
    EXPECT_EQ(read.offsets.scenes[0].layers[0].effects, std::vector<std::uint64_t>{71});
    EXPECT_EQ(read.disk.scenes[0].layers[0].intervals[0].end, 9);
}

TEST(ConfigurationReader, ReportsEveryCutShortFileWithAnOffsetInsideIt) {
    const std::vector<std::uint8_t> whole = writeConfiguration(ct::everyFieldDisk());
    // Every length short of the whole file must fail, from empty upward; none may read as a
    // complete disk.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        const ConfigurationRead read = readConfiguration(cut);
        ASSERT_FALSE(read.ok()) << size << " bytes";
        // The reported offset is the start of the field the cut falls in, so it lies at or before
        // the cut.
        EXPECT_LE(read.error->offset, size);
        EXPECT_NE(read.error->what.find("past the end of the data"), std::string::npos) << read.error->what;
        EXPECT_FALSE(read.error->where.empty());
    }
}

TEST(ConfigurationReader, StopsAtAnUnknownEffectTypeNamingItsPlaceAndOffset) {
    Bytes bytes = smallestDisk();
    // Texture count 0 sits at 31 and scene count 2 at 35. Scene 0's layer count follows at 39,
    // then scene 1's layer count, and the layer's interval and effect counts at 43, 47 and 51, so
    // the first effect starts at 55.
    bytes.le32(0).le32(2).le32(0).le32(1).le32(0).le32(2); // scene 0 empty; scene 1: one layer, 2 effects
    // A beat flower at its defaults: type 9, the common part, the band and bar counts and scale,
    // the one-byte flag, and the ceiling, 45 bytes in all.
    defaultCommon(bytes.le32(9)).le32(6).le32(36).le32(ct::kOne).u8(0).le32(ct::kOne); // beat flower
    // Type 11 is past the known codes. Two words follow it, so the stop cannot come from running
    // out of data.
    bytes.le32(11).le32(0).le32(0);
    const ConfigurationRead read = readConfiguration(bytes.bytes());
    ASSERT_FALSE(read.ok());
    // 39 bytes through the scene count, 16 for the four counts and 45 for the beat flower put
    // effect 1's type code at 100.
    EXPECT_EQ(read.error->offset, 39u + 16 + 45);
    EXPECT_EQ(read.error->where, "scene 1, layer 0, effect 1");
    EXPECT_NE(read.error->what.find("unknown effect type 11"), std::string::npos);
    // What came before is kept, for checks of the rest.
    ASSERT_EQ(read.disk.scenes.size(), 2u);
    EXPECT_EQ(read.disk.scenes[1].layers[0].effects.size(), 1u);
}

TEST(ConfigurationReader, ReportsWhatTheDescriptionCannotHoldAsLosses) {
    Bytes bytes;
    // The windowed byte is neither 0 nor 1, and the description holds a bool, so it reads as true
    // and is reported as a loss at offset 2.
    bytes.text("T").u8(2).u8(1).le32(ct::kOne).le32(480); // windowed = 2
    bytes.le32(0xFFFFFFFF);                               // song count -1: none
    bytes.le32(0).le32(0).u8(0xAB).u8(0xCD);              // two bytes after the last scene
    const ConfigurationRead read = readConfiguration(bytes.bytes());
    ASSERT_TRUE(read.ok());
    // Losses come in file order: the windowed byte at 2, the song count at 12 after the 12-byte
    // display part, and the trailing bytes at 24 after the texture and scene counts at 16 and 20.
    ASSERT_EQ(read.losses.size(), 3u);
    EXPECT_EQ(read.losses[0].offset, 2u);
    EXPECT_NE(read.losses[0].what.find("windowed is the byte 2"), std::string::npos);
    EXPECT_EQ(read.losses[1].offset, 12u);
    EXPECT_NE(read.losses[1].what.find("song count is -1"), std::string::npos);
    EXPECT_EQ(read.losses[2].offset, 24u);
    EXPECT_NE(read.losses[2].what.find("2 bytes follow the last scene"), std::string::npos);
    EXPECT_TRUE(read.disk.display.windowed);
}

TEST(ConfigurationReader, DoesNotTrustHugeCounts) {
    Bytes bytes;
    // The song count is 0x7FFFFFFF, but only one stream song follows, so the second song's file
    // name would start exactly at the end of the data.
    bytes.text("T").u8(1).u8(1).le32(ct::kOne).le32(480).le32(0x7FFFFFFF).text("a").text("b").u8(1);
    const ConfigurationRead read = readConfiguration(bytes.bytes());
    ASSERT_FALSE(read.ok());
    // The one song the data held is kept even though the read fails.
    EXPECT_EQ(read.disk.songs.size(), 1u);
    EXPECT_EQ(read.error->where, "song 1");
    EXPECT_EQ(read.error->offset, bytes.bytes().size());
}

TEST(ConfigurationReader, RefusesAStringWithoutItsZeroByte) {
    Bytes bytes;
    // Two title bytes and no zero, so the string cannot be closed. The offset reported is where
    // the title starts.
    bytes.u8('T').u8('i');
    const ConfigurationRead read = readConfiguration(bytes.bytes());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error->offset, 0u);
    EXPECT_NE(read.error->what.find("title runs past the end of the data without its terminating zero"),
              std::string::npos);
}

} // namespace
