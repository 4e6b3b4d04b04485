#pragma once
// A filter that compresses or decompresses whatever passes through it. Attached to a stream's
// reader chain it inflates the raw data on its way to the user; attached to the writer chain it
// deflates the user's data (always at level 9) on its way to the raw stream. One attachment is
// one pass over the data: attaching begins the codec, detaching ends it and, for a writer,
// flushes the rest of the compressed data down the chain.

#include "vfs/Checksum.h"
#include "vfs/Codec.h"
#include "vfs/StreamFilter.h"

#include <cstdint>

namespace vfs {

class CodecFilter final : public StreamFilter {
  public:
    // Neither the codec nor the observer (which sees the uncompressed bytes; may be null) is
    // owned; both must outlive the attachment.
    CodecFilter(Codec* codec, Checksum* observer);
    // Detaches first, so that a writer's pending compressed bytes still reach the stream.
    ~CodecFilter() override;

    // Allocate the work buffer and begin the codec; false leaves the filter out of the chain.
    bool onAttachReader() override;
    bool onAttachWriter() override;
    // Abandon the decompression pass.
    bool onDetachReader() override;
    // Finish the compression pass, writing the rest through the chain; false on a short write,
    // now or earlier in the pass.
    bool onDetachWriter() override;
    // Bytes inflated into `buffer`; 0 once the compressed data has ended or proved corrupt.
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    // Bytes consumed; compressed bytes collect in the work buffer until it is full.
    std::uint32_t write(const void* buffer, std::uint32_t count) override;

    [[nodiscard]] Codec* codec() const { return codec_; }
    [[nodiscard]] Checksum* observer() const { return observer_; }

  private:
    static constexpr std::uint32_t kWorkBufferBytes = 65536;

    bool allocateWorkBuffer();
    void freeWorkBuffer();
    // Writes the filled part of the work buffer down the chain; false on a short write, which
    // keeps the bytes not written at the front of the buffer.
    bool drainWorkBuffer();

    Codec* codec_;
    Checksum* observer_;
    std::uint8_t* work_ = nullptr; // present while attached
    std::uint32_t workSize_ = kWorkBufferBytes;
    std::uint32_t workPosition_ = 0; // bytes of the work buffer consumed (reading)
    std::uint32_t workFill_ = 0;     // bytes of the work buffer filled
    bool inputEnded_ = false;        // reading: the compressed data ended or failed
    bool writeFailed_ = false;       // writing: a write down the chain fell short in this pass
};

} // namespace vfs
