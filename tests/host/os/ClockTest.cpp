/*
 * Checks that monotonicNanoseconds counts in nanoseconds: after a 2 ms sleep it must show at least
 * 2,000,000, and less than twice kClockTicksPerSecond.
 */
#include "host/os/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

TEST(Clock, AdvancesInNanoseconds) {
    const std::uint64_t before = host::os::monotonicNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::uint64_t elapsed = host::os::monotonicNanoseconds() - before;
    EXPECT_GE(elapsed, 2'000'000u);
    EXPECT_LT(elapsed, 2 * host::os::kClockTicksPerSecond);
}

} // namespace
