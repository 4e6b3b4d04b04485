#pragma once
// A read-only stream over a byte range of another stream (its source), which it owns. Positions
// are relative to the range's start; reads stop at the range's end.

#include "vfs/Stream.h"

#include <cstdint>

namespace vfs {

class SectionStream : public Stream {
  public:
    // Closed; the channel comes from the channel factory (mode flags 0).
    SectionStream();
    ~SectionStream() override;

    // Closes, then takes `source` (owned from now on, even on failure) and serves its `length`
    // bytes from `start` on, positioned at the range's start. False for a null source or when the
    // source cannot be moved to `start`; the stream is then closed.
    bool open(Stream* source, std::uint64_t start, std::uint64_t length);

    [[nodiscard]] std::uint32_t kind() const override;
    // Sections are not cloned: null.
    [[nodiscard]] Stream* clone(std::uint32_t) override { return nullptr; }
    [[nodiscard]] bool isOpen() const override { return source_ != nullptr; }
    // At the range's end, or the source delivered less than asked (it ended before the range).
    [[nodiscard]] bool eof() const override { return position_ >= length_ || sourceEnded_; }
    // Destroys the source.
    void close() override;
    [[nodiscard]] std::uint64_t size() override { return length_; }
    std::uint32_t rawRead(void* buffer, std::uint32_t count) override;
    std::uint32_t rawWrite(const void*, std::uint32_t) override { return 0; }
    // A target before the range's start becomes 0; one past its end is kept (reads then deliver
    // nothing). The source follows; false when it cannot (or is not seekable).
    bool seek(std::int64_t offset, char whence) override;
    [[nodiscard]] std::uint64_t tell() const override { return position_; }
    bool truncate() override { return false; }

    [[nodiscard]] Stream* source() const { return source_; }
    [[nodiscard]] std::uint64_t start() const { return start_; }

  protected:
    // The position `offset` from `whence` would give, before the source moves; false for an
    // unknown whence.
    [[nodiscard]] bool targetOf(std::int64_t offset, char whence, std::uint64_t& target) const;
    // Moves the source to start + position; false when it cannot.
    bool moveSource();

    Stream* source_ = nullptr;
    std::uint64_t position_ = 0; // bytes from the range's start
    std::uint64_t start_ = 0;    // offset of the range in the source
    std::uint64_t length_ = 0;   // bytes in the range
    bool sourceEnded_ = false;   // the last read of the source came short
};

} // namespace vfs
