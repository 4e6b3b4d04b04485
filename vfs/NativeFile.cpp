/*
 * Puts a host file behind the Stream interface, with the position held in position_ rather than in
 * the file. open() and attach() both begin with prepareReopen(), then set file_, position_,
 * endOfFile_ and writable_; close() releases or resets the handle and, for delete-on-close files,
 * removes the kept name. Reads and writes pass through transfer(), which moves data in pieces at
 * position_, or for an attached file at its own offset after moving it there, and advances the
 * position; writes first grow the file with extendFor().
 */
#include "vfs/NativeFile.h"

#include "host/os/fileSystem.h"
#include "platform/memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vfs {

using host::os::FileTransfer;

NativeFile::NativeFile(std::uint32_t modeFlags) : Stream(modeFlags) {
    // Zeroing modeFlags_ also clears kModeExternalHandle, so isExternal() is false until attach().
    modeFlags_ = 0;
    stateFlags_ = kStateSeekable | kStateMappable;
}

NativeFile::~NativeFile() {
    prepareReopen();
}

bool NativeFile::create(const char* name, std::uint32_t flags) {
    return open(name, 'c', flags);
}

bool NativeFile::open(const char* name, char mode, std::uint32_t flags) {
    prepareReopen();
    // EINVAL stays for a null name or an unknown mode, the failures that reach no system call.
    openError_ = EINVAL;
    if (!name)
        return false;
    host::os::FileOpenOptions options;
    options.exclusive = (flags & kFileExclusive) != 0;
    options.unbuffered = (flags & kFileUnbuffered) != 0;
    switch (mode) {
    case 'r':
        file_ = host::os::openFile(name, options);
        break;
    case 'w':
        options.access = host::os::FileAccess::ReadWrite;
        file_ = host::os::openFile(name, options);
        // 'w' first opens the file as it is; only when that fails does kFileCreateIfMissing retry
        // with create-or-truncate.
        if (!file_ && (flags & kFileCreateIfMissing)) {
            options.creation = host::os::FileCreation::CreateOrTruncate;
            file_ = host::os::openFile(name, options);
        }
        break;
    case 'c':
        options.access = host::os::FileAccess::ReadWrite;
        options.creation = host::os::FileCreation::CreateOrTruncate;
        file_ = host::os::openFile(name, options);
        break;
    default:
        return false;
    }
    if (!file_) {
        openError_ = errno;
        return false;
    }
    openError_ = 0;
    writable_ = mode != 'r';
    // Delete-on-close is ignored for mode 'r'. The name is copied with its terminator because
    // close() removes the file by that name.
    if ((flags & kFileDeleteOnClose) && mode != 'r') {
        deleteOnClose_ = true;
        const std::size_t length = std::strlen(name) + 1;
        // memAlloc takes a 32-bit size, so a longer name is handled like a failed allocation.
        fileName_ = length <= UINT32_MAX
                        ? static_cast<char*>(platform::memAlloc(std::uint32_t(length), platform::kTagRaw))
                        : nullptr;
        if (fileName_)
            std::memcpy(fileName_, name, length);
        else
            host::os::removeFile(name); // the name cannot be kept: the file goes now, the open file stays
    }
    // A fresh open starts at offset 0 with the end flag clear, even for a 'w' file that holds
    // data.
    endOfFile_ = false;
    position_ = 0;
    return isOpen();
}

bool NativeFile::attach(host::os::FileHandle file) {
    // Pending writes belong to the file open now, so the channel is flushed before it goes.
    prepareReopen();
    std::uint64_t offset = 0;
    if (file == host::os::kNoFile || !host::os::fileOffset(file, offset))
        return false;
    std::uint64_t bytes = 0;
    // A failed size query counts as 0 bytes, so endOfFile_ then starts set.
    if (!host::os::fileSize(file, bytes))
        bytes = 0;
    file_.reset(file);
    // The external mark makes close() release instead of close the handle, and makes transfer()
    // work through the file's own offset.
    modeFlags_ |= kModeExternalHandle;
    position_ = offset;
    endOfFile_ = position_ >= bytes;
    writable_ = true;
    return isOpen();
}

void NativeFile::close() {
    if (isExternal())
        static_cast<void>(file_.release()); // the owner closes it
    else
        file_.reset();
    if (deleteOnClose_ && fileName_)
        host::os::removeFile(fileName_);
    platform::memFree(fileName_);
    fileName_ = nullptr;
    modeFlags_ = 0;
    // closedStateFlags() is virtual so a subclass restores its own closed state.
    stateFlags_ = closedStateFlags();
    endOfFile_ = false;
    position_ = 0;
    writable_ = false;
    deleteOnClose_ = false;
}

NativeFile* NativeFile::makeSibling(std::uint32_t modeFlags) const {
    return new NativeFile(modeFlags);
}

Stream* NativeFile::clone(std::uint32_t modeFlags) {
    if (!isOpen())
        return nullptr;
    // The duplicate shares the open file (and its share lock), as a duplicated handle does; our
    // position is our own field, so sharing the file offset does not matter.
    host::os::FileOwner copy = host::os::duplicateFile(file_.get());
    if (!copy)
        return nullptr;
    // The base makeSibling gives a stream with modeFlags_ 0, so the clone is not external and uses
    // positional transfers even when this stream is attached.
    NativeFile* sibling = makeSibling(modeFlags);
    if (!sibling)
        return nullptr;
    sibling->file_ = std::move(copy);
    sibling->writable_ = writable_;
    return sibling;
}

std::uint64_t NativeFile::size() {
    std::uint64_t bytes = 0;
    // A failed size query reads as 0, the same as a closed stream.
    if (!isOpen() || !host::os::fileSize(file_.get(), bytes))
        return 0;
    return bytes;
}

bool NativeFile::seek(std::int64_t offset, char whence) {
    std::uint64_t bytes = 0;
    // The seek needs the current size, so a failed size query fails it even for 's'.
    if (!isOpen() || !host::os::fileSize(file_.get(), bytes))
        return false;
    std::int64_t base = 0;
    switch (whence) {
    case 's':
        break;
    case 'c':
        base = std::int64_t(position_);
        break;
    case 'e':
        base = std::int64_t(bytes);
        break;
    default:
        return false;
    }
    std::int64_t target = 0;
    // Example: position 10, whence 'c', offset -11 gives -1 and fails; a target past the end
    // succeeds and sets endOfFile_.
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return false;
    position_ = std::uint64_t(target);
    endOfFile_ = position_ >= bytes;
    return true;
}

bool NativeFile::truncate() {
    // setFileSize can cut or grow, so the file ends exactly at position_.
    return isOpen() && host::os::setFileSize(file_.get(), position_);
}

bool NativeFile::extendFor(std::uint32_t count) {
    std::uint64_t bytes = 0;
    if (!host::os::fileSize(file_.get(), bytes))
        return false;
    // Example: position 100, count 50 and a 120-byte file: 150 > 120, so the file becomes 150
    // bytes before the write; a 200-byte file is left alone.
    return position_ + count <= bytes || host::os::setFileSize(file_.get(), position_ + count);
}

std::uint32_t NativeFile::transfer(void* buffer, std::uint32_t count, bool isWrite) {
    const host::os::FileHandle file = file_.get();
    const bool external = isExternal();
    std::uint64_t saved = 0;
    // Failing to read or move the attached file's offset moves nothing.
    if (external && (!host::os::fileOffset(file, saved) || !host::os::setFileOffset(file, position_)))
        return 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t total = 0;
    while (total < count) {
        // With 16 MiB pieces, a 40 MiB transfer goes as 16, 16 and 8.
        const std::uint32_t piece = std::min(count - total, kFilePieceBytes);
        FileTransfer moved;
        if (external)
            moved = isWrite ? host::os::writeHere(file, bytes + total, piece)
                            : host::os::readHere(file, bytes + total, piece);
        else
            moved = isWrite ? host::os::writeAt(file, bytes + total, piece, position_)
                            : host::os::readAt(file, bytes + total, piece, position_);
        // The position advances by what moved even in a short piece, so position_ matches the
        // bytes transferred.
        position_ += moved.bytes;
        total += moved.bytes;
        if (moved.endOfFile) {
            endOfFile_ = true;
            break;
        }
        // A short piece ended in an error or at the end: a further piece would land in the
        // buffer (or the file) at the wrong place.
        if (moved.bytes < piece)
            break;
    }
    // The owner's offset is put back whatever the outcome.
    if (external)
        static_cast<void>(host::os::setFileOffset(file, saved));
    return total;
}

std::uint32_t NativeFile::rawRead(void* buffer, std::uint32_t count) {
    if (!isOpen() || count == 0)
        return 0;
    const std::uint32_t moved = transfer(buffer, count, false);
    // reportTransfer gets the bytes actually moved, which may be fewer than count.
    reportTransfer(moved);
    return moved;
}

std::uint32_t NativeFile::rawWrite(const void* buffer, std::uint32_t count) {
    if (!isOpen() || count == 0 || !writable_)
        return 0;
    // The file is grown to cover the whole write first; if that fails nothing is written.
    if (!extendFor(count))
        return 0;
    // transfer() takes one non-const buffer for both directions; a write only reads from it.
    const std::uint32_t moved = transfer(const_cast<void*>(buffer), count, true);
    reportTransfer(moved);
    return moved;
}

const void* NativeFile::mapView(std::uint64_t offset, std::uint64_t length) {
    if (!isOpen())
        return nullptr;
    return host::os::mapFileView(file_.get(), offset, length);
}

void NativeFile::unmapView(const void* view) {
    // The call takes no file, so a view unmaps the same after close.
    host::os::unmapFileView(view);
}

} // namespace vfs
