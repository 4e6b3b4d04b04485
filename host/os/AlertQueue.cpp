#include "host/os/AlertQueue.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace host::os {

namespace {

struct Call {
    AlertRoutine routine;
    void* context;
};

} // namespace

class AlertQueue {
  public:
    bool push(AlertRoutine routine, void* context) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (closed_)
            return false;
        try {
            pending_.push_back(Call{routine, context});
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Takes every queued call; new posts start a fresh batch.
    std::vector<Call> takeAll() {
        std::vector<Call> batch;
        std::lock_guard<std::mutex> hold(mutex_);
        batch.swap(pending_);
        return batch;
    }

    // The owner thread is ending: refuse further posts and drop what is queued.
    void close() {
        std::vector<Call> dropped;
        std::lock_guard<std::mutex> hold(mutex_);
        closed_ = true;
        dropped.swap(pending_);
    }

  private:
    std::mutex mutex_;
    std::vector<Call> pending_;
    bool closed_ = false;
};

namespace {

// The calling thread's queue. Its destructor runs when the thread ends and closes the queue,
// while handles held by other threads keep the storage alive.
struct ThreadSlot {
    AlertQueueRef queue;
    bool running = false; // inside runAlertable on this thread
    ~ThreadSlot();
};

// Trivially destructible, so it can still be read after the slot's destructor has run.
thread_local bool tSlotGone = false;
thread_local ThreadSlot tSlot;

ThreadSlot::~ThreadSlot() {
    tSlotGone = true;
    if (queue)
        queue->close();
}

} // namespace

AlertQueueRef currentAlertQueue() {
    if (tSlotGone)
        return nullptr;
    if (!tSlot.queue) {
        try {
            tSlot.queue = std::make_shared<AlertQueue>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return tSlot.queue;
}

bool post(const AlertQueueRef& queue, AlertRoutine routine, void* context) {
    if (!queue || !routine)
        return false;
    return queue->push(routine, context);
}

std::uint32_t runAlertable() {
    if (tSlotGone || !tSlot.queue || tSlot.running)
        return 0;
    const std::vector<Call> batch = tSlot.queue->takeAll();
    tSlot.running = true;
    for (const Call& call : batch)
        call.routine(call.context);
    tSlot.running = false;
    return std::uint32_t(batch.size());
}

} // namespace host::os
