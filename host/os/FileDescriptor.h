#pragma once
// host/os: FileDescriptor
//
// PLATFORM:     stands in for the ownership of a Win32 file HANDLE (CloseHandle at the end of
//               its life).
// BUILT ON:     a POSIX file descriptor and close(2).
// LIMITATIONS:  close errors are not reported: a descriptor is gone after close(2) whatever it
//               answers, and retrying could close a descriptor another thread has just opened.
// LEAVES OUT:   sharing: an owner is moved, never copied; dup(2) lives in fileSystem.h.

#include <unistd.h>

#include <utility>

namespace host::os {

// Owns one descriptor (or none, -1) and closes it at the end of its life.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const { return descriptor_; }
    [[nodiscard]] bool isValid() const { return descriptor_ >= 0; }
    explicit operator bool() const { return isValid(); }

    // Closes the descriptor held, then holds `descriptor`.
    void reset(int descriptor = -1) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = descriptor;
    }
    // Gives the descriptor up without closing it (for descriptors that belong to someone else).
    [[nodiscard]] int release() { return std::exchange(descriptor_, -1); }

  private:
    int descriptor_ = -1;
};

} // namespace host::os
