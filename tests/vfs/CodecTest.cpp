/*
 * Exercises ZlibCodec and the Codec base through two routes: the whole-buffer calls compressBuffer
 * and decompressBuffer, and the step-by-step pass of begin, chunk calls and end. Results are
 * checked against zlib's own deflate, inflate, uncompress and crc32. A pass opens with
 * beginCompress or beginDecompress and feeds data with compressChunk or decompressChunk, which
 * advance the output and input pointers and shrink the counts they are given. It closes with
 * endCompress or endDecompress, and isIdle tells whether a pass is still open. The tests also
 * cover error results, the progress callback, the optional checksum observer, and that the codec's
 * memory comes from and returns to the platform allocator.
 */
#include "codecTestData.h"
#include "platform/memory.h"
#include "vfs/Crc32.h"
#include "vfs/ZlibCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace vfs;
using namespace vfs::testing;

namespace {

// Gives a string's characters as the unsigned bytes that the codec and zlib interfaces take; this
// overload lets callers write through them.
std::uint8_t* bytes(std::string& s) {
    return reinterpret_cast<std::uint8_t*>(s.data());
}
const std::uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Compresses with the codec's whole-buffer operation; empty on any result but finished.
std::string compressWith(ZlibCodec& codec, const std::string& data, std::uint32_t chunkSize,
                         Checksum* observer = nullptr) {
    // Room for the input plus a tenth plus 64 bytes, so even poorly compressing data should fit;
    // for 200000 bytes that is 220064.
    std::string out(data.size() + data.size() / 10 + 64, '\0');
    // size goes in as the output capacity and comes back as the count of bytes written, which the
    // resize below keeps.
    std::uint32_t size = std::uint32_t(out.size());
    const CodecResult result = codec.compressBuffer(out.data(), size, data.data(), std::uint32_t(data.size()),
                                                    observer, 9, chunkSize);
    EXPECT_EQ(result, kCodecFinished);
    out.resize(result == kCodecFinished ? size : 0);
    return out;
}

TEST(ZlibCodec, IdentifiesItselfAndDefaultsToTheZlibFormat) {
    ZlibCodec codec;
    EXPECT_EQ(codec.kind(), 1u);
    EXPECT_EQ(codec.capabilities(), 7u);
    EXPECT_EQ(codec.windowBits(), 15);
    EXPECT_TRUE(codec.isIdle());
}

TEST(ZlibCodec, RoundTripsWholeBuffersInBothFormatsAndChunkSizes) {
    const std::string data = sampleData(200000);
    // In zlib's windowBits convention, 15 selects the zlib-wrapped format and -15 selects raw
    // deflate with no header or trailer.
    for (const int windowBits : {15, -15}) {
        for (const std::uint32_t chunkSize : {0u, 1u, 777u, 65536u}) {
            // That leaves seven of the eight combinations, with chunk size 1 tried only on raw
            // deflate.
            if (chunkSize == 1u && windowBits == 15) // one format is enough for the slow case
                continue;
            SCOPED_TRACE("window bits " + std::to_string(windowBits) + ", chunk " +
                         std::to_string(chunkSize));
            ZlibCodec codec;
            codec.setWindowBits(std::int8_t(windowBits));
            Crc32 compressCrc;
            // compressCrc observes the uncompressed input, so its value must equal zlib's crc32 of
            // the data.
            const std::string compressed = compressWith(codec, data, chunkSize, &compressCrc);
            ASSERT_FALSE(compressed.empty());
            // The sample data compresses well, so the result must come in under half the input
            // size.
            EXPECT_LT(compressed.size(), data.size() / 2);
            EXPECT_TRUE(codec.isIdle());
            EXPECT_EQ(compressCrc.value(), zlibCrc(data));
            // An independent inflater agrees.
            EXPECT_EQ(zlibInflate(compressed, windowBits), data);
            // Only the wrapped format can go through zlib's uncompress, which expects a zlib
            // header and trailer.
            if (windowBits == 15) {
                std::string check(data.size(), '\0');
                uLongf checkSize = uLongf(check.size());
                ASSERT_EQ(uncompress(bytes(check), &checkSize, bytes(compressed), uLong(compressed.size())),
                          Z_OK);
                EXPECT_EQ(checkSize, data.size());
                EXPECT_EQ(check, data);
            }

            // Back again, into an output of exactly the data's size.
            std::string restored(data.size(), '\0');
            // An output of exactly the data's size shows that finishing needs no spare room beyond
            // the decompressed bytes.
            std::uint32_t size = std::uint32_t(restored.size());
            Crc32 decompressCrc;
            EXPECT_EQ(codec.decompressBuffer(restored.data(), size, compressed.data(),
                                             std::uint32_t(compressed.size()), &decompressCrc, chunkSize),
                      kCodecFinished);
            EXPECT_EQ(size, data.size());
            EXPECT_EQ(restored, data);
            // The decompression observer sees the restored bytes, so it must agree with the
            // compression observer.
            EXPECT_EQ(decompressCrc.value(), zlibCrc(data));
            EXPECT_TRUE(codec.isIdle());
        }
    }
}

// Raw deflate data followed by unrelated bytes: decompression must stop at the stream's end,
// report finished, and shrink size to the bytes produced.
TEST(ZlibCodec, DecompressesWhatZlibCompressedAndIgnoresTrailingBytes) {
    const std::string data = sampleData(50000);
    std::string compressed = zlibDeflate(data, -15);
    compressed += "trailing bytes of the next archive record";
    ZlibCodec codec;
    codec.setWindowBits(-15);
    // 100 spare bytes make size report the true output length rather than the capacity.
    std::string restored(data.size() + 100, '\0');
    std::uint32_t size = std::uint32_t(restored.size());
    EXPECT_EQ(codec.decompressBuffer(restored.data(), size, compressed.data(),
                                     std::uint32_t(compressed.size()), nullptr, 4096),
              kCodecFinished);
    restored.resize(size);
    EXPECT_EQ(restored, data);
}

// 100 bytes cannot hold 20000 bytes of compressed sample data, so compressBuffer returns
// kCodecNeedOutput and still closes its pass.
TEST(ZlibCodec, ReportsAnOutputTooSmallAndReturnsToIdle) {
    const std::string data = sampleData(20000);
    ZlibCodec codec;
    std::string out(100, '\0');
    std::uint32_t size = std::uint32_t(out.size());
    EXPECT_EQ(
        codec.compressBuffer(out.data(), size, data.data(), std::uint32_t(data.size()), nullptr, 9, 512),
        kCodecNeedOutput);
    EXPECT_TRUE(codec.isIdle());

    const std::string compressed = compressWith(codec, data, 0);
    // An output one byte short of the data runs out of room before the stream ends.
    std::string restored(data.size() - 1, '\0');
    size = std::uint32_t(restored.size());
    EXPECT_EQ(codec.decompressBuffer(restored.data(), size, compressed.data(),
                                     std::uint32_t(compressed.size()), nullptr, 300),
              kCodecNeedOutput);
    // On need-output, size comes back equal to the capacity given, here 19999.
    EXPECT_EQ(size, restored.size());
    EXPECT_TRUE(codec.isIdle());
}

TEST(ZlibCodec, ReportsCorruptAndTruncatedDataWhenDecompressingABuffer) {
    const std::string data = sampleData(20000);
    const std::string compressed = zlibDeflate(data, 15);
    std::string restored(data.size(), '\0');
    ZlibCodec codec;

    std::string badHeader = compressed;
    badHeader[0] = '\x00'; // not a valid zlib header
    std::uint32_t size = std::uint32_t(restored.size());
    EXPECT_EQ(codec.decompressBuffer(restored.data(), size, badHeader.data(), std::uint32_t(badHeader.size()),
                                     nullptr, 0),
              kCodecCorrupt);
    EXPECT_TRUE(codec.isIdle());

    size = std::uint32_t(restored.size());
    // Only the first half of a valid stream is given, so the input ends before the stream does.
    // decompressBuffer reports this as kCodecStreamError, while size counts the bytes it did
    // write, all matching the start of the data.
    EXPECT_EQ(codec.decompressBuffer(restored.data(), size, compressed.data(),
                                     std::uint32_t(compressed.size() / 2), nullptr, 1000),
              kCodecStreamError);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(restored.substr(0, size), data.substr(0, size));
    EXPECT_TRUE(codec.isIdle());
}

// Once all input is taken, finishing needs at least six bytes. With five, endCompress returns
// need-output and leaves the pointer, the count and the open pass untouched, so a retry with more
// room completes.
TEST(ZlibCodec, EndCompressNeedsSixBytesOfSpaceAndLeavesTheStreamAloneWithLess) {
    const std::string data = sampleData(3000);
    ZlibCodec codec;
    ASSERT_TRUE(codec.beginCompress(nullptr, 0, 9));
    std::string out(8192, '\0');
    std::uint8_t* output = bytes(out);
    std::uint32_t space = std::uint32_t(out.size());
    const std::uint8_t* input = bytes(data);
    std::uint32_t left = std::uint32_t(data.size());
    // With false as the last argument no flush is requested; left reaching 0 shows that all input
    // was taken.
    EXPECT_EQ(codec.compressChunk(output, space, input, left, false), kCodecProgress);
    EXPECT_EQ(left, 0u);

    std::uint8_t* before = output;
    std::uint32_t fiveBytes = 5;
    EXPECT_EQ(codec.endCompress(output, fiveBytes), kCodecNeedOutput);
    EXPECT_EQ(output, before);
    EXPECT_EQ(fiveBytes, 5u);
    EXPECT_FALSE(codec.isIdle());

    EXPECT_EQ(codec.endCompress(output, space), kCodecFinished);
    EXPECT_TRUE(codec.isIdle());
    // output was moved past each byte written, so its distance from the buffer start is the
    // stream's length.
    out.resize(std::size_t(output - bytes(out)));
    EXPECT_EQ(zlibInflate(out, 15), data);
}

// Finishing with 100 bytes per call: endCompress keeps returning need-output while output is
// pending, and the test expects more than one call. The 1000-call cap bounds the loop if finished
// never arrives.
TEST(ZlibCodec, EndCompressAsksForMoreSpaceUntilEverythingIsOut) {
    // Incompressible data leaves much to write when finishing.
    const std::string data = incompressibleData(20000, 7);
    ZlibCodec codec;
    codec.setWindowBits(-15);
    ASSERT_TRUE(codec.beginCompress(nullptr, 0, 9));
    std::string compressed;
    std::uint8_t piece[4096];
    const std::uint8_t* input = bytes(data);
    std::uint32_t left = std::uint32_t(data.size());
    // Each call writes at most 4096 bytes into piece, and what it wrote is appended before the
    // next call reuses the buffer.
    while (left > 0) {
        std::uint8_t* output = piece;
        std::uint32_t space = sizeof piece;
        ASSERT_EQ(codec.compressChunk(output, space, input, left, false), kCodecProgress);
        compressed.append(reinterpret_cast<char*>(piece), std::size_t(output - piece));
    }
    int calls = 0;
    CodecResult result;
    do {
        std::uint8_t* output = piece;
        std::uint32_t space = 100;
        result = codec.endCompress(output, space);
        compressed.append(reinterpret_cast<char*>(piece), std::size_t(output - piece));
        ++calls;
    } while (result == kCodecNeedOutput && calls < 1000);
    EXPECT_EQ(result, kCodecFinished);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(zlibInflate(compressed, -15), data);
}

// With true as the flush flag, compressChunk ends its output so that a separate inflater can
// decode everything given so far, even with no final block written.
TEST(ZlibCodec, SyncFlushMakesEverythingConsumedDecodable) {
    const std::string data = sampleData(10000);
    ZlibCodec codec;
    codec.setWindowBits(-15);
    ASSERT_TRUE(codec.beginCompress(nullptr, 0, 9));
    std::string out(20000, '\0');
    std::uint8_t* output = bytes(out);
    std::uint32_t space = std::uint32_t(out.size());
    const std::uint8_t* input = bytes(data);
    std::uint32_t left = std::uint32_t(data.size());
    ASSERT_EQ(codec.compressChunk(output, space, input, left, true), kCodecProgress);
    out.resize(std::size_t(output - bytes(out)));

    // Inflate what came so far with zlib: all of the data, though the stream has not ended.
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string restored(data.size() + 10, '\0');
    z.next_in = bytes(out);
    z.avail_in = uInt(out.size());
    z.next_out = bytes(restored);
    z.avail_out = uInt(restored.size());
    // inflate returns Z_OK rather than Z_STREAM_END because the stream has no end yet, yet
    // total_out already equals the 10000 input bytes.
    EXPECT_EQ(inflate(&z, Z_SYNC_FLUSH), Z_OK);
    EXPECT_EQ(z.total_out, data.size());
    inflateEnd(&z);
}

// On an idle codec, chunk calls report stream error and end calls report stopped, moving no
// pointer and changing no count.
TEST(ZlibCodec, IdleOrMismatchedOperationsFailWithoutHarm) {
    ZlibCodec codec;
    std::uint8_t buffer[64];
    std::uint8_t* output = buffer;
    std::uint32_t space = sizeof buffer;
    const std::uint8_t* input = buffer;
    std::uint32_t count = 10;
    EXPECT_EQ(codec.compressChunk(output, space, input, count, false), kCodecStreamError);
    EXPECT_EQ(codec.decompressChunk(output, space, input, count), kCodecStreamError);
    EXPECT_EQ(codec.endCompress(output, space), kCodecStopped);
    EXPECT_EQ(codec.endDecompress(output, space), kCodecStopped);
    EXPECT_EQ(output, buffer);
    EXPECT_EQ(count, 10u);

    // While decompressing, compression calls fail the same way and leave the decompression pass
    // open.
    ASSERT_TRUE(codec.beginDecompress(nullptr, 0));
    EXPECT_EQ(codec.compressChunk(output, space, input, count, false), kCodecStreamError);
    EXPECT_EQ(codec.endCompress(output, space), kCodecStopped);
    EXPECT_FALSE(codec.isIdle()); // the decompression pass is still open
    std::uint8_t* none = nullptr;
    // Ending with a null output pointer gives stopped yet still closes the pass.
    EXPECT_EQ(codec.endDecompress(none, space), kCodecStopped);
    EXPECT_TRUE(codec.isIdle());
}

// Beginning decompression while a compression pass is open replaces that pass, and the new pass
// then reads a zlib stream to its end.
TEST(ZlibCodec, BeginningAgainDropsTheOpenPass) {
    const std::string data = sampleData(5000);
    const std::string compressed = zlibDeflate(data, 15);
    ZlibCodec codec;
    ASSERT_TRUE(codec.beginCompress(nullptr, 0, 9));
    ASSERT_TRUE(codec.beginDecompress(nullptr, 0));
    std::string restored(data.size(), '\0');
    std::uint8_t* output = bytes(restored);
    std::uint32_t space = std::uint32_t(restored.size());
    const std::uint8_t* input = bytes(compressed);
    std::uint32_t left = std::uint32_t(compressed.size());
    EXPECT_EQ(codec.decompressChunk(output, space, input, left), kCodecFinished);
    EXPECT_EQ(restored, data);
    // After the end further chunks finish at once.
    EXPECT_EQ(codec.decompressChunk(output, space, input, left), kCodecFinished);
    EXPECT_EQ(codec.endDecompress(output, space), kCodecFinished);
    EXPECT_TRUE(codec.isIdle());
}

// Window bits of 3 lie outside zlib's accepted range, so both begins fail, the codec stays idle,
// and compressBuffer reports kCodecBeginFailed.
TEST(ZlibCodec, FailsToBeginWithAnInvalidWindowSizeAndClampsTheLevel) {
    ZlibCodec codec;
    codec.setWindowBits(3);
    EXPECT_FALSE(codec.beginCompress(nullptr, 0, 9));
    EXPECT_FALSE(codec.beginDecompress(nullptr, 0));
    EXPECT_TRUE(codec.isIdle());
    std::uint32_t size = 10;
    char out[10];
    EXPECT_EQ(codec.compressBuffer(out, size, "abc", 3, nullptr, 9, 0), kCodecBeginFailed);

    codec.setWindowBits(15);
    // Level 42 is above zlib's highest level of 9, yet beginCompress still succeeds.
    EXPECT_TRUE(codec.beginCompress(nullptr, 0, 42));
}

// Counts live allocator blocks: an open pass holds some, ending it returns them, and the
// destructor frees a decompression pass left open.
TEST(ZlibCodec, TakesItsMemoryFromTheAllocatorAndReturnsIt) {
    const std::uint32_t before = platform::memStatistics().liveBlocks;
    {
        ZlibCodec codec;
        ASSERT_TRUE(codec.beginCompress(nullptr, 0, 9));
        EXPECT_GT(platform::memStatistics().liveBlocks, before);
        std::uint8_t* none = nullptr;
        std::uint32_t space = 0;
        // endCompress with no output room reports stopped but still gives the pass's memory back.
        EXPECT_EQ(codec.endCompress(none, space), kCodecStopped);
        EXPECT_EQ(platform::memStatistics().liveBlocks, before);

        ASSERT_TRUE(codec.beginDecompress(nullptr, 0));
    } // the destructor ends the open pass
    EXPECT_EQ(platform::memStatistics().liveBlocks, before);
}

// Records the last progress report; stopAfter picks the call on which logProgress returns false,
// which the codec takes as a request to stop.
struct ProgressLog {
    int calls = 0;
    std::uint32_t lastProcessed = 0;
    std::uint32_t lastExpected = 0;
    bool compressing = false;
    int stopAfter = 1000000;
};

bool logProgress(ZlibCodec&, std::uint32_t processed, std::uint32_t expectedTotal, bool compressing,
                 void* userData) {
    auto& log = *static_cast<ProgressLog*>(userData);
    ++log.calls;
    log.lastProcessed = processed;
    log.lastExpected = expectedTotal;
    log.compressing = compressing;
    // Returns true until calls reaches stopAfter, so with stopAfter 3 the third call returns
    // false.
    return log.calls < log.stopAfter;
}

TEST(ZlibCodec, AsksTheProgressCallbackAndStopsWhenItSaysSo) {
    const std::string data = sampleData(10000);
    ZlibCodec codec;
    ProgressLog log;
    codec.setProgressCallback(logProgress, &log);
    const std::string compressed = compressWith(codec, data, 1000);
    EXPECT_EQ(log.calls, 11); // ten chunks and the end
    EXPECT_EQ(log.lastProcessed, data.size());
    EXPECT_EQ(log.lastExpected, data.size());
    EXPECT_TRUE(log.compressing);

    log = ProgressLog{};
    log.stopAfter = 3;
    std::string out(data.size(), '\0');
    std::uint32_t size = std::uint32_t(out.size());
    // The callback refuses on its third call, so decompressBuffer returns kCodecStopped and closes
    // its pass.
    EXPECT_EQ(codec.decompressBuffer(out.data(), size, compressed.data(), std::uint32_t(compressed.size()),
                                     nullptr, 100),
              kCodecStopped);
    EXPECT_EQ(log.calls, 3);
    EXPECT_FALSE(log.compressing);
    EXPECT_TRUE(codec.isIdle());
}

// A codec that supports nothing but the base defaults.
class NullCodec final : public Codec {};

// A Codec with no overrides: begin succeeds, and the buffer calls report unsupported rather than
// retrying, with size coming back 0. The end calls report finished, and progress with no callback
// set lets the work go on.
TEST(Codec, BaseDefaultsReportUnsupportedChunksWithoutLooping) {
    NullCodec codec;
    EXPECT_EQ(codec.kind(), 0u);
    EXPECT_TRUE(codec.beginCompress(nullptr, 0, 9));
    char out[16];
    std::uint32_t size = sizeof out;
    EXPECT_EQ(codec.compressBuffer(out, size, "abc", 3, nullptr, 9, 1), kCodecUnsupported);
    EXPECT_EQ(size, 0u);
    size = sizeof out;
    EXPECT_EQ(codec.decompressBuffer(out, size, "abc", 3, nullptr, 1), kCodecUnsupported);
    std::uint8_t* output = nullptr;
    std::uint32_t space = 0;
    EXPECT_EQ(codec.endCompress(output, space), kCodecFinished);
    EXPECT_EQ(codec.endDecompress(output, space), kCodecFinished);
    EXPECT_TRUE(codec.progress(1, 2, true));
}

} // namespace
