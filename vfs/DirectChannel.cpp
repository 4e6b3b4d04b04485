/*
 * Forwards each read and write straight to the stream's read and write delegates, and asks the
 * stream itself for end-of-file and position.
 */
#include "vfs/DirectChannel.h"

#include "vfs/Stream.h"

namespace vfs {

std::uint32_t DirectChannel::readMore(void* buffer, std::uint32_t count) {
    return stream_->readDelegate().invoke(buffer, count);
}

std::uint32_t DirectChannel::write(const void* buffer, std::uint32_t count) {
    return stream_->writeDelegate().invoke(const_cast<void*>(buffer), count);
}

bool DirectChannel::eof() { return stream_->eof(); }

std::uint64_t DirectChannel::tell() { return stream_->tell(); }

} // namespace vfs
