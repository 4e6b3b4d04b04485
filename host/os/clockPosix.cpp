#include "host/os/clock.h"

#include <time.h>

namespace host::os {

std::uint64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now); // cannot fail for CLOCK_MONOTONIC with a valid pointer
    return std::uint64_t(now.tv_sec) * kClockTicksPerSecond + std::uint64_t(now.tv_nsec);
}

} // namespace host::os
