#include "vfs/BufferedChannel.h"

#include "vfs/Stream.h"

#include <algorithm>
#include <cstring>

namespace vfs {

ChannelSettings& channelSettings() {
    static ChannelSettings settings;
    return settings;
}

StreamChannel* makeBufferedChannel(std::uint32_t /*modeBits*/) { return new BufferedChannel(); }

BufferedChannel::BufferedChannel()
    : readBufferBytes_(channelSettings().readBufferBytes), writeBufferBytes_(channelSettings().writeBufferBytes) {}

BufferedChannel::~BufferedChannel() {
    platform::memFree(readBuffer_);
    platform::memFree(writeBuffer_);
}

std::uint32_t BufferedChannel::readMore(void* buffer, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Pending writes go first, so that the read starts where the user's writes ended.
    if (writeFill_ > 0)
        sync(false, true);

    // The window holds less than asked (the inline path serves the rest): take what it has.
    const std::uint32_t available = std::min(unread(), count);
    if (available > 0)
        std::memcpy(out, windowCursor_, available);
    emptyReadBuffer();
    const std::uint32_t rest = count - available;

    if (rest >= readBufferBytes_)
        return available + stream_->readDelegate().invoke(out + available, rest);
    if (!readBuffer_) {
        readBuffer_ = static_cast<std::uint8_t*>(platform::memAlloc(readBufferBytes_, platform::kTagRaw));
        if (!readBuffer_) // no memory for the buffer: read unbuffered
            return available + stream_->readDelegate().invoke(out + available, rest);
    }
    const std::uint32_t fetched = stream_->readDelegate().invoke(readBuffer_, readBufferBytes_);
    const std::uint32_t taken = std::min(rest, fetched);
    std::memcpy(out + available, readBuffer_, taken);
    windowCursor_ = readBuffer_ + taken;
    windowEnd_ = readBuffer_ + fetched;
    return available + taken;
}

std::uint32_t BufferedChannel::write(const void* buffer, std::uint32_t count) {
    // Read-ahead is dropped first, so that the write lands where the user's reads ended.
    if (unread() > 0)
        sync(true, false);

    if (count > writeBufferBytes_ - writeFill_)
        sync(false, true);
    if (count >= writeBufferBytes_)
        return stream_->writeDelegate().invoke(const_cast<void*>(buffer), count);
    if (!writeBuffer_) {
        writeBuffer_ = static_cast<std::uint8_t*>(platform::memAlloc(writeBufferBytes_, platform::kTagRaw));
        if (!writeBuffer_) // no memory for the buffer: write unbuffered
            return stream_->writeDelegate().invoke(const_cast<void*>(buffer), count);
    }
    std::memcpy(writeBuffer_ + writeFill_, buffer, count);
    writeFill_ += count;
    return count;
}

void BufferedChannel::sync(bool discardRead, bool flushWrite) {
    if (discardRead) {
        if (const std::uint32_t available = unread(); available > 0)
            stream_->seek(-std::int64_t(available), 'c');
        emptyReadBuffer();
    }
    if (flushWrite && writeFill_ > 0) {
        stream_->writeDelegate().invoke(writeBuffer_, writeFill_);
        writeFill_ = 0;
    }
}

bool BufferedChannel::eof() { return stream_->eof() && unread() == 0; }

std::uint64_t BufferedChannel::tell() { return stream_->tell() - unread() + writeFill_; }

bool BufferedChannel::stepBack(std::uint32_t count) {
    // Emptying the buffer puts the cursor at its start, and reads that bypass it leave it there:
    // what lies before the cursor was always delivered last, right before the current position.
    if (!readBuffer_ || std::uint32_t(windowCursor_ - readBuffer_) < count)
        return false;
    windowCursor_ -= count;
    return true;
}

} // namespace vfs
