/*
 * Exercises MemoryStream, a stream over a block of bytes that it either borrows (openPointer, or
 * open with an address) or allocates and frees itself ('c' mode, kMemAllocate, kMemOwn). Reads and
 * writes go through channel(), while seeks, truncation and cloning go through the stream. Each
 * test checks the returned byte counts, the position and the end flag. The end flag is set by a
 * read asked past the end, by a write cut at the capacity, or by a seek landing on the end.
 * Freeing is checked by comparing platform::memStatistics().liveBlocks before and after.
 */
#include "vfs/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vfs;

TEST(MemoryStream, ReadsUntilTheEndAndFlagsEndOnlyWhenAskedPastIt) {
    const char block[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    MemoryStream stream;
    ASSERT_TRUE(stream.openPointer(block, sizeof block));
    char buffer[4];
    EXPECT_EQ(stream.channel().read(buffer, 4), 4u);
    EXPECT_EQ(stream.channel().read(buffer, 4), 4u);
    EXPECT_FALSE(stream.eof());
    // Ten bytes read in fours give 4, 4, then only the 2 left ('8' and '9'), and this short read
    // is the one that sets the end flag.
    EXPECT_EQ(stream.channel().read(buffer, 4), 2u);
    EXPECT_EQ(std::memcmp(buffer, "89", 2), 0);
    EXPECT_TRUE(stream.eof());
}

TEST(MemoryStream, ReadingExactlyTheRestLeavesEndUnsetUntilTheNextRead) {
    const char block[4] = {1, 2, 3, 4};
    MemoryStream stream;
    ASSERT_TRUE(stream.openPointer(block, 4));
    char buffer[4];
    EXPECT_EQ(stream.channel().read(buffer, 4), 4u);
    // All 4 bytes were delivered, but none was asked for beyond them, so the end is not yet
    // flagged; the next read returns 0 and sets it.
    EXPECT_FALSE(stream.eof());
    EXPECT_EQ(stream.channel().read(buffer, 1), 0u);
    EXPECT_TRUE(stream.eof());
}

TEST(MemoryStream, SeeksFromEachOriginWithSigned64BitOffsets) {
    char block[16] = {};
    MemoryStream stream;
    ASSERT_TRUE(stream.open(block, sizeof block, 'w', 0));
    // Seeks take a signed 64-bit offset and an origin character: 's' counts from the start, 'c'
    // from the current position and 'e' from the end.
    EXPECT_TRUE(stream.seek(0, 'e'));
    EXPECT_TRUE(stream.eof()) << "landing on the end sets end reached";
    char byte;
    EXPECT_EQ(stream.channel().read(&byte, 1), 0u);

    // From the end at 16, -6 gives 10, and leaving the end clears the end flag again.
    EXPECT_TRUE(stream.seek(-6, 'c'));
    EXPECT_EQ(stream.tell(), 10u);
    EXPECT_FALSE(stream.eof());
    EXPECT_TRUE(stream.seek(-10, 'c'));
    EXPECT_EQ(stream.tell(), 0u);
    EXPECT_FALSE(stream.seek(-1, 'c')) << "before the begin";
    EXPECT_EQ(stream.tell(), 0u);
    EXPECT_FALSE(stream.seek(17, 's')) << "after the end";
    // Offsets whose target overflows or falls outside 0..16 are refused, and each refusal leaves
    // the position at 0, as checked after the invalid origin.
    EXPECT_FALSE(stream.seek(INT64_MIN, 'e'));
    EXPECT_FALSE(stream.seek(INT64_MAX, 'c'));
    EXPECT_FALSE(stream.seek(0x100000000LL - 1, 'c')) << "no 32-bit wrap-around";
    EXPECT_FALSE(stream.seek(0, 'x'));
    EXPECT_EQ(stream.tell(), 0u);
    EXPECT_TRUE(stream.seek(5, 's'));
    EXPECT_EQ(stream.tell(), 5u);
}

TEST(MemoryStream, WritesAreCutAtTheFixedCapacity) {
    MemoryStream stream;
    // 'c' with no address allocates a 16-byte block that the stream owns; its size is fixed from
    // then on.
    ASSERT_TRUE(stream.open(nullptr, 16, 'c', 0));
    EXPECT_TRUE(stream.ownsBlock());
    const char data[20] = "abcdefghijklmnopqrs";
    // Twenty bytes are offered and 16 fit, so the write is cut, sets the end flag and leaves the
    // size at the capacity.
    EXPECT_EQ(stream.channel().write(data, 20), 16u);
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(stream.size(), 16u);
    EXPECT_EQ(std::memcmp(stream.data(), data, 16), 0);
}

TEST(MemoryStream, TruncateCannotCutTheBlockAndSaysSoUnlessAtItsEnd) {
    char block[16] = "abcdefghijklmno";
    MemoryStream stream;
    ASSERT_TRUE(stream.open(block, 16, 'w', 0));
    ASSERT_TRUE(stream.seek(4, 's'));
    // The block cannot shrink, so truncate fails while bytes lie after position 4 and succeeds
    // only when the position is already the end; neither size nor position moves.
    EXPECT_FALSE(stream.truncate()) << "bytes follow the position and stay";
    EXPECT_EQ(stream.size(), 16u);
    EXPECT_EQ(stream.tell(), 4u);
    ASSERT_TRUE(stream.seek(0, 'e'));
    EXPECT_TRUE(stream.truncate()) << "nothing follows the position";
    stream.close();
    EXPECT_FALSE(stream.truncate());
}

TEST(MemoryStream, ReadOnlyStreamsRefuseWrites) {
    const char block[8] = {};
    MemoryStream stream;
    ASSERT_TRUE(stream.openPointer(block, 8));
    // openPointer takes a const block and yields a read-only stream; an open in 'r' mode is
    // read-only too, even over a writable address.
    EXPECT_EQ(stream.channel().write("x", 1), 0u);
    ASSERT_TRUE(stream.open(const_cast<char*>(block), 8, 'r', 0));
    EXPECT_EQ(stream.channel().write("x", 1), 0u);
}

TEST(MemoryStream, OpenModesAndTheirRefusals) {
    char block[8] = {};
    MemoryStream stream;
    // Each refusal here must leave the stream closed, which is checked after the last one.
    EXPECT_FALSE(stream.open(block, 8, 'c', 0)) << "'c' takes no address";
    EXPECT_FALSE(stream.open(nullptr, 0, 'c', 0)) << "'c' needs a size";
    EXPECT_FALSE(stream.open(nullptr, 8, 'r', 0));
    EXPECT_FALSE(stream.open(nullptr, 8, 'w', 0)) << "'w' without kMemAllocate needs an address";
    EXPECT_FALSE(stream.open(nullptr, 0, 'w', kMemAllocate));
    EXPECT_FALSE(stream.open(block, 8, 'q', 0));
    EXPECT_FALSE(stream.openPointer(nullptr, 8));
    EXPECT_FALSE(stream.isOpen());

    // kMemAllocate lets 'w' allocate the block itself, giving a writable stream that owns it;
    // reopening over the caller's block then drops that ownership.
    ASSERT_TRUE(stream.open(nullptr, 8, 'w', kMemAllocate));
    EXPECT_TRUE(stream.ownsBlock());
    EXPECT_TRUE(stream.isWritable());
    ASSERT_TRUE(stream.open(block, 8, 'w', 0));
    EXPECT_FALSE(stream.ownsBlock());
    EXPECT_EQ(stream.data(), reinterpret_cast<std::uint8_t*>(block));
}

TEST(MemoryStream, OwnedBlocksAreFreedOnCloseAndReopen) {
    // liveBlocks counts allocations still outstanding, so equality after the scope shows that both
    // the 100-byte block and the adopted one were freed.
    const std::uint32_t before = platform::memStatistics().liveBlocks;
    {
        MemoryStream stream;
        ASSERT_TRUE(stream.open(nullptr, 100, 'c', 0));
        void* adopted = platform::memAlloc(10, platform::kTagRaw);
        // kMemOwn hands the adopted 10-byte block to the stream, which frees it on close, while
        // the reopen itself frees the first, 100-byte block.
        ASSERT_TRUE(stream.open(adopted, 10, 'r', kMemOwn)) << "reopening frees the first block";
        stream.close();
        EXPECT_FALSE(stream.isOpen());
        // close resets the position to 0.
        EXPECT_EQ(stream.tell(), 0u);
        EXPECT_EQ(stream.stateFlags(), 6u);
    }
    EXPECT_EQ(platform::memStatistics().liveBlocks, before);
}

TEST(MemoryStream, ClonesShareTheBlockWhichOutlivesTheOriginal) {
    const std::uint32_t before = platform::memStatistics().liveBlocks;
    auto* original = new MemoryStream();
    ASSERT_TRUE(original->open(nullptr, 6, 'c', 0));
    original->channel().write("abcdef", 6);
    original->seekTo(3, 's');

    // The clone gets its own position starting at 0, not the original's 3, and keeps the memory
    // kind and the direct-channel mode flag.
    Stream* clone = original->clone(0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->tell(), 0u) << "a clone starts at the begin";
    EXPECT_EQ(clone->kind(), std::uint32_t(kKindMemory));
    EXPECT_NE(clone->modeFlags() & kModeDirectChannel, 0u);
    delete original; // the clone still reads the block
    char buffer[6];
    // Reading all 6 bytes after the original is deleted shows that the clone keeps the block
    // alive, and the liveBlocks check after deleting the clone shows the block is then freed.
    EXPECT_EQ(clone->channel().read(buffer, 6), 6u);
    EXPECT_EQ(std::memcmp(buffer, "abcdef", 6), 0);
    delete clone;
    EXPECT_EQ(platform::memStatistics().liveBlocks, before);

    MemoryStream closed;
    EXPECT_EQ(closed.clone(0), nullptr);
}

TEST(MemoryStream, MapViewPointsIntoTheBlockWithoutCopying) {
    const char block[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    MemoryStream stream;
    ASSERT_TRUE(stream.openPointer(block, 8));
    // mapView returns a pointer into the block itself, so offset 4 gives block + 4; a range that
    // starts past the 8-byte end gives null.
    EXPECT_EQ(stream.mapView(4, 2), block + 4);
    EXPECT_EQ(stream.mapView(9, 1), nullptr);
    EXPECT_EQ(stream.stateFlags(), std::uint32_t(kStateSeekable | kStateMappable));
}

TEST(MemoryStream, ReportsEachRawTransferToTheCallback) {
    const char block[10] = {};
    MemoryStream stream;
    ASSERT_TRUE(stream.openPointer(block, 10));
    std::uint32_t total = 0;
    // The callback receives the byte count of each raw read: 8, then the 2 left, for a total of
    // 10.
    stream.setTransferCallback([](Stream&, std::uint32_t bytes, void* user) { *static_cast<std::uint32_t*>(user) += bytes; },
                               &total);
    char buffer[8];
    stream.channel().read(buffer, 8);
    stream.channel().read(buffer, 8);
    EXPECT_EQ(total, 10u);
}
