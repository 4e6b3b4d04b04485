#pragma once
// Limits on the size of the files this process writes, so that tests meet a full disk without
// filling one, and a runaway writer stops long before the disk does.

#include <cstdint>

namespace testsupport {

// True where the system limits the size of a process's files (POSIX systems); false where it has
// no such limit (Windows), so that every ScopedFileSizeLimit is invalid and limitFileSizeForGood
// fails.
[[nodiscard]] bool fileSizeLimitsExist();

// Lowers this process's file size limit to `bytes` with the signal for crossing it ignored, so
// that a write past that offset fails (EFBIG) as it does on a full disk; both are restored at the
// end. Without such a limit on the system, isValid() is false.
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(std::uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    [[nodiscard]] bool isValid() const { return valid_; }

  private:
    std::uint64_t savedCurrent_ = 0;
    std::uint64_t savedMaximum_ = 0;
    void (*savedHandler_)(int) = nullptr;
    bool valid_ = false;
};

// Limits every file of this process to `bytes` for the rest of its life (the hard limit too). A
// write that crosses it raises the system's signal for it (SIGXFSZ on POSIX systems), which ends
// the process unless handled. False when the limit could not be set.
[[nodiscard]] bool limitFileSizeForGood(std::uint64_t bytes);

} // namespace testsupport
