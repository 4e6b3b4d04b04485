#pragma once
// host/os: FileOwner
//
// PLATFORM:     stands in for the ownership of a Win32 file HANDLE (CloseHandle at the end of
//               its life).
// BUILT ON:     closeFile of fileSystem (close(2) on POSIX systems, CloseHandle on Windows).
// LIMITATIONS:  close errors are not reported: a descriptor is gone after close(2) whatever it
//               answers, and retrying could close a descriptor another thread has just opened.
// LEAVES OUT:   sharing: an owner is moved, never copied; duplicateFile lives in fileSystem.h.

#include "host/os/fileHandle.h"

#include <utility>

namespace host::os {

// Gives the file back to the system; nothing for kNoFile.
void closeFile(FileHandle file);

// Owns one open file (or none, kNoFile) and closes it at the end of its life.
class FileOwner {
  public:
    FileOwner() = default;
    explicit FileOwner(FileHandle file) : file_(file) {}
    ~FileOwner() { reset(); }
    FileOwner(FileOwner&& other) noexcept : file_(other.release()) {}
    FileOwner& operator=(FileOwner&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileOwner(const FileOwner&) = delete;
    FileOwner& operator=(const FileOwner&) = delete;

    [[nodiscard]] FileHandle get() const { return file_; }
    [[nodiscard]] bool isValid() const { return file_ != kNoFile; }
    explicit operator bool() const { return isValid(); }

    // Closes the file held, then holds `file`.
    void reset(FileHandle file = kNoFile) {
        if (file_ != kNoFile)
            closeFile(file_);
        file_ = file;
    }
    // Gives the file up without closing it (for files that belong to someone else).
    [[nodiscard]] FileHandle release() { return std::exchange(file_, kNoFile); }

  private:
    FileHandle file_ = kNoFile;
};

} // namespace host::os
