#pragma once
// The allocator's recursive lock, with owner and depth bookkeeping so that a release by a thread
// that does not hold the lock does nothing.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {

class AllocLock {
  public:
    void acquire();
    void release();

    // Owner's thread number (0 when free) and recursion depth.
    [[nodiscard]] std::uint32_t owner() const { return owner_.load(std::memory_order_relaxed); }
    [[nodiscard]] std::uint32_t depth() const { return depth_.load(std::memory_order_relaxed); }

  private:
    // Read by threads that do not hold the mutex (release checks them), hence atomic.
    std::atomic<std::uint32_t> owner_{0};
    std::atomic<std::uint32_t> depth_{0};
    std::recursive_mutex mutex_;
};

// A small nonzero number naming the calling thread for the lock's bookkeeping.
[[nodiscard]] std::uint32_t currentThreadNumber();

} // namespace platform
