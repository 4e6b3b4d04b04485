#pragma once
// host/os: clock
//
// PLATFORM:     stands in for QueryPerformanceFrequency / QueryPerformanceCounter and for the
//               multimedia timer's resolution (timeGetDevCaps, timeBeginPeriod).
// BUILT ON:     POSIX (clockPosix.cpp): clock_gettime(CLOCK_MONOTONIC); Windows (clockWindows.cpp):
//               QueryPerformanceCounter, converted to nanoseconds.
// LIMITATIONS:  the counter ticks in nanoseconds, so its frequency is a constant. The clock does
//               not advance while the machine is suspended.
// LEAVES OUT:   timer resolution. Linux sleeps and timers are already high-resolution, so there is
//               nothing to raise: kTimerPeriodMilliseconds is only the value callers record.

#include <cstdint>

namespace host::os {

// Ticks of monotonicNanoseconds per second.
inline constexpr std::uint64_t kClockTicksPerSecond = 1'000'000'000;

// The finest timer period, in milliseconds, that the system's sleeps honour.
inline constexpr std::uint32_t kTimerPeriodMilliseconds = 1;

// Nanoseconds since an arbitrary fixed point; never goes backwards.
[[nodiscard]] std::uint64_t monotonicNanoseconds();

} // namespace host::os
