/*
 * Tests the codec filter, which joins a stream's read or write chain, passes bytes through a zlib
 * codec and can feed a CRC-32 with the uncompressed side. Write tests push data in uneven pieces
 * and check that it inflates back after detach or destruction. Read tests inflate raw-deflate and
 * zlib-wrapped data at many read sizes, including corrupt, truncated and empty input. Further
 * tests check that the filter refuses to attach when the codec cannot begin, that short writes of
 * the next stage show, and that the filter works over buffered channels and non-seekable pipes.
 */
#include "vfs/CodecFilter.h"
#include "codecTestData.h"
#include "testStreams.h"
#include "vfs/BufferedChannel.h"
#include "vfs/Crc32.h"
#include "vfs/MemoryStream.h"
#include "vfs/ZlibCodec.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace vfs;
using namespace vfs::testing;

namespace {

// Writes `data` through the stream's channel in pieces of 1, 2, 3, ... 97 bytes, round and round.
void writeInOddPieces(Stream& stream, const std::string& data) {
    std::size_t at = 0;
    // The pieces run 1, 3, 5 up to 97, then 2, 4 up to 98, then 3, 5 and so on, so sizes keep
    // changing.
    for (std::uint32_t piece = 1; at < data.size(); piece = piece % 97 + 2) {
        // The last piece is cut to the bytes left.
        const auto n = std::uint32_t(std::min<std::size_t>(piece, data.size() - at));
        ASSERT_EQ(stream.channel().write(data.data() + at, n), n);
        at += n;
    }
}

// What a memory stream opened with 'c' holds up to its position.
std::string written(const MemoryStream& stream) {
    // For a stream opened with 'c', the position is the end of what was written, so this returns
    // the output alone.
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.tell());
}

// Holds its own copy of the compressed bytes because openPointer keeps their address. Declared
// first, the string outlives the stream. A window of -15 selects raw deflate with no zlib header.
struct RawDeflateStream {
    explicit RawDeflateStream(const std::string& compressedBytes) : compressed(compressedBytes) {
        EXPECT_TRUE(stream.openPointer(compressed.data(), compressed.size()));
        codec.setWindowBits(-15);
    }
    std::string compressed;
    MemoryStream stream;
    ZlibCodec codec;
};

TEST(CodecFilter, DeflatesEverythingWrittenOnceDetachedAndObservesTheInput) {
    const std::string data = sampleData(150000);
    // -15 for raw deflate, 15 for the zlib wrapper; the filter must produce both.
    for (const int windowBits : {-15, 15}) {
        SCOPED_TRACE(windowBits);
        MemoryStream target;
        ASSERT_TRUE(target.open(nullptr, 200000, 'c', 0));
        ZlibCodec codec;
        codec.setWindowBits(std::int8_t(windowBits));
        Crc32 crc;
        CodecFilter filter(&codec, &crc);
        ASSERT_TRUE(target.attachWriter(filter));
        writeInOddPieces(target, data);
        // Detaching flushes the codec's last output and leaves it idle before the checks read the
        // target.
        target.detach(filter);
        EXPECT_EQ(filter.host(), nullptr);
        EXPECT_TRUE(codec.isIdle());
        EXPECT_EQ(crc.value(), zlibCrc(data));
        // Shows that compression happened; sampleData is expected to compress to less than half.
        EXPECT_LT(target.tell(), data.size() / 2);
        EXPECT_EQ(zlibInflate(written(target), windowBits), data);
    }
}

TEST(CodecFilter, FlushesWhenDestroyedWhileAttached) {
    const std::string data = sampleData(30000);
    MemoryStream target;
    ASSERT_TRUE(target.open(nullptr, 40000, 'c', 0));
    ZlibCodec codec;
    codec.setWindowBits(-15);
    {
        CodecFilter filter(&codec, nullptr);
        ASSERT_TRUE(target.attachWriter(filter));
        writeInOddPieces(target, data);
    }
    EXPECT_EQ(target.writerFilters().count(), 0u);
    EXPECT_EQ(zlibInflate(written(target), -15), data);
    // The chain is the raw stream again.
    EXPECT_EQ(target.channel().write("x", 1), 1u);
}

TEST(CodecFilter, InflatesARawDeflateBlockForEveryReadSizeThenDeliversNothing) {
    const std::string data = sampleData(300000);
    const std::string compressed = zlibDeflate(data, -15);
    // Read sizes from a single byte up to reads far larger than the decoder's output at one time.
    for (const std::uint32_t piece : {1u, 7u, 4096u, 100000u}) {
        SCOPED_TRACE(piece);
        RawDeflateStream source(compressed);
        Crc32 crc;
        CodecFilter filter(&source.codec, &crc);
        ASSERT_TRUE(source.stream.attachReader(filter));
        EXPECT_EQ(readAll(source.stream, piece), data);
        char byte;
        // Read twice past the end: neither read may start a new pass or return stale bytes.
        EXPECT_EQ(source.stream.channel().read(&byte, 1), 0u);
        EXPECT_EQ(source.stream.channel().read(&byte, 1), 0u);
        source.stream.detach(filter);
        EXPECT_TRUE(source.codec.isIdle());
        EXPECT_EQ(crc.value(), zlibCrc(data));
    }
}

TEST(CodecFilter, ServesAnotherPassAfterBeingAttachedAgain) {
    const std::string data = sampleData(20000);
    RawDeflateStream source(zlibDeflate(data, -15));
    CodecFilter filter(&source.codec, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass rewinds the source; the second matches only if attaching starts the codec
        // afresh.
        ASSERT_TRUE(source.stream.seekTo(0, 's'));
        ASSERT_TRUE(source.stream.attachReader(filter));
        EXPECT_EQ(readAll(source.stream, 1000), data);
        source.stream.detach(filter);
    }
}

TEST(CodecFilter, StopsAtCorruptDataWithTheBytesDecodedSoFar) {
    const std::string good = sampleData(10000);
    // A sync-flushed stream ends on a byte boundary; the next block header claims the reserved
    // block type, which no decoder accepts.
    std::string compressed = zlibDeflate(good, -15, true);
    ASSERT_FALSE(compressed.empty());
    // The explicit length of 35 keeps every byte of this text.
    compressed += std::string("\x07 garbage after the bad block header", 35);
    RawDeflateStream source(compressed);
    CodecFilter filter(&source.codec, nullptr);
    ASSERT_TRUE(source.stream.attachReader(filter));

    std::string out(20000, '\0');
    // The 20000-byte buffer receives exactly the good bytes; the read stops at the bad block
    // instead of failing as a whole.
    EXPECT_EQ(source.stream.channel().read(out.data(), std::uint32_t(out.size())), good.size());
    EXPECT_EQ(out.substr(0, good.size()), good);
    EXPECT_EQ(source.stream.channel().read(out.data(), 100), 0u);
    EXPECT_EQ(source.stream.channel().read(out.data(), 100), 0u);
}

TEST(CodecFilter, EndsTruncatedDataWithTheBytesSoFar) {
    const std::string data = sampleData(100000);
    const std::string compressed = zlibDeflate(data, -15);
    // Half of the compressed bytes: the reads return a non-empty prefix of the data and then 0.
    RawDeflateStream source(compressed.substr(0, compressed.size() / 2));
    CodecFilter filter(&source.codec, nullptr);
    ASSERT_TRUE(source.stream.attachReader(filter));

    const std::string got = readAll(source.stream, 4096);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), data.size());
    EXPECT_EQ(got, data.substr(0, got.size()));
    char byte;
    EXPECT_EQ(source.stream.channel().read(&byte, 1), 0u);
}

TEST(CodecFilter, DeliversEveryDecodableByteOfTruncatedDataWhateverTheReadSize) {
    // The decoder still holds output when the raw data runs out; the last read must drain it,
    // so small and large reads see the same bytes.
    const std::string data = sampleData(100000);
    const std::string compressed = zlibDeflate(data, -15);
    const std::string truncated = compressed.substr(0, compressed.size() * 2 / 3);
    std::string expected;
    for (const std::uint32_t piece : {1u, 333u, 65536u, 200000u}) {
        SCOPED_TRACE(piece);
        RawDeflateStream source(truncated);
        CodecFilter filter(&source.codec, nullptr);
        ASSERT_TRUE(source.stream.attachReader(filter));
        const std::string got = readAll(source.stream, piece);
        // The first pass, with 1-byte reads, fixes the expected result; every larger read size
        // must match its length.
        if (expected.empty())
            expected = got;
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_EQ(got, data.substr(0, got.size()));
    }
}

// Empty input must give 0 at once.
TEST(CodecFilter, ReadsNothingFromAnEmptySource) {
    RawDeflateStream source("");
    CodecFilter filter(&source.codec, nullptr);
    ASSERT_TRUE(source.stream.attachReader(filter));
    char buffer[16];
    EXPECT_EQ(source.stream.channel().read(buffer, sizeof buffer), 0u);
}

TEST(CodecFilter, StaysOutOfTheChainWhenTheCodecCannotBegin) {
    const std::string raw = "plain bytes";
    MemoryStream stream;
    ASSERT_TRUE(stream.openPointer(raw.data(), raw.size()));
    ZlibCodec codec;
    codec.setWindowBits(3); // not a window size zlib accepts
    CodecFilter filter(&codec, nullptr);
    // A failed attach leaves the filter without a host and the stream reading raw bytes.
    EXPECT_FALSE(stream.attachReader(filter));
    EXPECT_EQ(filter.host(), nullptr);
    CodecFilter withoutCodec(nullptr, nullptr);
    EXPECT_FALSE(stream.attachReader(withoutCodec));
    EXPECT_EQ(readAll(stream), raw);
}

TEST(CodecFilter, ReportsShortWritesOfTheNextStage) {
    // Incompressible data into a stream far too small for it.
    const std::string data = incompressibleData(100000, 99);
    MemoryStream target;
    ASSERT_TRUE(target.open(nullptr, 5000, 'c', 0));
    ZlibCodec codec;
    CodecFilter filter(&codec, nullptr);
    ASSERT_TRUE(target.attachWriter(filter));
    EXPECT_LT(target.channel().write(data.data(), std::uint32_t(data.size())), data.size());
    target.detach(filter);
    EXPECT_TRUE(codec.isIdle());
    // The target is full at its 5000-byte size when the write comes up short.
    EXPECT_EQ(target.tell(), 5000u);
}

TEST(CodecFilter, DetachSaysWhetherTheWholePassReachedTheStream) {
    // More than one work buffer, so the pass makes several raw writes; failing 0 means none fails,
    // 1 and 2 pick the first or second.
    const std::string data = incompressibleData(150000, 7); // more than one work buffer
    for (const std::uint32_t failing : {0u, 1u, 2u}) {
        StringStream target;
        ZlibCodec codec;
        codec.setWindowBits(-15);
        CodecFilter filter(&codec, nullptr);
        ASSERT_TRUE(target.attachWriter(filter));
        target.failRawWrite(failing);
        // A caller that does not look at what each write took.
        (void)target.channel().write(data.data(), std::uint32_t(data.size()));
        const bool whole = target.detach(filter);
        // detach returns true only when every raw write of the pass took its bytes.
        EXPECT_EQ(whole, failing == 0) << "write " << failing << " of " << target.rawWrites() << " failed";
        EXPECT_TRUE(codec.isIdle());
        if (whole) {
            // Inflated only when whole, since a failed write leaves a gap in the output.
            EXPECT_EQ(zlibInflate(target.bytes(), -15), data);
        }
    }
}

class CodecFilterOverBufferedChannels : public ::testing::Test {
  private:
    // 32 KiB read and write buffers for the pipe streams made in these tests.
    ScopedBufferedChannels channels_{32768, 32768};
};

// Memory streams always read directly; the pipe stream takes the channel the settings give.
TEST_F(CodecFilterOverBufferedChannels, InflateSmallReadsAndTruncatedData) {
    // One codec serves both blocks; the second filter must start it again after the first filter
    // is gone.
    const std::string data = sampleData(120000);
    const std::string compressed = zlibDeflate(data, -15);
    ZlibCodec codec;
    codec.setWindowBits(-15);
    {
        PipeStream source(compressed);
        ASSERT_NE(dynamic_cast<BufferedChannel*>(&source.channel()), nullptr);
        CodecFilter filter(&codec, nullptr);
        ASSERT_TRUE(source.attachReader(filter));
        EXPECT_EQ(readAll(source, 3), data);
        // All compressed bytes were taken from the pipe, read-ahead included.
        EXPECT_EQ(source.tell(), compressed.size());
    }
    {
        // The last 10 bytes are cut, so reads must end early with a correct prefix.
        PipeStream source(compressed.substr(0, compressed.size() - 10));
        CodecFilter filter(&codec, nullptr);
        ASSERT_TRUE(source.attachReader(filter));
        const std::string got = readAll(source, 5);
        EXPECT_LT(got.size(), data.size());
        EXPECT_EQ(got, data.substr(0, got.size()));
    }
}

// Detach must flush the codec and then the 32 KiB of output still waiting in the channel, or the
// output would come up short.
TEST_F(CodecFilterOverBufferedChannels, DeflateWritesPendingInTheChannelOnDetach) {
    const std::string data = sampleData(90000);
    PipeStream target("");
    ASSERT_NE(dynamic_cast<BufferedChannel*>(&target.channel()), nullptr);
    ZlibCodec codec;
    codec.setWindowBits(-15);
    Crc32 crc;
    CodecFilter filter(&codec, &crc);
    ASSERT_TRUE(target.attachWriter(filter));
    writeInOddPieces(target, data);
    target.detach(filter);
    EXPECT_EQ(crc.value(), zlibCrc(data));
    EXPECT_EQ(zlibInflate(target.output, -15), data);
}

TEST(CodecFilter, WorksOverANonSeekableStream) {
    const std::string data = sampleData(50000);
    // 15 means zlib-wrapped data; a pipe cannot seek, so the filter must work in one forward pass.
    PipeStream pipe(zlibDeflate(data, 15));
    ZlibCodec codec;
    CodecFilter reader(&codec, nullptr);
    ASSERT_TRUE(pipe.attachReader(reader));
    EXPECT_EQ(readAll(pipe, 999), data);

    // The same pipe takes a writer next; its output is collected apart from its input.
    ZlibCodec writeCodec;
    CodecFilter writer(&writeCodec, nullptr);
    ASSERT_TRUE(pipe.attachWriter(writer));
    writeInOddPieces(pipe, data);
    pipe.detach(writer);
    EXPECT_EQ(zlibInflate(pipe.output, 15), data);
}

} // namespace
