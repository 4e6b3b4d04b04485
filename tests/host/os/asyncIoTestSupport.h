#pragma once
// Shared by the asynchronous I/O tests: what a completion routine saw, and a wait for it.

#include "host/os/AlertQueue.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace asynciotest {

// What the completion routine saw.
struct Outcome {
    int calls = 0;
    int error = -1;
    std::uint32_t bytes = 0;
    std::thread::id thread;
};

// A completion routine recording into the Outcome its owner points at.
inline void record(void* owner, int error, std::uint32_t bytes) {
    auto* outcome = static_cast<Outcome*>(owner);
    ++outcome->calls;
    outcome->error = error;
    outcome->bytes = bytes;
    outcome->thread = std::this_thread::get_id();
}

// Yields until the routine has run (or a few seconds have passed).
inline void yieldUntilCalled(const Outcome& outcome) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (outcome.calls == 0 && std::chrono::steady_clock::now() < deadline) {
        if (host::os::runAlertable() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

} // namespace asynciotest
