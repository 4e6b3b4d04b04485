#pragma once
// host/os: AlertQueue
//
// PLATFORM:     stands in for the per-thread queue of asynchronous procedure calls that Windows
//               runs during an alertable wait (SleepEx(0, TRUE)): completion routines of file
//               requests run on the thread that issued the request, never on another.
// BUILT ON:     one mutex-guarded queue per thread, kept alive by shared ownership.
// LIMITATIONS:  routines run only when their thread calls runAlertable; nothing interrupts a
//               thread that does not. Routines still queued when their thread ends are dropped
//               without running, and posts to a thread that has ended are refused.
// LEAVES OUT:   waiting: runAlertable never blocks, as SleepEx(0, TRUE) does not when the queue
//               is empty.

#include <cstdint>
#include <memory>

namespace host::os {

class AlertQueue;

// A shareable handle to one thread's queue. Holding it keeps the queue's storage alive, so a
// post from a worker after the owner thread has ended is safe (and refused).
using AlertQueueRef = std::shared_ptr<AlertQueue>;

using AlertRoutine = void (*)(void* context);

// The calling thread's queue, created on first use. Null while the thread is ending or when no
// memory is left.
[[nodiscard]] AlertQueueRef currentAlertQueue();

// Queues `routine(context)` to run on the queue's thread during its next runAlertable. Callable
// from any thread. False when `queue` or `routine` is null, the queue's thread has ended, or no
// memory is left: the routine will then never run.
[[nodiscard]] bool post(const AlertQueueRef& queue, AlertRoutine routine, void* context);

// Runs, on the calling thread and in post order, the routines queued for it when the call began.
// Routines posted while they run (also by themselves) wait for the next call, so a routine that
// re-posts itself cannot hold the thread. A call from inside a routine runs nothing. Returns the
// number of routines run.
std::uint32_t runAlertable();

} // namespace host::os
