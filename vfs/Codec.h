#pragma once
// The compressor interface behind a CodecFilter. Chunk operations take references to the caller's
// output pointer, output space, input pointer and input count and advance them, as zlib does; a
// begin operation starts one pass in one direction and an end operation finishes it.

#include "platform/memory.h"
#include "vfs/Checksum.h"

#include <cstdint>

namespace vfs {

enum CodecResult : std::uint32_t {
    kCodecProgress = 0,    // progress made, call again
    kCodecStopped = 1,     // the progress callback asked to stop, or an end without output buffer
    kCodecFinished = 2,    // the end of the data
    kCodecNeedOutput = 3,  // more output space needed (call the end operation again)
    kCodecStreamError = 4, // stream or buffer error; also a chunk or end on a codec not begun
    kCodecCorrupt = 5,     // corrupt compressed data
    kCodecUnsupported = 6, // operation not supported
    kCodecBeginFailed = 7, // the begin operation failed
};

class Codec : public platform::HeapObject {
  public:
    Codec() = default;
    virtual ~Codec() = default;
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    // Identify the implementation (the zlib codec: kind 1, capabilities 7); the base answers 0.
    [[nodiscard]] virtual std::uint32_t kind() const { return 0; }
    [[nodiscard]] virtual std::uint32_t capabilities() const { return 0; }

    // Compresses a whole buffer in pieces of chunkSize input bytes (0: all at once). outputSize
    // holds the space available and receives the bytes produced. kCodecNeedOutput when the
    // output is too small; the codec is idle again afterwards whatever the result.
    [[nodiscard]] virtual CodecResult compressBuffer(void* output, std::uint32_t& outputSize,
                                                     const void* input, std::uint32_t inputSize,
                                                     Checksum* observer, std::int32_t level,
                                                     std::uint32_t chunkSize);
    // The same for decompression; the input may hold bytes after the end of the compressed data.
    [[nodiscard]] virtual CodecResult decompressBuffer(void* output, std::uint32_t& outputSize,
                                                       const void* input, std::uint32_t inputSize,
                                                       Checksum* observer, std::uint32_t chunkSize);

    // Starts compressing; the observer (may be null) is reset and sees every input byte.
    // expectedTotal (bytes) is only passed on to progress().
    [[nodiscard]] virtual bool beginCompress(Checksum* observer, std::uint32_t expectedTotal,
                                             std::int32_t level);
    // Compresses what fits; flush pushes out everything consumed so far.
    virtual CodecResult compressChunk(std::uint8_t*& output, std::uint32_t& outputSpace,
                                      const std::uint8_t*& input, std::uint32_t& inputCount, bool flush);
    // Writes the rest of the compressed data and returns to idle: kCodecFinished, or
    // kCodecNeedOutput (call again with fresh space). A null output abandons the pass
    // (kCodecStopped).
    virtual CodecResult endCompress(std::uint8_t*& output, std::uint32_t& outputSpace);

    // Starts decompressing; the observer (may be null) is reset and sees every output byte.
    [[nodiscard]] virtual bool beginDecompress(Checksum* observer, std::uint32_t expectedTotal);
    // Decompresses what fits: kCodecFinished at the end of the compressed data, kCodecCorrupt on
    // bad data, kCodecProgress otherwise.
    virtual CodecResult decompressChunk(std::uint8_t*& output, std::uint32_t& outputSpace,
                                        const std::uint8_t*& input, std::uint32_t& inputCount);
    // Delivers output still held back and returns to idle. A null output abandons the pass.
    virtual CodecResult endDecompress(std::uint8_t*& output, std::uint32_t& outputSpace);

    // Asked after every chunk with the input bytes processed so far; false stops the operation.
    [[nodiscard]] virtual bool progress(std::uint32_t processed, std::uint32_t expectedTotal,
                                        bool compressing);
};

} // namespace vfs
