// File size limits on POSIX systems: RLIMIT_FSIZE with setrlimit(2), and SIGXFSZ.

#include "tests/support/fileSizeLimit.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>

namespace testsupport {

bool fileSizeLimitsExist() {
    return true;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes) {
    rlimit saved{};
    valid_ = ::getrlimit(RLIMIT_FSIZE, &saved) == 0;
    savedCurrent_ = saved.rlim_cur;
    savedMaximum_ = saved.rlim_max;
    // SIGXFSZ is ignored before the limit drops, so a write past it fails with EFBIG instead of
    // ending the process; the destructor puts the old handler back.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    // The soft limit may not exceed the hard one: 1 MiB asked for under a 4096-byte hard limit
    // gives 4096.
    lowered.rlim_cur = std::min<rlim_t>(rlim_t(bytes), saved.rlim_max);
    valid_ = valid_ && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    const rlimit saved{rlim_t(savedCurrent_), rlim_t(savedMaximum_)};
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler_);
}

bool limitFileSizeForGood(std::uint64_t bytes) {
    // The hard limit is lowered too, so an unprivileged process cannot lift it later.
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace testsupport
