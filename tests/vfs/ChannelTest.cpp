/*
 * Tests the channels between a stream and its user. Direct channels pass every read and write to
 * the stream. Buffered channels, made while a scoped setting is in force, read ahead into a fixed
 * buffer, hold writes until they no longer fit and, on sync, move a seekable stream back to the
 * user's position. PipeStream counts its raw reads and collects what is written, so each test can
 * compare what the user sees with what reached the stream.
 */
#include "testStreams.h"
#include "vfs/BufferedChannel.h"
#include "vfs/DirectChannel.h"

#include <gtest/gtest.h>

#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

// Buffered channels of 16 bytes for reads and 8 for writes, for one test.
class BufferedChannels : public ::testing::Test {
  private:
    // While this member lives, streams made in the test get buffered channels with a 16-byte read
    // buffer and an 8-byte write buffer.
    ScopedBufferedChannels channels_{16, 8};
};

// Repeats 'a' to 'z', so any byte's offset can be checked: digits(44).substr(4) is bytes 4 to 43.
std::string digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += char('a' + i % 26);
    return text;
}

} // namespace

TEST(DirectChannels, AreTheDefaultWithoutAFactory) {
    PipeStream stream("abc");
    EXPECT_NE(dynamic_cast<DirectChannel*>(&stream.channel()), nullptr);
    EXPECT_EQ(readAll(stream), "abc");
    EXPECT_EQ(stream.rawReads, 2) << "every read reaches the stream";
}

TEST_F(BufferedChannels, AreMadeByTheFactoryUnlessTheStreamAsksForADirectOne) {
    PipeStream buffered("abc");
    auto* channel = dynamic_cast<BufferedChannel*>(&buffered.channel());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->readBufferBytes(), 16u);
    EXPECT_EQ(channel->writeBufferBytes(), 8u);
    PipeStream direct("abc", kModeDirectChannel);
    EXPECT_NE(dynamic_cast<DirectChannel*>(&direct.channel()), nullptr);
}

// Trace: the 1-byte read fetches 16 bytes, so the stream is at 16 while the user is at 4. The
// 40-byte read takes the 12 buffered bytes, then reads 28 directly, which makes 2 raw reads and a
// position of 44.
TEST_F(BufferedChannels, SmallReadsFetchWholeBuffersAndLargeReadsBypassThem) {
    PipeStream stream(digits(100));
    char buffer[64];
    EXPECT_EQ(stream.channel().read(buffer, 1), 1u);
    EXPECT_EQ(stream.channel().read(buffer, 3), 3u);
    EXPECT_EQ(stream.rawReads, 1) << "both served from one 16-byte fetch";
    EXPECT_EQ(stream.tell(), 16u);
    EXPECT_EQ(stream.channel().tell(), 4u) << "tell counts what the user consumed";

    // 12 bytes remain buffered; a 40-byte read takes them and reads the other 28 directly.
    EXPECT_EQ(stream.channel().read(buffer, 40), 40u);
    EXPECT_EQ(std::string(buffer, 40), digits(44).substr(4));
    EXPECT_EQ(stream.rawReads, 2);
    EXPECT_EQ(stream.channel().tell(), 44u);
}

TEST_F(BufferedChannels, DeliverTheSameBytesAsDirectChannelsForEveryReadSize) {
    const std::string data = digits(1000);
    // The sizes fall below, at, just over and far beyond the 16-byte buffer, and 999 leaves a
    // 1-byte tail.
    for (std::uint32_t piece : {1u, 2u, 3u, 4u, 15u, 16u, 17u, 33u, 999u}) {
        PipeStream buffered(data);
        PipeStream direct(data, kModeDirectChannel);
        EXPECT_EQ(readAll(buffered, piece), readAll(direct, piece)) << piece;
        EXPECT_TRUE(buffered.channel().eof());
    }
}

// With only 4 bytes, the 16-byte fetch reaches the end, so the stream reports end of file while
// the channel still holds 2 unread bytes.
TEST_F(BufferedChannels, EndOfDataWaitsForTheBufferedBytes) {
    PipeStream stream("abcd");
    char buffer[2];
    stream.channel().read(buffer, 2);
    EXPECT_TRUE(stream.eof()) << "the fetch asked for more than there was";
    EXPECT_FALSE(stream.channel().eof()) << "but two bytes are still unread";
    stream.channel().read(buffer, 2);
    EXPECT_TRUE(stream.channel().eof());
}

TEST_F(BufferedChannels, WritesKeepTheirOrderAcrossFlushes) {
    PipeStream stream("");
    stream.channel().write("abc", 3);
    stream.channel().write("defg", 4);
    EXPECT_EQ(stream.output, "") << "still pending";
    EXPECT_EQ(stream.channel().tell(), 7u) << "tell counts pending bytes";
    // 7 bytes are pending and 1 is free, so the 3 bytes do not fit: the 7 go out first and "hij"
    // becomes pending.
    stream.channel().write("hij", 3); // exceeds the free space: flushes first
    EXPECT_EQ(stream.output, "abcdefg");
    // The buffer is 8 bytes: "hij" is flushed, then the 10 bytes go straight to the stream, which
    // keeps them in order.
    stream.channel().write("0123456789", 10); // larger than the buffer: flush, then straight through
    EXPECT_EQ(stream.output, "abcdefghij0123456789");
    stream.channel().write("xy", 2);
    // The write flag flushes "xy"; nothing else would send it.
    stream.channel().sync(false, true);
    EXPECT_EQ(stream.output, "abcdefghij0123456789xy");
}

// The channel is bound by hand because memory streams read directly otherwise. The 5-byte read
// fetches 16, and a read sync seeks the stream back by the 11 unread bytes, to 5.
TEST_F(BufferedChannels, SyncMovesASeekableStreamBackOverReadAhead) {
    MemoryStream memory;
    const std::string data = digits(64);
    ASSERT_TRUE(memory.openPointer(data.data(), data.size()));
    BufferedChannel channel;
    channel.bindStream(memory);
    char buffer[5];
    channel.read(buffer, 5);
    EXPECT_EQ(memory.tell(), 16u);
    channel.sync(true, false);
    EXPECT_EQ(memory.tell(), 5u);
    EXPECT_EQ(channel.tell(), 5u);
    channel.read(buffer, 1);
    EXPECT_EQ(buffer[0], data[5]);
}

// Trace: "AB" is pending, and the read flushes it first, so the stream holds AB at 0 and 1 and the
// read returns the byte at 2. The write of "Z" must go to 3, where the user is, not to the end of
// the read-ahead.
TEST_F(BufferedChannels, ReadsAfterWritesAndWritesAfterReadsLandWhereTheUserIs) {
    MemoryStream memory;
    ASSERT_TRUE(memory.open(nullptr, 32, 'c', 0));
    BufferedChannel channel;
    channel.bindStream(memory);
    channel.write("AB", 2);
    char byte = 0;
    ASSERT_EQ(channel.read(&byte, 1), 1u);
    EXPECT_EQ(memory.data()[0], 'A') << "pending bytes reached the block before the read";
    EXPECT_EQ(channel.tell(), 3u);
    channel.write("Z", 1);
    channel.sync(true, true);
    EXPECT_EQ(memory.data()[3], 'Z') << "the write went after the byte read, not after the read-ahead";
    EXPECT_EQ(memory.tell(), 4u);
}
