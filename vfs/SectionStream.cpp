/*
 * Serves a window [start, start+length) of a source stream it owns. open moves the source to
 * start. rawRead clips each request to what is left of the window. seek computes a window-relative
 * target and moves the source to start + position.
 */
#include "vfs/SectionStream.h"

#include <cstdint>

namespace vfs {

SectionStream::SectionStream() : Stream(0) {
    stateFlags_ = kStateSeekable;
}

SectionStream::~SectionStream() {
    prepareReopen();
}

bool SectionStream::open(Stream* source, std::uint64_t start, std::uint64_t length) {
    prepareReopen();
    if (!source)
        return false;
    source_ = source;
    start_ = start;
    length_ = length;
    position_ = 0;
    sourceEnded_ = false;
    // A source that cannot seek serves only when it is at the start already.
    const bool placed = source->channel().tell() == start ||
                        (start <= std::uint64_t(INT64_MAX) && source->seekTo(std::int64_t(start), 's'));
    if (!placed) {
        // prepareReopen runs close, which deletes the source, so a failed open disposes of it too.
        prepareReopen();
        return false;
    }
    return true;
}

std::uint32_t SectionStream::kind() const {
    return source_ ? source_->kind() : kKindMemory;
}

void SectionStream::close() {
    delete source_; // a stream closes itself on destruction
    source_ = nullptr;
    position_ = start_ = length_ = 0;
    sourceEnded_ = false;
}

std::uint32_t SectionStream::rawRead(void* buffer, std::uint32_t count) {
    if (!source_ || position_ >= length_ || count == 0)
        return 0;
    // Example: length 100, position 90 and count 64 read only 10 bytes.
    if (std::uint64_t(count) > length_ - position_)
        count = std::uint32_t(length_ - position_);
    const std::uint32_t got = source_->channel().read(buffer, count);
    position_ += got;
    // A short read means the source ended inside the window, and eof reports it until a seek
    // clears it.
    sourceEnded_ = got < count;
    reportTransfer(got);
    return got;
}

bool SectionStream::targetOf(std::int64_t offset, char whence, std::uint64_t& target) const {
    std::uint64_t base;
    switch (whence) {
    case 's':
        base = 0;
        break;
    case 'c':
        base = position_;
        break;
    case 'e':
        base = length_;
        break;
    default:
        return false;
    }
    // Example: base 10 and offset -15 give back 15, clamped to 0; offset -3 gives 7.
    if (offset < 0) {
        const std::uint64_t back = std::uint64_t(-(offset + 1)) + 1; // no overflow for INT64_MIN
        target = back >= base ? 0 : base - back;
    } else {
        const std::uint64_t ahead = std::uint64_t(offset);
        // Forward targets stop at UINT64_MAX instead of wrapping.
        target = ahead > UINT64_MAX - base ? UINT64_MAX : base + ahead;
    }
    return true;
}

bool SectionStream::moveSource() {
    if (!source_ || !source_->isSeekable())
        return false;
    // A start + position sum above INT64_MAX cannot be passed as seekTo's signed offset.
    if (position_ > std::uint64_t(INT64_MAX) - start_)
        return false;
    // seekTo skips the move when the source is there already.
    return source_->seekTo(std::int64_t(start_ + position_), 's');
}

bool SectionStream::seek(std::int64_t offset, char whence) {
    std::uint64_t target;
    if (!source_ || !targetOf(offset, whence, target))
        return false;
    position_ = target;
    sourceEnded_ = false;
    return moveSource();
}

} // namespace vfs
