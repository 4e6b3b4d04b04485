// The file calls on Windows: files are opened for overlapped I/O, so that a transfer at an offset
// never moves the file pointer (on a handle opened for synchronous I/O, ReadFile with an offset
// moves it). Transfers at the pointer read the pointer, transfer at it and move it on; they are
// therefore not atomic against another transfer at the pointer of the same file at the same time.
// Share modes give the exclusive and shared opens their meaning directly.

#include "host/os/fileSystem.h"

#include "host/os/fileViews.h"
#include "host/os/windowsText.h"

#include "host/os/windowsApi.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace host::os {

namespace {

constexpr std::uint64_t kLargestOffset = INT64_MAX; // LARGE_INTEGER is signed

HANDLE handleOf(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

// The volume and file index naming an open file.
bool identityOf(HANDLE file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) {
        errnoFromLastError();
        return false;
    }
    identity.device = information.dwVolumeSerialNumber;
    identity.index = (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

// --- Transfers ---

// The calling thread's event for waiting on its own overlapped transfers; waiting on the file
// handle instead would wake for another thread's transfer on the same file.
class ThreadEvent {
  public:
    ThreadEvent() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~ThreadEvent() {
        if (event_)
            ::CloseHandle(event_);
    }
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;
    [[nodiscard]] HANDLE get() const { return event_; }

  private:
    HANDLE event_;
};

HANDLE transferEvent() {
    thread_local ThreadEvent event;
    return event.get();
}

// One ReadFile or WriteFile of up to `count` bytes at `offset`, waited for. Returns the bytes
// moved, 0 at the end of the file, or -1 with the Win32 error in `error`.
long long transferStep(HANDLE file, bool isRead, std::uint8_t* buffer, DWORD count, std::uint64_t offset,
                       DWORD& error) {
    OVERLAPPED overlapped{};
    overlapped.Offset = DWORD(offset);
    overlapped.OffsetHigh = DWORD(offset >> 32);
    overlapped.hEvent = transferEvent();
    if (!overlapped.hEvent) {
        error = ::GetLastError();
        return -1;
    }
    DWORD moved = 0;
    const BOOL done = isRead ? ::ReadFile(file, buffer, count, &moved, &overlapped)
                             : ::WriteFile(file, buffer, count, &moved, &overlapped);
    if (!done) {
        error = ::GetLastError();
        if (error == ERROR_IO_PENDING && ::GetOverlappedResult(file, &overlapped, &moved, TRUE))
            error = ERROR_SUCCESS;
        else if (error == ERROR_IO_PENDING)
            error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF)
            return 0;
        if (error != ERROR_SUCCESS)
            return -1;
    }
    return moved;
}

// The errno value for a failed ReadFile or WriteFile. A handle refuses the transfer with
// ERROR_ACCESS_DENIED when it was not opened for that direction: EBADF, as read(2) and write(2)
// say of such a descriptor, not the EACCES an open that is refused gives.
int transferErrno(DWORD error) {
    return error == ERROR_ACCESS_DENIED ? EBADF : errnoFromWin32(error);
}

// Repeats steps until the count is done, the end of the file is reached (reads) or an error
// occurs. `offset` is where the transfer starts.
FileTransfer transferLoop(FileHandle file, std::uint8_t* buffer, std::uint32_t count, std::uint64_t offset,
                          bool isRead) {
    FileTransfer result;
    while (result.bytes < count) {
        const std::uint64_t at = offset + result.bytes;
        if (at > kLargestOffset) {
            result.error = EINVAL;
            break;
        }
        DWORD error = ERROR_SUCCESS;
        const long long moved =
            transferStep(handleOf(file), isRead, buffer + result.bytes, count - result.bytes, at, error);
        if (moved < 0) {
            result.error = transferErrno(error);
            break;
        }
        if (moved == 0) {
            // Reads: the end of the file. Writes: nothing more is taken; stopping avoids spinning.
            if (isRead && result.bytes == 0)
                result.endOfFile = true;
            break;
        }
        result.bytes += std::uint32_t(moved);
    }
    return result;
}

// A transfer at the file pointer: at its value, which then moves past the bytes moved. Devices
// and pipes have no pointer; they get a plain ReadFile/WriteFile.
FileTransfer transferHere(FileHandle file, std::uint8_t* buffer, std::uint32_t count, bool isRead) {
    LARGE_INTEGER position{};
    if (::GetFileType(handleOf(file)) != FILE_TYPE_DISK ||
        !::SetFilePointerEx(handleOf(file), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
        FileTransfer result;
        DWORD moved = 0;
        const BOOL done = isRead ? ::ReadFile(handleOf(file), buffer, count, &moved, nullptr)
                                 : ::WriteFile(handleOf(file), buffer, count, &moved, nullptr);
        result.bytes = moved;
        const DWORD error = done ? DWORD(ERROR_SUCCESS) : ::GetLastError();
        if (!done && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF)
            result.error = errno = transferErrno(error);
        else if (isRead && moved == 0)
            result.endOfFile = true;
        return result;
    }
    FileTransfer result = transferLoop(file, buffer, count, std::uint64_t(position.QuadPart), isRead);
    LARGE_INTEGER next{};
    next.QuadPart = position.QuadPart + result.bytes;
    ::SetFilePointerEx(handleOf(file), next, nullptr, FILE_BEGIN);
    return result;
}

bool setEndOfFile(HANDLE file, std::uint64_t bytes) {
    if (bytes > kLargestOffset) {
        errno = EINVAL;
        return false;
    }
    // Leaves the file pointer alone, unlike SetEndOfFile.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = LONGLONG(bytes);
    if (!::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) {
        errnoFromLastError();
        return false;
    }
    return true;
}

// --- Views ---

// Ends the file at `bytes` unless a live view reaches past that point. Windows refuses such a cut
// itself; checking the table first gives the same answer (EBUSY) as other systems. The caller
// holds the view table's lock.
bool cutOutsideViewsLocked(HANDLE file, std::uint64_t bytes) {
    FileIdentity identity;
    return identityOf(file, identity) && !fileViews::reachesPast(identity, bytes) && setEndOfFile(file, bytes);
}

// An open that failed, with errno kept as `error` (closing the handle must not change it).
FileOwner failedOpen(FileOwner& file, int error) {
    file.reset();
    errno = error;
    return {};
}

// Why CreateFileW failed on `path`: a directory answers "access denied", which is EISDIR here;
// a path through a file is ENOTDIR.
int openError(const std::wstring& path) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return EISDIR;
    }
    return pathErrnoFromWin32(path, error);
}

} // namespace

void closeFile(FileHandle file) {
    if (file != kNoFile)
        ::CloseHandle(handleOf(file));
}

FileOwner openFile(const char* path, const FileOpenOptions& options) {
    if (!path) {
        errno = EFAULT;
        return {};
    }
    std::wstring widePath;
    if (!widenUtf8(path, widePath))
        return {};
    const DWORD access = GENERIC_READ | (options.access == FileAccess::ReadWrite ? GENERIC_WRITE : 0);
    const DWORD share = options.exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Not CREATE_ALWAYS: the cut waits for the live-view check below.
    const DWORD creation = options.creation == FileCreation::CreateOrTruncate ? OPEN_ALWAYS : OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED;
    if (options.unbuffered)
        flags |= FILE_FLAG_NO_BUFFERING;
    FileOwner file;
    HANDLE handle = ::CreateFileW(widePath.c_str(), access, share, nullptr, creation, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE && options.unbuffered && ::GetLastError() == ERROR_INVALID_PARAMETER)
        handle = ::CreateFileW(widePath.c_str(), access, share, nullptr, creation,
                               flags & ~DWORD(FILE_FLAG_NO_BUFFERING), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = openError(widePath);
        return {};
    }
    file.reset(reinterpret_cast<FileHandle>(handle));
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return file; // a device: nothing to cut
    if (options.creation == FileCreation::CreateOrTruncate) {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle, &size))
            return failedOpen(file, errnoFromLastError());
        if (size.QuadPart != 0) {
            // Cutting a file under a live view of it is refused, as for setFileSize.
            const auto hold = fileViews::lock();
            if (!cutOutsideViewsLocked(handle, 0))
                return failedOpen(file, errno);
        }
    }
    return file;
}

FileTransfer readAt(FileHandle file, void* buffer, std::uint32_t count, std::uint64_t offset) {
    return transferLoop(file, static_cast<std::uint8_t*>(buffer), count, offset, true);
}

FileTransfer writeAt(FileHandle file, const void* buffer, std::uint32_t count, std::uint64_t offset) {
    // The loop is shared with reads; writes never store through the pointer.
    auto* bytes = static_cast<std::uint8_t*>(const_cast<void*>(buffer));
    return transferLoop(file, bytes, count, offset, false);
}

FileTransfer readHere(FileHandle file, void* buffer, std::uint32_t count) {
    return transferHere(file, static_cast<std::uint8_t*>(buffer), count, true);
}

FileTransfer writeHere(FileHandle file, const void* buffer, std::uint32_t count) {
    auto* bytes = static_cast<std::uint8_t*>(const_cast<void*>(buffer));
    return transferHere(file, bytes, count, false);
}

bool fileSize(FileHandle file, std::uint64_t& bytes) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(file), &size)) {
        errnoFromLastError();
        return false;
    }
    bytes = std::uint64_t(size.QuadPart);
    return true;
}

bool fileOffset(FileHandle file, std::uint64_t& offset) {
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(handleOf(file), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
        errnoFromLastError();
        return false;
    }
    offset = std::uint64_t(position.QuadPart);
    return true;
}

bool setFileOffset(FileHandle file, std::uint64_t offset) {
    if (offset > kLargestOffset) {
        errno = EINVAL;
        return false;
    }
    LARGE_INTEGER position{};
    position.QuadPart = LONGLONG(offset);
    if (!::SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN)) {
        errnoFromLastError();
        return false;
    }
    return true;
}

bool setFileSize(FileHandle file, std::uint64_t bytes) {
    const auto hold = fileViews::lock();
    return cutOutsideViewsLocked(handleOf(file), bytes);
}

FileOwner duplicateFile(FileHandle file) {
    if (file == kNoFile)
        return {};
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    // Not inheritable: the Windows form of close-on-exec.
    if (!::DuplicateHandle(process, handleOf(file), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        errnoFromLastError();
        return {};
    }
    return FileOwner(reinterpret_cast<FileHandle>(copy));
}

bool removeFile(const char* path) {
    std::wstring widePath;
    if (!widenUtf8(path, widePath))
        return false;
    if (!::DeleteFileW(widePath.c_str())) {
        errnoFromLastError();
        return false;
    }
    return true;
}

std::uint64_t viewAlignment() {
    // Views start at multiples of the allocation granularity (64 KiB), not of the page size.
    static const std::uint64_t granularity = [] {
        SYSTEM_INFO information{};
        ::GetSystemInfo(&information);
        return information.dwAllocationGranularity ? std::uint64_t(information.dwAllocationGranularity)
                                                   : std::uint64_t(65536);
    }();
    return granularity;
}

const void* mapFileView(FileHandle file, std::uint64_t offset, std::uint64_t length) {
    if (file == kNoFile || offset % viewAlignment() != 0)
        return nullptr;
    const HANDLE handle = handleOf(file);
    const auto hold = fileViews::lock();
    LARGE_INTEGER size{};
    FileIdentity identity;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size) ||
        !identityOf(handle, identity))
        return nullptr;
    const std::uint64_t fileBytes = std::uint64_t(size.QuadPart);
    // A view never reaches beyond the end, as on systems where such bytes would fault.
    if (offset >= fileBytes)
        return nullptr;
    if (length == 0)
        length = fileBytes - offset;
    else if (length > fileBytes - offset)
        return nullptr;
    // The mapping object may be closed at once: the view keeps it (and the file) alive.
    const HANDLE mapping = ::CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping)
        return nullptr;
    const void* address =
        ::MapViewOfFile(mapping, FILE_MAP_READ, DWORD(offset >> 32), DWORD(offset), SIZE_T(length));
    ::CloseHandle(mapping);
    if (!address)
        return nullptr;
    if (!fileViews::add(address, std::size_t(length), identity, offset)) {
        ::UnmapViewOfFile(address);
        return nullptr;
    }
    return address;
}

void fileViews::unmapSystemView(const void* address, std::size_t) {
    ::UnmapViewOfFile(address);
}

} // namespace host::os
