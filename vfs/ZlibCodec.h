#pragma once
// The codec over zlib's deflate and inflate: the zlib format (window bits 15, the default) or raw
// deflate without header and trailer (window bits -15), which ZIP entries use. Compression uses
// memory level 9; zlib's memory comes from the library's allocator.

#include "vfs/Codec.h"

#include <cstdint>

struct z_stream_s;

namespace vfs {

class ZlibCodec final : public Codec {
  public:
    // Asked after every chunk with the input bytes processed so far (and at the end of a pass);
    // false stops the operation. Nothing in the library sets one.
    using ProgressCallback = bool (*)(ZlibCodec& codec, std::uint32_t processed, std::uint32_t expectedTotal,
                                      bool compressing, void* userData);

    ZlibCodec() = default;
    ~ZlibCodec() override;

    // Takes effect at the next begin operation: 8..15 for the zlib format, -8..-15 for raw deflate.
    void setWindowBits(std::int8_t bits) { windowBits_ = bits; }
    [[nodiscard]] std::int8_t windowBits() const { return windowBits_; }
    void setProgressCallback(ProgressCallback callback, void* userData) {
        progressCallback_ = callback;
        progressUserData_ = userData;
    }
    // No pass is open: no begin yet, or the pass has ended.
    [[nodiscard]] bool isIdle() const { return stream_ == nullptr; }

    [[nodiscard]] std::uint32_t kind() const override { return 1; }
    [[nodiscard]] std::uint32_t capabilities() const override { return 7; }

    // Levels above 9 count as 9. A pass still open is dropped first.
    [[nodiscard]] bool beginCompress(Checksum* observer, std::uint32_t expectedTotal,
                                     std::int32_t level) override;
    CodecResult compressChunk(std::uint8_t*& output, std::uint32_t& outputSpace, const std::uint8_t*& input,
                              std::uint32_t& inputCount, bool flush) override;
    // Needs at least 6 bytes of space per call (kCodecNeedOutput without touching the stream).
    CodecResult endCompress(std::uint8_t*& output, std::uint32_t& outputSpace) override;
    [[nodiscard]] bool beginDecompress(Checksum* observer, std::uint32_t expectedTotal) override;
    CodecResult decompressChunk(std::uint8_t*& output, std::uint32_t& outputSpace, const std::uint8_t*& input,
                                std::uint32_t& inputCount) override;
    // Before the end of the compressed data was seen, tries once more without new input:
    // kCodecStreamError when the data stops short, kCodecCorrupt on bad data (both end the pass).
    CodecResult endDecompress(std::uint8_t*& output, std::uint32_t& outputSpace) override;
    [[nodiscard]] bool progress(std::uint32_t processed, std::uint32_t expectedTotal,
                                bool compressing) override;

  private:
    enum Mode : std::uint8_t { kDecompressing = 0, kCompressing = 1 };

    bool begin(Mode mode, Checksum* observer, std::uint32_t expectedTotal, std::int32_t level);
    // Ends deflate or inflate and frees the zlib stream; the codec is idle afterwards.
    void release();
    // Ends the pass without output: finishes the observer and releases.
    void abandon();
    // Ends a pass that reached its end: finishes the observer, asks progress(), releases.
    CodecResult finishPass();

    z_stream_s* stream_ = nullptr; // open pass, or null when idle
    Checksum* observer_ = nullptr;
    ProgressCallback progressCallback_ = nullptr;
    void* progressUserData_ = nullptr;
    std::uint32_t expectedTotal_ = 0; // bytes, passed to progress()
    Mode mode_ = kDecompressing;
    bool finished_ = false; // decompression reached the end of the compressed data
    std::int8_t windowBits_ = 15;
};

} // namespace vfs
