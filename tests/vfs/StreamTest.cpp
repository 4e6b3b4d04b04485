/*
 * Tests behaviour of the Stream base class shared by every stream: seekTo, size, peek32, readLine,
 * reader and writer filter chains, the async mode switch and Stream::copy. PipeStream serves as a
 * stream that cannot seek and collects writes in output, while MemoryStream, wrapped in
 * TextStream, serves as one that can. AsyncCapableStream is a seekable stream that logs its
 * setAsync calls. Some tests use ScopedBufferedChannels to route the same calls through buffered
 * channels, and the filter tests use ByteMapFilter with case flipping and byte increments or
 * decrements.
 */
#include "testStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

// A memory stream opened over a text, for the seekable cases.
struct TextStream {
    // text is declared before stream, so it is built first and the bytes the stream points at live
    // as long as the stream.
    explicit TextStream(std::string content) : text(std::move(content)) {
        EXPECT_TRUE(stream.openPointer(text.data(), text.size()));
    }
    std::string text;
    MemoryStream stream;
};

// A stream that can switch to asynchronous mode, counting the switches.
class AsyncCapableStream final : public Stream {
  public:
    // Being seekable and async-capable lets channel() buffer this stream and lets setAsyncMode
    // reach setAsync.
    AsyncCapableStream() : Stream(0) { stateFlags_ = kStateCanAsync | kStateSeekable; }
    ~AsyncCapableStream() override { prepareReopen(); }
    std::uint32_t kind() const override { return 0; }
    Stream* clone(std::uint32_t) override { return nullptr; }
    bool isOpen() const override { return true; }
    bool eof() const override { return position_ >= data.size(); }
    void close() override {}
    std::uint32_t rawRead(void* buffer, std::uint32_t count) override {
        // Reads at most what remains of data and advances the position, so it returns 0 at the
        // end.
        count = std::uint32_t(std::min<std::size_t>(count, data.size() - position_));
        std::memcpy(buffer, data.data() + position_, count);
        position_ += count;
        return count;
    }
    std::uint32_t rawWrite(const void*, std::uint32_t) override { return 0; }
    bool seek(std::int64_t offset, char whence) override {
        // Any origin other than 's' or 'c' counts from the end, and targets outside 0..size are
        // refused without moving the position.
        const std::int64_t base = whence == 's'   ? 0
                                  : whence == 'c' ? std::int64_t(position_)
                                                  : std::int64_t(data.size());
        if (base + offset < 0 || base + offset > std::int64_t(data.size()))
            return false;
        position_ = std::size_t(base + offset);
        return true;
    }
    std::uint64_t tell() const override { return position_; }
    bool truncate() override { return false; }
    // Logs '+' or '-' for each call; switching on succeeds only if acceptOn is set, and switching
    // off always succeeds.
    bool setAsync(bool on) override {
        calls += on ? "+" : "-";
        return on ? acceptOn : true;
    }

    std::string data = "line one\nrest";
    std::string calls;
    bool acceptOn = true;

  private:
    std::size_t position_ = 0;
};

} // namespace

TEST(StreamSeekTo, RefusesEverySeekOnANonSeekableStream) {
    PipeStream pipe("abc");
    EXPECT_FALSE(pipe.seekTo(0, 'c'));
    EXPECT_FALSE(pipe.seekTo(0, 's'));
}

TEST(StreamSeekTo, SkipsSeeksThatChangeNothingAndKeepsReadAhead) {
    ScopedBufferedChannels channels(16, 16);
    AsyncCapableStream stream; // seekable, gets a buffered channel
    stream.data = std::string(64, 'x');
    char buffer[3];
    stream.channel().read(buffer, 3);
    // A 3-byte read fetches one 16-byte buffer, so the stream sits at 16. Targets where the
    // channel already is (0 from current, 3 from start) change nothing and keep the buffered
    // bytes; target 1 moves both the stream and the channel.
    EXPECT_EQ(stream.tell(), 16u) << "one buffer fetched";
    EXPECT_TRUE(stream.seekTo(0, 'c'));
    EXPECT_TRUE(stream.seekTo(3, 's'));
    EXPECT_EQ(stream.tell(), 16u) << "read-ahead kept";
    EXPECT_TRUE(stream.seekTo(1, 's'));
    EXPECT_EQ(stream.tell(), 1u);
    EXPECT_EQ(stream.channel().tell(), 1u);
}

TEST(StreamSize, MeasuresBySeekingAndRestoresThePosition) {
    TextStream text("0123456789");
    char buffer[3];
    text.stream.channel().read(buffer, 3);
    // The base Stream::size is called directly; it measures by seeking and then puts the position
    // back, so the channel is still at 3.
    EXPECT_EQ(text.stream.Stream::size(), 10u);
    EXPECT_EQ(text.stream.channel().tell(), 3u);
    PipeStream pipe("abcdef");
    pipe.channel().read(buffer, 2);
    // The pipe cannot seek, so its size is its position, 2.
    EXPECT_EQ(pipe.size(), 2u) << "a non-seekable stream reports its position";
}

TEST(StreamPeek32, LeavesASeekableStreamWhereItWas) {
    TextStream text("abcdef");
    char buffer[4];
    text.stream.channel().read(buffer, 1);
    // peek32 reads up to 4 bytes and seeks back, so the channel stays at 1, and a 2-byte text
    // returns 2.
    EXPECT_EQ(text.stream.peek32(buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "bcde");
    EXPECT_EQ(text.stream.channel().tell(), 1u);

    TextStream shortText("xy");
    EXPECT_EQ(shortText.stream.peek32(buffer), 2u);
    EXPECT_EQ(shortText.stream.channel().tell(), 0u);
}

TEST(StreamPeek32, ConsumesTheBytesOfANonSeekableStream) {
    PipeStream pipe("abcdef");
    char buffer[4];
    // Without seeking, the 4 peeked bytes cannot go back, so only "ef" remains.
    EXPECT_EQ(pipe.peek32(buffer), 4u);
    EXPECT_EQ(readAll(pipe), "ef");
}

TEST(StreamReadLine, SplitsOnCrLfAndReportsTheLastLineAndTheEnd) {
    const char bytes[] = {'a', 'b', '\r', '\n', 'c', 'd'};
    MemoryStream stream;
    ASSERT_TRUE(stream.openPointer(bytes, sizeof bytes));
    char line[kLineBufferBytes];
    // readLine returns the length of a line ended by a break, -1 for a last line ended by the
    // data, and -2 with an empty line once nothing is left.
    EXPECT_EQ(stream.readLine(line), 2);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(stream.readLine(line), -1);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(stream.readLine(line), -2);
    EXPECT_STREQ(line, "");
}

TEST(StreamReadLine, AcceptsLoneCrAndLfAndEmptyLines) {
    // CR, LF and CR LF each end a line, so "\n\n" yields an empty line with result 0.
    TextStream text("one\rtwo\n\nthree\r\rfour");
    char line[kLineBufferBytes];
    EXPECT_EQ(text.stream.readLine(line), 3);
    EXPECT_STREQ(line, "one");
    EXPECT_EQ(text.stream.readLine(line), 3);
    EXPECT_STREQ(line, "two");
    EXPECT_EQ(text.stream.readLine(line), 0);
    EXPECT_EQ(text.stream.readLine(line), 5);
    EXPECT_STREQ(line, "three");
    EXPECT_EQ(text.stream.readLine(line), 0) << "the second CR is a line of its own";
    EXPECT_EQ(text.stream.readLine(line), -1);
    EXPECT_STREQ(line, "four");
}

TEST(StreamReadLine, CutsLongLinesAt79CharactersAndContinuesWithTheRest) {
    std::string longLine;
    for (int i = 0; i < 100; ++i)
        longLine += char('A' + i % 26);
    TextStream text(longLine + "\n");
    char line[kLineBufferBytes];
    std::memset(line, '#', sizeof line);
    // The buffer keeps room for a terminator, so a 100-character line is cut at 79 and the cut
    // part returns -1; the next call returns the 21 remaining characters ended by the LF.
    EXPECT_EQ(text.stream.readLine(line), -1);
    EXPECT_EQ(std::strlen(line), 79u);
    EXPECT_EQ(std::string(line), longLine.substr(0, 79));
    EXPECT_EQ(text.stream.readLine(line), 21);
    EXPECT_EQ(std::string(line), longLine.substr(79));
}

TEST(StreamReadLine, LosesTheByteAfterALoneCrOnNonSeekableStreams) {
    PipeStream pipe("a\rbc\n");
    char line[kLineBufferBytes];
    // After a lone CR, readLine reads one byte to look for an LF; a pipe cannot give back the 'b'
    // it found, so the second line is "c", of length 1.
    EXPECT_EQ(pipe.readLine(line), 1);
    EXPECT_EQ(pipe.readLine(line), 1);
    EXPECT_STREQ(line, "c");
}

TEST(StreamReadLine, ReportsTheEndWhenTheLineEndWasTheLastByteThroughABufferedChannel) {
    ScopedBufferedChannels channels(32768, 32768);
    PipeStream pipe("x\n\n");
    char line[kLineBufferBytes];
    EXPECT_EQ(pipe.readLine(line), 1);
    EXPECT_EQ(pipe.readLine(line), -2) << "an empty last line counts as the end";
}

TEST(StreamFilters, EmptyChainsBindTheStreamItself) {
    PipeStream pipe("raw");
    // With no filters, both delegates target the stream itself, so reads reach the raw bytes
    // directly.
    EXPECT_EQ(pipe.readDelegate().target(), &pipe);
    EXPECT_EQ(pipe.writeDelegate().target(), &pipe);
    EXPECT_EQ(readAll(pipe), "raw");
}

TEST(StreamFilters, TransformReadsInChainOrder) {
    // A read travels filter 1 -> filter 2 -> raw, so raw bytes meet filter 2 first.
    PipeStream pipe("ABC");
    ByteMapFilter flip(flipCase), add(addOne);
    ASSERT_TRUE(pipe.attachReader(flip));
    ASSERT_TRUE(pipe.attachReader(add));
    EXPECT_EQ(flip.host(), &pipe);
    // The raw "ABC" meets add first, giving "BCD", and then flip, giving "bcd"; flip, attached
    // first, reports the pipe as its host.
    EXPECT_EQ(readAll(pipe), "bcd");
}

TEST(StreamFilters, WriterAndReaderChainsRoundTrip) {
    MemoryStream memory;
    ASSERT_TRUE(memory.open(nullptr, 5, 'c', 0));
    ByteMapFilter encodeAdd(addOne), encodeFlip(flipCase), decodeFlip(flipCase), decodeSubtract(subtractOne);
    ASSERT_TRUE(memory.attachWriter(encodeAdd));
    ASSERT_TRUE(memory.attachWriter(encodeFlip));
    // Writes pass encodeAdd, then encodeFlip: "hello" plus one is "ifmmp", flipped to "IFMMP". On
    // reading back, the raw bytes meet decodeFlip, attached last, and then decodeSubtract, which
    // undoes the encoding.
    EXPECT_EQ(memory.channel().write("hello", 5), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.data()), 5), "IFMMP");
    memory.detachAllWriters();
    ASSERT_TRUE(memory.seekTo(0, 's'));
    ASSERT_TRUE(memory.attachReader(decodeSubtract));
    ASSERT_TRUE(memory.attachReader(decodeFlip));
    EXPECT_EQ(readAll(memory), "hello");
}

TEST(StreamFilters, DisabledFiltersAreSkippedUntilEnabled) {
    PipeStream pipe("abcdef");
    ByteMapFilter add(addOne), flip(flipCase);
    ASSERT_TRUE(pipe.attachReader(add));
    ASSERT_TRUE(pipe.attachReader(flip));
    add.disable();
    char buffer[3];
    // With add disabled only flip acts, turning "abc" into "ABC"; with only add enabled, "def"
    // becomes "efg".
    ASSERT_EQ(pipe.channel().read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "ABC");
    add.enable();
    flip.disable();
    ASSERT_EQ(pipe.channel().read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "efg");
}

TEST(StreamFilters, AttachingAWriterFlushesPendingBytesPastIt) {
    ScopedBufferedChannels channels(64, 64);
    PipeStream pipe("");
    pipe.channel().write("ab", 2);
    ByteMapFilter add(addOne);
    // Attaching first flushes the "ab" buffered before the filter, unchanged; detaching flushes
    // bytes written under the filter, so "ab" becomes "bc"; after that, sync pushes "ab" through
    // unfiltered.
    ASSERT_TRUE(pipe.attachWriter(add));
    EXPECT_EQ(pipe.output, "ab") << "written before the filter came";
    pipe.channel().write("ab", 2);
    pipe.detach(add); // flushes the pending bytes through the filter first
    EXPECT_EQ(pipe.output, "abbc");
    pipe.channel().write("ab", 2);
    pipe.channel().sync(false, true);
    EXPECT_EQ(pipe.output, "abbcab");
}

TEST(StreamFilters, AttachIsIdempotentAndDetachRunsTheHooks) {
    PipeStream pipe("x");
    ByteMapFilter filter(addOne);
    EXPECT_TRUE(pipe.attachReader(filter));
    // A second attach of the same filter to the same chain succeeds without running its attach
    // hook again or adding it twice.
    EXPECT_TRUE(pipe.attachReader(filter));
    EXPECT_EQ(filter.attachCount, 1);
    EXPECT_EQ(pipe.readerFilters().count(), 1u);
    pipe.detach(filter);
    EXPECT_EQ(filter.detachCount, 1);
    EXPECT_EQ(filter.host(), nullptr);
    pipe.detach(filter); // no host: nothing
    EXPECT_EQ(filter.detachCount, 1);
    EXPECT_EQ(readAll(pipe), "x");
}

TEST(StreamFilters, AFilterServesOneStreamAtATime) {
    PipeStream first("a"), second("b");
    ByteMapFilter filter(addOne);
    ASSERT_TRUE(first.attachReader(filter));
    // A filter attached to one chain is refused by any other chain, whether on another stream or
    // on its own stream's writer side.
    EXPECT_FALSE(second.attachReader(filter));
    EXPECT_FALSE(first.attachWriter(filter));
    EXPECT_EQ(readAll(second), "b");
}

TEST(StreamFilters, ARefusedAttachLeavesNoTraceInTheChain) {
    PipeStream pipe("abc");
    ByteMapFilter refusing(flipCase), accepting(addOne);
    refusing.acceptAttach = false;
    // With acceptAttach false the attach fails, leaving the filter without a host and out of the
    // chain.
    EXPECT_FALSE(pipe.attachReader(refusing));
    EXPECT_EQ(refusing.host(), nullptr);
    ASSERT_TRUE(pipe.attachReader(accepting));
    EXPECT_EQ(readAll(pipe), "bcd") << "only the accepted filter transforms";
}

TEST(StreamFilters, DestroyingAStreamOrAFilterFirstIsSafe) {
    ByteMapFilter survivor(addOne);
    {
        PipeStream pipe("a");
        ASSERT_TRUE(pipe.attachReader(survivor));
    }
    // When the stream is destroyed first, the filter is left without a host; when the filter is
    // destroyed first, it leaves the stream's chain and reads are unchanged.
    EXPECT_EQ(survivor.host(), nullptr);

    PipeStream pipe("abc");
    {
        ByteMapFilter shortLived(addOne);
        ASSERT_TRUE(pipe.attachWriter(shortLived));
    }
    EXPECT_EQ(pipe.writerFilters().count(), 0u);
    EXPECT_EQ(readAll(pipe), "abc");
}

TEST(StreamAsyncMode, IsRefusedWithoutTheCapability) {
    PipeStream pipe("");
    // A pipe lacks the async capability, so the switch is refused.
    EXPECT_FALSE(pipe.setAsyncMode(true));
}

TEST(StreamAsyncMode, SwitchesAndIsLeftAroundLineReads) {
    AsyncCapableStream stream;
    EXPECT_TRUE(stream.setAsyncMode(true));
    EXPECT_TRUE(stream.setAsyncMode(true)) << "already on";
    EXPECT_NE(stream.modeFlags() & kModeAsync, 0u);
    char line[kLineBufferBytes];
    EXPECT_EQ(stream.readLine(line), 8);
    EXPECT_STREQ(line, "line one");
    // The second setAsyncMode(true) made no call because the mode was already on; readLine
    // switches async off for its reads and back on afterwards, which shows as "-+".
    EXPECT_EQ(stream.calls, "+-+");
    EXPECT_NE(stream.modeFlags() & kModeAsync, 0u);
    EXPECT_TRUE(stream.setAsyncMode(false));
    EXPECT_EQ(stream.modeFlags() & kModeAsync, 0u);
}

TEST(StreamAsyncMode, AFailedSwitchLeavesAUsableStream) {
    AsyncCapableStream stream;
    stream.acceptOn = false;
    // When setAsync refuses, the mode flag stays clear and the stream still reads synchronously.
    EXPECT_FALSE(stream.setAsyncMode(true));
    EXPECT_EQ(stream.modeFlags() & kModeAsync, 0u);
    char buffer[4];
    EXPECT_EQ(stream.channel().read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "line");
}

TEST(StreamCopy, MovesEverythingInPiecesAndReturnsTheBytesRead) {
    std::string data(200000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    PipeStream source(data);
    PipeStream destination("");
    // copy returns the bytes read: 200000 bytes take three full 65536-byte pieces plus 3392 bytes,
    // and then the empty read that ends the copy, for 5 raw reads.
    EXPECT_EQ(Stream::copy(destination, source), data.size());
    EXPECT_EQ(destination.output, data);
    EXPECT_EQ(source.rawReads, 5) << "four 65536-byte pieces and the empty read";
}
