#pragma once
// A channel that turns many small reads and writes into few large ones: reads fetch a whole read
// buffer at a time, writes collect in a write buffer. Transfers at least as large as a buffer
// bypass it.

#include "vfs/StreamChannel.h"

namespace vfs {

class BufferedChannel final : public StreamChannel {
  public:
    // Buffer sizes are taken from channelSettings() now; the buffers are allocated on first use.
    BufferedChannel();
    ~BufferedChannel() override;

    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    void sync(bool discardRead, bool flushWrite) override;
    [[nodiscard]] bool eof() override;
    [[nodiscard]] std::uint64_t tell() override;
    // Served from the read buffer: the bytes before the window's cursor are the latest consumed.
    [[nodiscard]] bool stepBack(std::uint32_t count) override;

    [[nodiscard]] std::uint32_t readBufferBytes() const { return readBufferBytes_; }
    [[nodiscard]] std::uint32_t writeBufferBytes() const { return writeBufferBytes_; }

  protected:
    std::uint32_t readMore(void* buffer, std::uint32_t count) override;

  private:
    // Read-ahead bytes not yet consumed (the window of the base class).
    [[nodiscard]] std::uint32_t unread() const { return std::uint32_t(windowEnd_ - windowCursor_); }
    void emptyReadBuffer() { windowCursor_ = windowEnd_ = readBuffer_; }

    std::uint8_t* readBuffer_ = nullptr;
    std::uint8_t* writeBuffer_ = nullptr;
    std::uint32_t readBufferBytes_;
    std::uint32_t writeBufferBytes_;
    std::uint32_t writeFill_ = 0; // pending bytes of the write buffer
};

// The channel factory of the application's set-up: a BufferedChannel with the sizes in force.
StreamChannel* makeBufferedChannel(std::uint32_t modeBits);

} // namespace vfs
