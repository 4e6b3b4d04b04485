#include "host/os/AsyncIo.h"

#include "host/os/fileSystem.h"

#include <liburing.h>
#include <sched.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <new>
#include <system_error>
#include <thread>

namespace host::os {

namespace {

constexpr unsigned kRingEntries = 64;
// Attempts at handing the ring's queue to the kernel while it answers "busy, try again".
constexpr int kSubmitAttempts = 1000;

} // namespace

// The engines and the state of every request they hold. One mutex guards both the requests'
// engine fields and the ring's submission queue.
class AsyncIoService {
  public:
    // Never destroyed: streams closed by static destructors may still need it, and its threads
    // end with the process.
    static AsyncIoService& instance() {
        static AsyncIoService* const service = new AsyncIoService();
        return *service;
    }

    bool submit(AsyncFileRequest& request, AlertQueueRef queue, int descriptor, bool write, void* buffer,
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

    bool ringUsableLocked();
    bool startRingLocked(AsyncFileRequest& request);
    bool pushToKernelLocked();
    bool startWorkerLocked(AsyncFileRequest& request);
    // Ends the transfer: idle, waiters woken, completion posted. Unlocks `lock`.
    void finishLocked(AsyncFileRequest& request, Lock& lock);
    void reaperLoop();
    void ringCompleted(AsyncFileRequest& request, int result);
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable idle_;          // a request became idle
    std::condition_variable workAvailable_; // the worker's list grew, or it was let go
    bool forceWorker_ = false;

    bool ringProbed_ = false;
    bool ringReady_ = false;
    // A submission failed for good: entries may be stuck in the queue, so the ring is never
    // entered again (a later submit would start them behind their owners' backs).
    bool ringBroken_ = false;
    io_uring ring_{};
    std::thread reaper_;

    std::thread worker_;
    bool workerHeld_ = false;
    AsyncFileRequest* firstQueued_ = nullptr;
    AsyncFileRequest* lastQueued_ = nullptr;

    AsyncIoStatistics statistics_;
};

// --- Engine choice ---

bool AsyncIoService::ringUsableLocked() {
    if (ringProbed_)
        return ringReady_ && !ringBroken_;
    ringProbed_ = true;
    if (io_uring_queue_init(kRingEntries, &ring_, 0) != 0)
        return false;
    io_uring_probe* probe = io_uring_get_probe_ring(&ring_);
    const bool supported = probe && io_uring_opcode_supported(probe, IORING_OP_READ) &&
                           io_uring_opcode_supported(probe, IORING_OP_WRITE) &&
                           io_uring_opcode_supported(probe, IORING_OP_ASYNC_CANCEL);
    if (probe)
        io_uring_free_probe(probe);
    if (supported) {
        try {
            reaper_ = std::thread([this] { reaperLoop(); });
            ringReady_ = true;
        } catch (const std::system_error&) {
        }
    }
    if (!ringReady_)
        io_uring_queue_exit(&ring_);
    return ringReady_;
}

bool AsyncIoService::ringUsable() {
    Lock lock(mutex_);
    return ringUsableLocked();
}

AsyncIoEngine AsyncIoService::engine() {
    Lock lock(mutex_);
    return !forceWorker_ && ringUsableLocked() ? AsyncIoEngine::Ring : AsyncIoEngine::WorkerThread;
}

bool AsyncIoService::select(AsyncIoEngine engine) {
    Lock lock(mutex_);
    if (engine == AsyncIoEngine::Ring && !ringUsableLocked())
        return false;
    forceWorker_ = engine == AsyncIoEngine::WorkerThread;
    return true;
}

void AsyncIoService::holdWorker(bool hold) {
    {
        Lock lock(mutex_);
        workerHeld_ = hold;
    }
    workAvailable_.notify_all();
}

AsyncIoStatistics AsyncIoService::statistics() {
    Lock lock(mutex_);
    return statistics_;
}

// --- Requests ---

bool AsyncIoService::submit(AsyncFileRequest& request, AlertQueueRef queue, int descriptor, bool write,
                            void* buffer, std::uint32_t bytes, std::uint64_t offset) {
    Lock lock(mutex_);
    if (request.state_ != AsyncFileRequest::State::Idle || request.alertPending_)
        return false;
    request.descriptor_ = descriptor;
    request.write_ = write;
    request.buffer_ = static_cast<std::uint8_t*>(buffer);
    request.size_ = bytes;
    request.moved_ = 0;
    request.offset_ = offset;
    request.error_ = 0;
    request.cancelRequested_ = false;
    request.queue_ = std::move(queue);
    request.addReference(); // the engine's, until the transfer ends
    if (!forceWorker_ && ringUsableLocked() && startRingLocked(request)) {
        ++statistics_.ringTransfers;
        return true;
    }
    if (startWorkerLocked(request)) {
        ++statistics_.workerTransfers;
        return true;
    }
    request.queue_.reset();
    request.references_.fetch_sub(1, std::memory_order_relaxed); // the owner still holds one
    return false;
}

bool AsyncIoService::pushToKernelLocked() {
    for (int attempt = 0; attempt < kSubmitAttempts; ++attempt) {
        const int result = io_uring_submit(&ring_);
        if (result >= 0)
            return true;
        if (result != -EINTR && result != -EAGAIN && result != -EBUSY)
            break;
        sched_yield();
    }
    ringBroken_ = true;
    forceWorker_ = true;
    return false;
}

bool AsyncIoService::startRingLocked(AsyncFileRequest& request) {
    if (ringBroken_)
        return false;
    io_uring_sqe* entry = io_uring_get_sqe(&ring_);
    if (!entry) {
        if (!pushToKernelLocked())
            return false;
        entry = io_uring_get_sqe(&ring_);
        if (!entry)
            return false;
    }
    std::uint8_t* const at = request.buffer_ + request.moved_;
    const std::uint32_t count = request.size_ - request.moved_;
    const std::uint64_t offset = request.offset_ + request.moved_;
    if (request.write_)
        io_uring_prep_write(entry, request.descriptor_, at, count, offset);
    else
        io_uring_prep_read(entry, request.descriptor_, at, count, offset);
    io_uring_sqe_set_data(entry, &request);
    if (!pushToKernelLocked())
        return false;
    request.state_ = AsyncFileRequest::State::InRing;
    return true;
}

bool AsyncIoService::startWorkerLocked(AsyncFileRequest& request) {
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { workerLoop(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    request.nextQueued_ = nullptr;
    if (lastQueued_)
        lastQueued_->nextQueued_ = &request;
    else
        firstQueued_ = &request;
    lastQueued_ = &request;
    request.state_ = AsyncFileRequest::State::Queued;
    workAvailable_.notify_one();
    return true;
}

void AsyncIoService::finishLocked(AsyncFileRequest& request, Lock& lock) {
    request.state_ = AsyncFileRequest::State::Idle;
    if (request.error_ == ECANCELED)
        ++statistics_.cancelled;
    const AlertQueueRef queue = std::move(request.queue_);
    request.alertPending_ = true;
    request.addReference(); // for the queued completion
    lock.unlock();
    idle_.notify_all();
    if (!post(queue, &AsyncFileRequest::deliver, &request)) {
        // The issuing thread has ended: nobody will learn the result.
        lock.lock();
        request.alertPending_ = false;
        lock.unlock();
        request.dropReference();
    }
    request.dropReference(); // the engine's
}

void AsyncIoService::cancel(AsyncFileRequest& request) {
    Lock lock(mutex_);
    if (request.state_ == AsyncFileRequest::State::Idle)
        return;
    request.cancelRequested_ = true;
    if (request.state_ == AsyncFileRequest::State::Queued) {
        // Not started: take it off the worker's list and report it cancelled now.
        AsyncFileRequest* previous = nullptr;
        for (AsyncFileRequest* item = firstQueued_; item; previous = item, item = item->nextQueued_) {
            if (item != &request)
                continue;
            (previous ? previous->nextQueued_ : firstQueued_) = item->nextQueued_;
            if (lastQueued_ == item)
                lastQueued_ = previous;
            break;
        }
        request.error_ = ECANCELED;
        finishLocked(request, lock);
    } else if (request.state_ == AsyncFileRequest::State::InRing && !ringBroken_) {
        io_uring_sqe* entry = io_uring_get_sqe(&ring_);
        if (!entry && pushToKernelLocked())
            entry = io_uring_get_sqe(&ring_);
        if (entry) {
            io_uring_prep_cancel(entry, &request, 0);
            io_uring_sqe_set_data(entry, nullptr);
            pushToKernelLocked();
        }
    }
    // Running on the worker: it ends by itself; the flag keeps it from being continued.
}

bool AsyncIoService::busy(const AsyncFileRequest& request) {
    Lock lock(mutex_);
    return request.state_ != AsyncFileRequest::State::Idle;
}

void AsyncIoService::waitIdle(AsyncFileRequest& request) {
    Lock lock(mutex_);
    idle_.wait(lock, [&] { return request.state_ == AsyncFileRequest::State::Idle; });
}

void AsyncIoService::takeResult(AsyncFileRequest& request, int& error, std::uint32_t& bytes) {
    Lock lock(mutex_);
    error = request.error_;
    bytes = request.moved_;
    request.alertPending_ = false;
}

// --- Ring ---

void AsyncIoService::reaperLoop() {
    for (;;) {
        io_uring_cqe* completion = nullptr;
        const int waited = io_uring_wait_cqe(&ring_, &completion);
        if (waited < 0) {
            if (waited != -EINTR && waited != -EAGAIN) // should not happen; do not spin on it
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        void* const data = io_uring_cqe_get_data(completion);
        const int result = completion->res;
        io_uring_cqe_seen(&ring_, completion);
        if (data) // cancel entries carry no request
            ringCompleted(*static_cast<AsyncFileRequest*>(data), result);
    }
}

void AsyncIoService::ringCompleted(AsyncFileRequest& request, int result) {
    Lock lock(mutex_);
    bool more = false;
    if (result > 0) {
        request.moved_ += std::uint32_t(result);
        more = request.moved_ < request.size_;
    } else if (result == -EINTR || result == -EAGAIN) {
        more = true;
    } else if (result < 0) {
        request.error_ = -result;
    }
    if (more && request.cancelRequested_) {
        request.error_ = ECANCELED;
        more = false;
    }
    if (more && startRingLocked(request))
        return;
    if (more && request.error_ == 0)
        request.error_ = EIO; // the rest could not be issued
    finishLocked(request, lock);
}

// --- Worker ---

void AsyncIoService::workerLoop() {
    Lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [&] { return firstQueued_ && !workerHeld_; });
        AsyncFileRequest& request = *firstQueued_;
        firstQueued_ = request.nextQueued_;
        if (!firstQueued_)
            lastQueued_ = nullptr;
        request.state_ = AsyncFileRequest::State::Running;
        const int descriptor = request.descriptor_;
        std::uint8_t* const buffer = request.buffer_;
        const std::uint32_t size = request.size_;
        const std::uint64_t offset = request.offset_;
        const bool write = request.write_;
        lock.unlock();

        const FileTransfer transfer =
            write ? writeAt(descriptor, buffer, size, offset) : readAt(descriptor, buffer, size, offset);

        lock.lock();
        request.moved_ = transfer.bytes;
        request.error_ = transfer.error;
        finishLocked(request, lock);
        lock.lock();
    }
}

// --- AsyncFileRequest ---

AsyncFileRequest* AsyncFileRequest::create(Completion routine, void* owner) {
    if (!routine)
        return nullptr;
    return new (std::nothrow) AsyncFileRequest(routine, owner);
}

void AsyncFileRequest::dropReference() {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool AsyncFileRequest::submit(int descriptor, bool write, void* buffer, std::uint32_t bytes,
                              std::uint64_t offset) {
    AlertQueueRef queue = currentAlertQueue();
    if (!queue)
        return false;
    return AsyncIoService::instance().submit(*this, std::move(queue), descriptor, write, buffer, bytes,
                                             offset);
}

void AsyncFileRequest::cancel() {
    AsyncIoService::instance().cancel(*this);
}

bool AsyncFileRequest::busy() const {
    return AsyncIoService::instance().busy(*this);
}

void AsyncFileRequest::waitIdle() {
    AsyncIoService::instance().waitIdle(*this);
}

void AsyncFileRequest::release() {
    {
        std::lock_guard<std::recursive_mutex> hold(ownerMutex_);
        owner_ = nullptr;
    }
    cancel();
    waitIdle();
    dropReference();
}

void AsyncFileRequest::deliver(void* context) {
    auto* request = static_cast<AsyncFileRequest*>(context);
    int error = 0;
    std::uint32_t bytes = 0;
    AsyncIoService::instance().takeResult(*request, error, bytes);
    {
        std::lock_guard<std::recursive_mutex> hold(request->ownerMutex_);
        if (request->owner_)
            request->routine_(request->owner_, error, bytes);
    }
    request->dropReference();
}

// --- Engine choice ---

AsyncIoEngine asyncIoEngine() {
    return AsyncIoService::instance().engine();
}

bool setAsyncIoEngine(AsyncIoEngine engine) {
    return AsyncIoService::instance().select(engine);
}

bool ringAvailable() {
    return AsyncIoService::instance().ringUsable();
}

void holdWorkerThread(bool hold) {
    AsyncIoService::instance().holdWorker(hold);
}

AsyncIoStatistics asyncIoStatistics() {
    return AsyncIoService::instance().statistics();
}

} // namespace host::os
