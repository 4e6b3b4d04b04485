/*
 * A fixed ring of events under one mutex. post writes behind the newest event, folds a move into a
 * waiting move and keeps the last slot for a single quit. takeFront removes the oldest event, or
 * holds back a release while no quit waits.
 */
#include "app/InputQueue.h"

namespace app {

bool InputQueue::post(const InputEvent& event) {
    const std::lock_guard lock(mutex_);
    if (event.kind == InputKind::Move && count_ > 0) {
        InputEvent& newest = slotLocked(count_ - 1);
        if (newest.kind == InputKind::Move) {
            newest.x = event.x;
            newest.y = event.y;
            return true;
        }
    }
    if (event.kind == InputKind::Quit) {
        if (quitWaiting_)
            return true; // one quit is enough
        quitWaiting_ = true;
    } else if (count_ >= kCapacity - 1) { // the last slot is kept for a quit
        ++refused_;
        return false;
    }
    slotLocked(count_) = event;
    ++count_;
    return true;
}

bool InputQueue::takeFront(InputEvent& event, bool holdRelease) {
    const std::lock_guard lock(mutex_);
    if (count_ == 0)
        return false;
    const InputEvent& front = slotLocked(0);
    // A held release stays at the head, so everything behind it waits as well.
    if (holdRelease && front.kind == InputKind::Release && !quitWaiting_)
        return false;
    event = front;
    head_ = (head_ + 1) % kCapacity;
    --count_;
    // Once the quit is taken, a later quit can be queued again.
    if (event.kind == InputKind::Quit)
        quitWaiting_ = false;
    return true;
}

std::uint32_t InputQueue::size() const {
    const std::lock_guard lock(mutex_);
    return count_;
}

std::uint64_t InputQueue::refusedCount() const {
    const std::lock_guard lock(mutex_);
    return refused_;
}

} // namespace app
