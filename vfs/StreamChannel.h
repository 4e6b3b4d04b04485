#pragma once
// The I/O object through which every read and write of a stream passes, and the library-wide
// settings that decide which kind of channel a new stream gets.

#include "platform/memory.h"

#include <cstdint>
#include <cstring>

namespace vfs {

class Stream;

class StreamChannel : public platform::HeapObject {
  public:
    virtual ~StreamChannel() = default;
    // Bytes delivered; fewer than asked means end of data or an error. Reads that the channel's
    // read-ahead window holds are served inline, without a call: the configuration loader reads
    // fields of 1 to 4 bytes at a time.
    std::uint32_t read(void* buffer, std::uint32_t count) {
        if (count <= std::uint32_t(windowEnd_ - windowCursor_)) {
            const std::uint8_t* cursor = windowCursor_;
            // Fixed sizes compile to single moves.
            if (count == 1)
                *static_cast<std::uint8_t*>(buffer) = *cursor;
            else if (count == 4)
                std::memcpy(buffer, cursor, 4);
            else if (count == 2)
                std::memcpy(buffer, cursor, 2);
            else
                std::memcpy(buffer, cursor, count);
            windowCursor_ = cursor + count;
            return count;
        }
        return readMore(buffer, count);
    }
    // Bytes accepted.
    virtual std::uint32_t write(const void* buffer, std::uint32_t count) = 0;
    // discardRead: drop read-ahead, moving the stream back to what the user has consumed.
    // flushWrite: push pending written bytes to the stream.
    virtual void sync(bool discardRead, bool flushWrite) = 0;
    [[nodiscard]] virtual bool eof() = 0;
    // Position as the user sees it, in bytes.
    [[nodiscard]] virtual std::uint64_t tell() = 0;
    // Moves the user's position back over `count` bytes just read, when the channel still holds
    // them, without moving the stream; false (nothing done) otherwise. For streams where a seek
    // back is dear: an inflated entry starts over from its first byte.
    [[nodiscard]] virtual bool stepBack(std::uint32_t /*count*/) { return false; }

    // Binds the channel to the stream it serves; called once, before any transfer.
    void bindStream(Stream& stream) { stream_ = &stream; }

  protected:
    // The read operation proper, for reads the window cannot serve whole.
    virtual std::uint32_t readMore(void* buffer, std::uint32_t count) = 0;

    Stream* stream_ = nullptr;
    // Read-ahead not yet consumed: [windowCursor_, windowEnd_). Empty in channels without one.
    const std::uint8_t* windowCursor_ = nullptr;
    const std::uint8_t* windowEnd_ = nullptr;
};

// Makes a channel for a stream whose mode flags, shifted right by 2, are given; null on failure.
using ChannelFactory = StreamChannel* (*)(std::uint32_t modeBits);

// Process-wide channel settings of the library: written once at start-up, before any stream
// exists, and only read afterwards.
struct ChannelSettings {
    ChannelFactory factory = nullptr; // none: every stream gets a DirectChannel
    std::uint32_t readBufferBytes = 4096;
    std::uint32_t writeBufferBytes = 4096;
};
ChannelSettings& channelSettings();

} // namespace vfs
