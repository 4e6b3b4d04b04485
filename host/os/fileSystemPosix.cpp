#include "host/os/fileSystem.h"

#include "host/os/fileViews.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace host::os {

namespace {

constexpr std::uint64_t kLargestOffset = INT64_MAX; // off_t is signed

int openRetrying(const char* path, int flags) {
    int descriptor;
    do {
        descriptor = ::open(path, flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Takes the share lock of an open. Only a conflict fails: a file system without locks opens
// unlocked, as the lock is advisory anyway.
bool takeShareLock(int descriptor, bool exclusive) {
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int result;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno != EWOULDBLOCK;
}

bool truncateRetrying(int descriptor, std::uint64_t bytes) {
    if (bytes > kLargestOffset)
        return false;
    int result;
    do {
        result = ::ftruncate(descriptor, off_t(bytes));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// --- Transfers ---

// One direction of a transfer: a single system call moving up to `count` bytes, `done` bytes in.
using StepCall = ssize_t (*)(int descriptor, std::uint8_t* buffer, std::size_t count, std::uint64_t offset);

FileTransfer transferLoop(int descriptor, std::uint8_t* buffer, std::uint32_t count, std::uint64_t offset,
                          bool isRead, StepCall step) {
    FileTransfer result;
    while (result.bytes < count) {
        const ssize_t moved =
            step(descriptor, buffer + result.bytes, count - result.bytes, offset + result.bytes);
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno;
            break;
        }
        if (moved == 0) {
            // Reads: the end of the file. Writes: nothing more is taken (should not happen for
            // files; stopping avoids spinning).
            if (isRead && result.bytes == 0)
                result.endOfFile = true;
            break;
        }
        result.bytes += std::uint32_t(moved);
    }
    return result;
}

ssize_t preadStep(int descriptor, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    if (offset > kLargestOffset) {
        errno = EINVAL;
        return -1;
    }
    return ::pread(descriptor, buffer, count, off_t(offset));
}

ssize_t pwriteStep(int descriptor, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    if (offset > kLargestOffset) {
        errno = EINVAL;
        return -1;
    }
    return ::pwrite(descriptor, buffer, count, off_t(offset));
}

ssize_t readStep(int descriptor, std::uint8_t* buffer, std::size_t count, std::uint64_t) {
    return ::read(descriptor, buffer, count);
}

ssize_t writeStep(int descriptor, std::uint8_t* buffer, std::size_t count, std::uint64_t) {
    return ::write(descriptor, buffer, count);
}

// --- Views ---

// The identity the view table knows the file of `status` by.
FileIdentity identityOf(const struct stat& status) {
    return {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

// Ends the file at `bytes` unless a live view reaches past that point (its reader would fault).
// The caller holds the view table's lock, so no view can appear between the check and the cut.
bool cutOutsideViewsLocked(int descriptor, const struct stat& status, std::uint64_t bytes) {
    return !fileViews::reachesPast(identityOf(status), bytes) && truncateRetrying(descriptor, bytes);
}

// An open that failed, with errno kept as `error` (closing the descriptor must not change it).
FileOwner failedOpen(FileOwner& file, int error) {
    file.reset();
    errno = error;
    return {};
}

} // namespace

void closeFile(FileHandle file) {
    if (file >= 0)
        ::close(file);
}

FileOwner openFile(const char* path, const FileOpenOptions& options) {
    if (!path) {
        errno = EFAULT;
        return {};
    }
    int flags = O_CLOEXEC | (options.access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY);
    // No O_TRUNC: a file held exclusively elsewhere must not be cut before the lock is tried.
    if (options.creation == FileCreation::CreateOrTruncate)
        flags |= O_CREAT;
    FileOwner file;
    if (options.unbuffered) {
        file.reset(openRetrying(path, flags | O_DIRECT));
        if (!file && errno != EINVAL)
            return {};
    }
    if (!file)
        file.reset(openRetrying(path, flags));
    if (!file)
        return {};

    struct stat status;
    if (::fstat(file.get(), &status) != 0)
        return failedOpen(file, errno);
    if (S_ISDIR(status.st_mode))
        return failedOpen(file, EISDIR);
    if (!takeShareLock(file.get(), options.exclusive))
        return failedOpen(file, errno);
    if (options.creation == FileCreation::CreateOrTruncate && S_ISREG(status.st_mode) &&
        status.st_size != 0) {
        // Cutting a file under a live view of it is refused, as for setFileSize.
        const auto hold = fileViews::lock();
        if (!cutOutsideViewsLocked(file.get(), status, 0))
            return failedOpen(file, errno);
    }
    return file;
}

FileTransfer readAt(int descriptor, void* buffer, std::uint32_t count, std::uint64_t offset) {
    return transferLoop(descriptor, static_cast<std::uint8_t*>(buffer), count, offset, true, preadStep);
}

FileTransfer writeAt(int descriptor, const void* buffer, std::uint32_t count, std::uint64_t offset) {
    // The step type is shared with reads; writes never store through the pointer.
    auto* bytes = static_cast<std::uint8_t*>(const_cast<void*>(buffer));
    return transferLoop(descriptor, bytes, count, offset, false, pwriteStep);
}

FileTransfer readHere(int descriptor, void* buffer, std::uint32_t count) {
    return transferLoop(descriptor, static_cast<std::uint8_t*>(buffer), count, 0, true, readStep);
}

FileTransfer writeHere(int descriptor, const void* buffer, std::uint32_t count) {
    auto* bytes = static_cast<std::uint8_t*>(const_cast<void*>(buffer));
    return transferLoop(descriptor, bytes, count, 0, false, writeStep);
}

bool fileSize(int descriptor, std::uint64_t& bytes) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return false;
    bytes = std::uint64_t(status.st_size);
    return true;
}

bool fileOffset(int descriptor, std::uint64_t& offset) {
    const off_t position = ::lseek(descriptor, 0, SEEK_CUR);
    if (position < 0)
        return false;
    offset = std::uint64_t(position);
    return true;
}

bool setFileOffset(int descriptor, std::uint64_t offset) {
    return offset <= kLargestOffset && ::lseek(descriptor, off_t(offset), SEEK_SET) >= 0;
}

bool setFileSize(int descriptor, std::uint64_t bytes) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return false;
    const auto hold = fileViews::lock();
    return cutOutsideViewsLocked(descriptor, status, bytes);
}

FileOwner duplicateFile(int descriptor) {
    if (descriptor < 0)
        return {};
    return FileOwner(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
}

bool removeFile(const char* path) {
    return path && ::unlink(path) == 0;
}

std::uint64_t viewAlignment() {
    static const std::uint64_t pageBytes = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? std::uint64_t(size) : std::uint64_t(4096);
    }();
    return pageBytes;
}

const void* mapFileView(int descriptor, std::uint64_t offset, std::uint64_t length) {
    if (descriptor < 0 || offset % viewAlignment() != 0)
        return nullptr;
    const auto hold = fileViews::lock();
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    const std::uint64_t size = std::uint64_t(status.st_size);
    // Bytes past the end would fault when read, so a view never reaches beyond it.
    if (offset >= size)
        return nullptr;
    if (length == 0)
        length = size - offset;
    else if (length > size - offset)
        return nullptr;
    void* address = ::mmap(nullptr, std::size_t(length), PROT_READ, MAP_SHARED, descriptor, off_t(offset));
    if (address == MAP_FAILED)
        return nullptr;
    if (!fileViews::add(address, std::size_t(length), identityOf(status), offset)) {
        ::munmap(address, std::size_t(length));
        return nullptr;
    }
    return address;
}

void fileViews::unmapSystemView(const void* address, std::size_t length) {
    ::munmap(const_cast<void*>(address), length);
}

} // namespace host::os
