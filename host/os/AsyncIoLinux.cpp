// The kernel ring engine of asynchronous file requests: one process-wide io_uring, whose
// completions a reaper thread collects and continues until the transfer is done.

#include "host/os/AsyncIoService.h"

#include <liburing.h>
#include <sched.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>

namespace host::os {

namespace {

constexpr unsigned kRingEntries = 64;
// Attempts at handing the ring's queue to the kernel while it answers "busy, try again".
constexpr int kSubmitAttempts = 1000;

} // namespace

struct AsyncIoService::Ring {
    io_uring queue{};
    std::thread reaper;
    // A submission failed for good: entries may be stuck in the queue, so the ring is never
    // entered again (a later submit would start them behind their owners' backs).
    bool broken = false;
};

bool AsyncIoService::ringUsableLocked() {
    if (ringProbed_)
        return ring_ && !ring_->broken;
    ringProbed_ = true;
    Ring* const ring = new (std::nothrow) Ring();
    if (!ring)
        return false;
    if (io_uring_queue_init(kRingEntries, &ring->queue, 0) != 0) {
        delete ring;
        return false;
    }
    io_uring_probe* probe = io_uring_get_probe_ring(&ring->queue);
    const bool supported = probe && io_uring_opcode_supported(probe, IORING_OP_READ) &&
                           io_uring_opcode_supported(probe, IORING_OP_WRITE) &&
                           io_uring_opcode_supported(probe, IORING_OP_ASYNC_CANCEL);
    if (probe)
        io_uring_free_probe(probe);
    if (supported) {
        try {
            ring->reaper = std::thread([this, ring] { reaperLoop(*ring); });
            ring_ = ring;
            return true;
        } catch (const std::system_error&) {
        }
    }
    io_uring_queue_exit(&ring->queue);
    delete ring;
    return false;
}

bool AsyncIoService::pushToKernelLocked() {
    for (int attempt = 0; attempt < kSubmitAttempts; ++attempt) {
        const int result = io_uring_submit(&ring_->queue);
        if (result >= 0)
            return true;
        if (result != -EINTR && result != -EAGAIN && result != -EBUSY)
            break;
        sched_yield();
    }
    ring_->broken = true;
    forceWorker_ = true;
    return false;
}

bool AsyncIoService::startRingLocked(AsyncFileRequest& request) {
    if (ring_->broken)
        return false;
    io_uring_sqe* entry = io_uring_get_sqe(&ring_->queue);
    if (!entry) {
        if (!pushToKernelLocked())
            return false;
        entry = io_uring_get_sqe(&ring_->queue);
        if (!entry)
            return false;
    }
    std::uint8_t* const at = request.buffer_ + request.moved_;
    const std::uint32_t count = request.size_ - request.moved_;
    const std::uint64_t offset = request.offset_ + request.moved_;
    if (request.write_)
        io_uring_prep_write(entry, request.file_, at, count, offset);
    else
        io_uring_prep_read(entry, request.file_, at, count, offset);
    io_uring_sqe_set_data(entry, &request);
    if (!pushToKernelLocked())
        return false;
    request.state_ = AsyncFileRequest::State::InRing;
    return true;
}

void AsyncIoService::cancelRingLocked(AsyncFileRequest& request) {
    if (!ring_ || ring_->broken)
        return;
    io_uring_sqe* entry = io_uring_get_sqe(&ring_->queue);
    if (!entry && pushToKernelLocked())
        entry = io_uring_get_sqe(&ring_->queue);
    if (entry) {
        io_uring_prep_cancel(entry, &request, 0);
        io_uring_sqe_set_data(entry, nullptr);
        pushToKernelLocked();
    }
}

void AsyncIoService::reaperLoop(Ring& ring) {
    for (;;) {
        io_uring_cqe* completion = nullptr;
        const int waited = io_uring_wait_cqe(&ring.queue, &completion);
        if (waited < 0) {
            if (waited != -EINTR && waited != -EAGAIN) // should not happen; do not spin on it
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        void* const data = io_uring_cqe_get_data(completion);
        const int result = completion->res;
        io_uring_cqe_seen(&ring.queue, completion);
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

} // namespace host::os
