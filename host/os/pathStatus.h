#pragma once
// host/os: pathStatus
//
// PLATFORM:     stands in for GetFileAttributesExA, GetFileInformationByHandle's volume serial
//               number and file index (is this the same file?) and the access checks the system's
//               tools make before they touch a file.
// BUILT ON:     POSIX (pathStatusPosix.cpp): stat(2), following symbolic links, and access(2)
//               with R_OK and W_OK for the real user. Windows (pathStatusWindows.cpp):
//               GetFileInformationByHandle on the opened path (GetFileAttributesExW when it
//               cannot be opened), readable and writable by trying an open for each.
// LIMITATIONS:  a snapshot: the file may change between the query and its use, so an open can
//               still fail after a query said yes. Readable and writable are the real user's
//               permissions, as access(2) answers them (root reads every file).
// LEAVES OUT:   times, links counts, owners and the other attributes.

#include <cstdint>

namespace host::os {

// What names a file on its machine: two paths with the same identity are the same file (through
// a hard link or a symbolic link).
struct FileIdentity {
    std::uint64_t device = 0; // the file system holding the file
    std::uint64_t index = 0;  // the file within it
    bool operator==(const FileIdentity&) const = default;
};

// What a path names, as queryPath found it.
struct PathStatus {
    bool exists = false;
    bool isRegularFile = false;
    bool isDirectory = false;
    std::uint64_t bytes = 0; // the file's size (for other kinds, what the system reports)
    FileIdentity identity;
    // errno-like reasons, 0 when there is none: why the path could not be looked at (`exists` is
    // false then), why it cannot be read, why it cannot be written.
    int error = 0;
    int readError = 0;
    int writeError = 0;

    [[nodiscard]] bool readable() const { return exists && readError == 0; }
    [[nodiscard]] bool writable() const { return exists && writeError == 0; }
};

// Looks at `path` (symbolic links followed). A null path does not exist (EINVAL).
[[nodiscard]] PathStatus queryPath(const char* path);

} // namespace host::os
