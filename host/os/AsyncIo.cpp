// The engine-neutral part of asynchronous file requests: choosing an engine, cancelling, waiting,
// and delivering the result on the issuing thread.

#include "host/os/AsyncIo.h"

#include "host/os/AsyncIoService.h"

#include <cerrno>
#include <new>

namespace host::os {

AsyncIoService& AsyncIoService::instance() {
    static AsyncIoService* const service = new AsyncIoService();
    return *service;
}

// --- Engine choice ---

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

AsyncIoStatistics AsyncIoService::statistics() {
    Lock lock(mutex_);
    return statistics_;
}

// --- Requests ---

bool AsyncIoService::submit(AsyncFileRequest& request, AlertQueueRef queue, FileHandle file, bool write,
                            void* buffer, std::uint32_t bytes, std::uint64_t offset) {
    Lock lock(mutex_);
    if (request.state_ != AsyncFileRequest::State::Idle || request.alertPending_)
        return false;
    request.file_ = file;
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

void AsyncIoService::finishLocked(AsyncFileRequest& request, Lock& lock) {
    request.state_ = AsyncFileRequest::State::Idle;
    if (request.error_ == ECANCELED)
        ++statistics_.cancelled;
    const AlertQueueRef queue = std::move(request.queue_);
    request.addReference(); // for the queued completion
    // Queued before the lock is let go, so that a waiter that sees the request idle finds the
    // completion in its thread's queue (the queue's lock is taken under this one, never around it).
    const bool queued = post(queue, &AsyncFileRequest::deliver, &request);
    request.alertPending_ = queued;
    lock.unlock();
    idle_.notify_all();
    if (!queued)
        request.dropReference(); // the issuing thread has ended: nobody will learn the result
    request.dropReference();     // the engine's
}

void AsyncIoService::cancel(AsyncFileRequest& request) {
    Lock lock(mutex_);
    if (request.state_ == AsyncFileRequest::State::Idle)
        return;
    request.cancelRequested_ = true;
    if (request.state_ == AsyncFileRequest::State::Queued) {
        // Not started: take it off the worker's list and report it cancelled now.
        unqueueLocked(request);
        request.error_ = ECANCELED;
        finishLocked(request, lock);
    } else if (request.state_ == AsyncFileRequest::State::InRing) {
        cancelRingLocked(request);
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

bool AsyncFileRequest::submit(FileHandle file, bool write, void* buffer, std::uint32_t bytes,
                              std::uint64_t offset) {
    AlertQueueRef queue = currentAlertQueue();
    if (!queue)
        return false;
    return AsyncIoService::instance().submit(*this, std::move(queue), file, write, buffer, bytes, offset);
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
