// The worker-thread engine of asynchronous file requests: one thread doing positioned transfers
// (readAt/writeAt) for the requests on its list, in the order they came. It serves every request
// on systems without a kernel ring (Windows, the POSIX systems other than Linux), and on Linux
// wherever the kernel refuses io_uring. It needs nothing beyond fileSystem.h, so every system
// builds this one file. The completion reaches the issuing thread through its AlertQueue, so on
// Windows too the issuing thread's alertable yield is where it runs, as ReadFileEx's completion
// routines would.

#include "host/os/AsyncIoService.h"

#include "host/os/fileSystem.h"

#include <system_error>

namespace host::os {

void AsyncIoService::holdWorker(bool hold) {
    {
        Lock lock(mutex_);
        workerHeld_ = hold;
    }
    workAvailable_.notify_all();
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

void AsyncIoService::unqueueLocked(AsyncFileRequest& request) {
    AsyncFileRequest* previous = nullptr;
    for (AsyncFileRequest* item = firstQueued_; item; previous = item, item = item->nextQueued_) {
        if (item != &request)
            continue;
        (previous ? previous->nextQueued_ : firstQueued_) = item->nextQueued_;
        if (lastQueued_ == item)
            lastQueued_ = previous;
        break;
    }
}

void AsyncIoService::workerLoop() {
    Lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [&] { return firstQueued_ && !workerHeld_; });
        AsyncFileRequest& request = *firstQueued_;
        firstQueued_ = request.nextQueued_;
        if (!firstQueued_)
            lastQueued_ = nullptr;
        request.state_ = AsyncFileRequest::State::Running;
        const FileHandle file = request.file_;
        std::uint8_t* const buffer = request.buffer_;
        const std::uint32_t size = request.size_;
        const std::uint64_t offset = request.offset_;
        const bool write = request.write_;
        lock.unlock();

        const FileTransfer transfer =
            write ? writeAt(file, buffer, size, offset) : readAt(file, buffer, size, offset);

        lock.lock();
        request.moved_ = transfer.bytes;
        request.error_ = transfer.error;
        finishLocked(request, lock);
        lock.lock();
    }
}

#if !defined(__linux__)
// Without AsyncIoLinux.cpp there is no kernel ring: every request goes to the worker thread.

bool AsyncIoService::ringUsableLocked() {
    ringProbed_ = true;
    return false;
}

bool AsyncIoService::startRingLocked(AsyncFileRequest&) {
    return false;
}

void AsyncIoService::cancelRingLocked(AsyncFileRequest&) {}
#endif

} // namespace host::os
