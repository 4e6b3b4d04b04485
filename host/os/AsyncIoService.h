#pragma once
// host/os: AsyncIoService (inside host/os only)
//
// The engines behind AsyncFileRequest and the state of every request they hold. The shared part
// (AsyncIo.cpp) hands requests to an engine, cancels, waits and delivers results; each engine
// lives in its own file: the kernel ring in the platform file AsyncIoLinux.cpp, the worker
// thread in the shared AsyncIoWorker.cpp. One mutex guards the requests' engine fields and both
// engines' queues.

#include "host/os/AsyncIo.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace host::os {

class AsyncIoService {
  public:
    // Never destroyed: streams closed by static destructors may still need it, and its threads
    // end with the process.
    static AsyncIoService& instance();

    bool submit(AsyncFileRequest& request, AlertQueueRef queue, FileHandle file, bool write, void* buffer,
                std::uint32_t bytes, std::uint64_t offset);
    void cancel(AsyncFileRequest& request);
    bool busy(const AsyncFileRequest& request);
    void waitIdle(AsyncFileRequest& request);
    // Snapshot of a finished transfer, taken by the alert routine; clears the pending flag.
    void takeResult(AsyncFileRequest& request, int& error, std::uint32_t& bytes);

    AsyncIoEngine engine();
    bool select(AsyncIoEngine engine);
    void holdWorker(bool hold);
    bool ringUsable();
    AsyncIoStatistics statistics();

  private:
    using Lock = std::unique_lock<std::mutex>;
    // The kernel ring's own state, defined by the platform file that has a ring.
    struct Ring;

    AsyncIoService() = default;

    // --- Shared (AsyncIo.cpp) ---
    // Ends the transfer: idle, waiters woken, completion posted. Unlocks `lock`.
    void finishLocked(AsyncFileRequest& request, Lock& lock);

    // --- Ring (AsyncIoLinux.cpp; where there is none, AsyncIoWorker.cpp says so) ---
    // Opens the ring on first use; false when the kernel refuses it or a submission broke it.
    bool ringUsableLocked();
    // Starts the request's transfer from its moved_ bytes on; false when the ring cannot take it.
    bool startRingLocked(AsyncFileRequest& request);
    // Asks the kernel to abandon the request's transfer on the ring.
    void cancelRingLocked(AsyncFileRequest& request);
    bool pushToKernelLocked();
    void reaperLoop(Ring& ring);
    void ringCompleted(AsyncFileRequest& request, int result);

    // --- Worker thread (AsyncIoWorker.cpp) ---
    bool startWorkerLocked(AsyncFileRequest& request);
    // Takes a request that has not started off the worker's list.
    void unqueueLocked(AsyncFileRequest& request);
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable idle_; // a request became idle
    bool forceWorker_ = false;

    bool ringProbed_ = false;
    Ring* ring_ = nullptr; // set once, when the ring is ready; never freed

    std::condition_variable workAvailable_; // the worker's list grew, or it was let go
    std::thread worker_;
    bool workerHeld_ = false;
    AsyncFileRequest* firstQueued_ = nullptr;
    AsyncFileRequest* lastQueued_ = nullptr;

    AsyncIoStatistics statistics_;
};

} // namespace host::os
