#include "host/os/clock.h"

#include "host/os/windowsApi.h"

namespace host::os {

std::uint64_t monotonicNanoseconds() {
    // The performance counter's frequency is fixed at boot; both calls cannot fail on any Windows
    // since XP.
    static const std::uint64_t frequency = [] {
        LARGE_INTEGER value{};
        ::QueryPerformanceFrequency(&value);
        return value.QuadPart > 0 ? std::uint64_t(value.QuadPart) : std::uint64_t(1);
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const std::uint64_t ticks = std::uint64_t(now.QuadPart);
    // In two parts, so that ticks * 10^9 cannot overflow.
    return ticks / frequency * kClockTicksPerSecond + ticks % frequency * kClockTicksPerSecond / frequency;
}

} // namespace host::os
