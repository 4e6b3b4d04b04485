#pragma once
// host/os: AsyncIo
//
// PLATFORM:     stands in for overlapped file I/O with completion routines (ReadFileEx,
//               WriteFileEx, CancelIo): a transfer at a file offset runs in the background, and its
//               completion routine runs later on the thread that issued it, during one of that
//               thread's alertable yields (runAlertable).
// BUILT ON:     on Linux (AsyncIoLinux.cpp), one process-wide io_uring (liburing) whose
//               completions a reaper thread collects; where the kernel refuses io_uring (old
//               kernel, seccomp, sysctl), on the other POSIX systems and on Windows, one worker
//               thread (AsyncIoWorker.cpp) doing positioned transfers: pread/pwrite, or
//               ReadFile/WriteFile with an offset. Either way the completion is posted
//               to the issuing thread's AlertQueue. Short transfers are continued until the count,
//               the end of the file or an error, as a single ReadFile/WriteFile would.
// LIMITATIONS:  one transfer per request at a time, requests served in no particular order. A
//               cancel cannot stop a transfer the kernel is already carrying out on a regular file:
//               it runs to its end and reports its real result. A completion posted to a thread
//               that has ended is dropped (with the few bytes of its request). The engine and its
//               threads, once started, live until the process ends.
// LEAVES OUT:   event handles and GetOverlappedResult: the only way to learn the result is the
//               completion routine; busy()/waitIdle() only say whether the engine still uses the
//               buffer.

#include "host/os/AlertQueue.h"
#include "host/os/fileHandle.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace host::os {

enum class AsyncIoEngine : std::uint8_t { Ring, WorkerThread };

// The engine new transfers use: the ring when the kernel allows it, else the worker thread.
[[nodiscard]] AsyncIoEngine asyncIoEngine();
// Makes new transfers use `engine` (tests exercise both); the ring is refused when the kernel
// does not allow it. Transfers already running finish where they are.
bool setAsyncIoEngine(AsyncIoEngine engine);
[[nodiscard]] bool ringAvailable();
// While held, the worker thread starts no new transfer, so submitted ones stay queued (tests use
// it to cancel a transfer that has not started).
void holdWorkerThread(bool hold);

// Counts since the process started.
struct AsyncIoStatistics {
    std::uint64_t ringTransfers = 0;   // transfers started on the ring (continuations not counted)
    std::uint64_t workerTransfers = 0; // transfers started on the worker thread
    std::uint64_t cancelled = 0;       // transfers that ended with ECANCELED
};
[[nodiscard]] AsyncIoStatistics asyncIoStatistics();

class AsyncIoService;

// One asynchronous transfer at a time between a buffer and a file, and the routine that learns
// its result. Created by its owner, given back with release(); never deleted directly.
class AsyncFileRequest {
  public:
    // error: 0, or the errno value that ended the transfer (ECANCELED when a cancel stopped it).
    // bytes: moved before that. A read that delivers 0 bytes with no error found the end.
    using Completion = void (*)(void* owner, int error, std::uint32_t bytes);

    // A request whose completions call routine(owner, ...); null when no memory is left.
    [[nodiscard]] static AsyncFileRequest* create(Completion routine, void* owner);

    // Starts moving `bytes` bytes between `buffer` and the file at `offset`. The completion runs
    // on the calling thread, inside its runAlertable, once the transfer has ended. False (and no
    // completion) when it cannot start: a transfer of this request is busy or its completion
    // not yet delivered, the thread has no alert queue, or the engine is out of resources.
    // `buffer` and `file` must stay valid while busy().
    [[nodiscard]] bool submit(FileHandle file, bool write, void* buffer, std::uint32_t bytes,
                              std::uint64_t offset);
    // Asks the engine to abandon the busy transfer. Its completion still comes, with ECANCELED or
    // with the result of the part that had already run.
    void cancel();
    // The engine still uses buffer and file.
    [[nodiscard]] bool busy() const;
    // Blocks until not busy(). Callable from any thread: it needs no alertable yield.
    void waitIdle();
    // The owner lets go: a running completion routine is waited for, the busy transfer cancelled
    // and waited for, a completion still queued is dropped without calling the routine. The
    // request must not be used afterwards.
    void release();

  private:
    friend class AsyncIoService;
    enum class State : std::uint8_t { Idle, Queued, InRing, Running };

    AsyncFileRequest(Completion routine, void* owner) : routine_(routine), owner_(owner) {}
    ~AsyncFileRequest() = default;
    void addReference() { references_.fetch_add(1, std::memory_order_relaxed); }
    void dropReference();
    // The alert routine: runs the owner's completion on the issuing thread.
    static void deliver(void* context);

    const Completion routine_;
    // Held while the owner's routine runs and while release() detaches the owner, so that a
    // routine never runs for an owner that has let go. Recursive: a routine may release.
    std::recursive_mutex ownerMutex_;
    void* owner_;
    // One for the owner, one while the engine holds the request, one while a completion is queued.
    std::atomic<std::uint32_t> references_{1};

    // Guarded by the service's mutex.
    State state_ = State::Idle;
    bool alertPending_ = false;
    bool write_ = false;
    bool cancelRequested_ = false;
    FileHandle file_ = kNoFile;
    int error_ = 0;
    std::uint8_t* buffer_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t moved_ = 0;
    std::uint64_t offset_ = 0;
    AlertQueueRef queue_;
    AsyncFileRequest* nextQueued_ = nullptr; // the worker's waiting list
};

} // namespace host::os
