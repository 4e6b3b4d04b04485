#pragma once
// host/os: fileSystem
//
// PLATFORM:     stands in for the Win32 file calls of the native file back end: CreateFileA with
//               its share modes and creation dispositions, ReadFile / WriteFile at an offset or
//               at the file pointer, SetFilePointerEx, SetEndOfFile, GetFileSizeEx,
//               DuplicateHandle, DeleteFileA, and MapViewOfFile / UnmapViewOfFile.
// BUILT ON:     POSIX (fileSystemPosix.cpp): open(2), flock(2), pread/pwrite and read/write,
//               lseek, ftruncate, fstat, fcntl (F_DUPFD_CLOEXEC), close, unlink, mmap/munmap.
//               Windows (fileSystemWindows.cpp): CreateFileW for overlapped I/O with the share
//               modes themselves, ReadFile/WriteFile at OVERLAPPED offsets, SetFilePointerEx,
//               SetFileInformationByHandle for the end of the file, GetFileSizeEx, DuplicateHandle,
//               DeleteFileW, CreateFileMappingW with MapViewOfFile.
// LIMITATIONS:  share modes are advisory: every open takes a shared flock(2) lock, an exclusive
//               open an exclusive one, so opens through this module exclude each other as share
//               modes do, while programs that take no locks are not kept out. flock rather than
//               an open-file-description fcntl lock, because a write lock needs a writable
//               descriptor and a read-only open can be exclusive too. File systems without locks
//               open without them. Unbuffered opens ask for O_DIRECT; a file system that refuses
//               it (tmpfs answers EINVAL) gets a buffered open instead, since the flag is a
//               caching hint to the system's callers, who read correctly either way.
//               On Windows share modes are enforced for every program, views start at multiples
//               of the allocation granularity (64 KiB), and a transfer at the file pointer reads
//               the pointer, moves bytes at it and sets it, so two of them on one file at the
//               same time are not atomic.
// LEAVES OUT:   mapping objects: a view is mapped straight from the file and sized from
//               the file's size at the time of the call. Views are kept in a process-wide table
//               so that unmapping needs only the address and so that a file is never cut below a
//               live view (on Windows SetEndOfFile refuses that; here a reader would get SIGBUS).

#include "host/os/FileOwner.h"
#include "host/os/fileHandle.h"

#include <cstddef>
#include <cstdint>

namespace host::os {

enum class FileAccess : std::uint8_t { Read, ReadWrite };
enum class FileCreation : std::uint8_t {
    OpenExisting,
    CreateOrTruncate, // an existing file is cut to 0 bytes, after its lock is held; the open
                      // fails (EBUSY) while a live view of the file exists
};

struct FileOpenOptions {
    FileAccess access = FileAccess::Read;
    FileCreation creation = FileCreation::OpenExisting;
    bool exclusive = false;  // no other open of the file through this module while it lasts
    bool unbuffered = false; // bypass the page cache where the file system can
};

// Opens a regular file (directories are refused, with EISDIR), close-on-exec. Invalid on
// failure, with the reason in errno; an exclusive lock held elsewhere is a failure
// (EWOULDBLOCK) and leaves the file untouched.
[[nodiscard]] FileOwner openFile(const char* path, const FileOpenOptions& options);

// Outcome of a transfer: bytes moved, and the errno value that stopped it early (0 if none).
struct FileTransfer {
    std::uint32_t bytes = 0;
    int error = 0;
    bool endOfFile = false; // a read found the end of the file before moving any byte
};

// Moves `count` bytes at `offset` without touching the file's own offset. Repeats after
// signals and short transfers until the count is done, the end of the file is reached (reads)
// or an error occurs.
[[nodiscard]] FileTransfer readAt(FileHandle file, void* buffer, std::uint32_t count, std::uint64_t offset);
[[nodiscard]] FileTransfer writeAt(FileHandle file, const void* buffer, std::uint32_t count,
                                   std::uint64_t offset);
// The same at the file's own offset, which they advance.
[[nodiscard]] FileTransfer readHere(FileHandle file, void* buffer, std::uint32_t count);
[[nodiscard]] FileTransfer writeHere(FileHandle file, const void* buffer, std::uint32_t count);

[[nodiscard]] bool fileSize(FileHandle file, std::uint64_t& bytes);
[[nodiscard]] bool fileOffset(FileHandle file, std::uint64_t& offset);
[[nodiscard]] bool setFileOffset(FileHandle file, std::uint64_t offset);
// Ends the file at `bytes`, growing it with zeros or cutting it. Refused when the cut would reach
// into a live view of the file.
[[nodiscard]] bool setFileSize(FileHandle file, std::uint64_t bytes);
// A second handle of the same open file (same access, same lock); close-on-exec.
[[nodiscard]] FileOwner duplicateFile(FileHandle file);
bool removeFile(const char* path);

// Offsets of views must be multiples of this, in bytes (the page size).
[[nodiscard]] std::uint64_t viewAlignment();
// A read-only shared view of `length` bytes of the file from `offset` (0 = to the end), or null:
// for an unaligned offset, a range outside the file, an empty range, or a file that cannot be
// mapped. The view outlives the file's handle; give it back with unmapFileView.
[[nodiscard]] const void* mapFileView(FileHandle file, std::uint64_t offset, std::uint64_t length);
// Unmaps a view of mapFileView; false (and nothing done) for any other address.
bool unmapFileView(const void* view);
// Views mapped and not yet unmapped, in the whole process.
[[nodiscard]] std::size_t liveViewCount();

} // namespace host::os
