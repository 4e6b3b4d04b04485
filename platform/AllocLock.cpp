/*
 * Records which thread holds mutex_. Each thread gets a small nonzero number; acquire locks and
 * then stores that number as owner and adds one to depth. release unlocks only for that owner
 * while depth is above 0, and clears the owner when depth reaches 0.
 */
#include "platform/AllocLock.h"

namespace platform {

std::uint32_t currentThreadNumber() {
    static std::atomic<std::uint32_t> next{1};
    // Numbering starts at 1, so 0 in owner_ means no owner. Relaxed order is enough because only
    // uniqueness matters.
    thread_local const std::uint32_t number = next.fetch_add(1, std::memory_order_relaxed);
    return number;
}

void AllocLock::acquire() {
    const std::uint32_t self = currentThreadNumber();
    mutex_.lock();
    owner_.store(self, std::memory_order_relaxed);
    depth_.store(depth_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void AllocLock::release() {
    // Only the owner may release; anything else is a caller's mistake and is ignored.
    if (depth_.load(std::memory_order_relaxed) == 0 || owner_.load(std::memory_order_relaxed) != currentThreadNumber())
        return;
    const std::uint32_t depth = depth_.load(std::memory_order_relaxed) - 1;
    depth_.store(depth, std::memory_order_relaxed);
    if (depth == 0)
        owner_.store(0, std::memory_order_relaxed);
    mutex_.unlock();
}

} // namespace platform
