#pragma once
// The one way input reaches the render thread: the window procedure (and later key, media-key
// and desktop-bus handlers) post events from any thread; the render thread drains them at the top
// of each frame, in order, and applies each to the state the effects read.
//
// Threads: any number of posting threads, one draining thread. A small mutex guards the ring and
// is held only to copy one event in or out, never while an event is applied, so a post never
// waits for a frame. Nothing allocates: the ring has a fixed capacity.
//
// Bounds: a move right behind another waiting move replaces it (a frame reads only the latest
// position), so pointer motion never fills the queue. When full, any other post is refused and
// counted (refusedCount), except a quit: one slot is always kept for it, so a quit is never lost.

#include "app/listenerControls.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace app {

enum class InputKind : std::uint8_t {
    Press,   // the left button went down
    Release, // the left button went up
    Move,    // the pointer moved to (x, y)
    Toggle,  // switch between the window and covering the desktop
    Quit,    // stop drawing: the process is ending
    Command, // a player command (audio::PlayerCommand) with its argument
    Listener, // a listener's request (ListenerAction) with its argument and value
};

struct InputEvent {
    InputKind kind = InputKind::Move;
    float x = 0.0f; // Move: normalised device units, (-1, 1) top left, (1, -1) bottom right
    float y = 0.0f;
    std::int32_t command = 0; // Command; Listener: the ListenerAction
    std::int32_t argument = 0;
    float value = 0.0f; // Listener: a volume
};

class InputQueue {
  public:
    static constexpr std::uint32_t kCapacity = 256; // events; a frame rarely sees more than a few

    InputQueue() = default;
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    // Appends `event`; false (and counted) when the queue is full. A move right behind another
    // waiting move replaces it.
    bool post(const InputEvent& event);
    bool postPress() { return post({.kind = InputKind::Press}); }
    bool postRelease() { return post({.kind = InputKind::Release}); }
    bool postMove(float x, float y) { return post({.kind = InputKind::Move, .x = x, .y = y}); }
    bool postToggle() { return post({.kind = InputKind::Toggle}); }
    bool postQuit() { return post({.kind = InputKind::Quit}); }
    bool postCommand(std::int32_t command, std::int32_t argument) {
        return post({.kind = InputKind::Command, .command = command, .argument = argument});
    }
    bool postListener(ListenerAction action, std::int32_t argument = 0, float value = 0.0f) {
        return post({.kind = InputKind::Listener,
                     .command = std::int32_t(action),
                     .argument = argument,
                     .value = value});
    }

    // Draining thread: calls apply(event) for the waiting events in order, outside the lock. A
    // release behind a press taken in this same drain stays queued, with everything after it, for
    // the next drain: effects poll the button once a frame, so a tap (both at once on a touchpad)
    // must be seen down by one frame before it is seen up. A quit waiting behind it lifts the hold,
    // since no frame draws after a quit. Events posted while draining wait for the next drain.
    template <typename Apply> void drain(Apply&& apply) {
        bool pressTaken = false;
        InputEvent event;
        const std::uint32_t waiting = size();
        for (std::uint32_t taken = 0; taken < waiting && takeFront(event, pressTaken); ++taken) {
            if (event.kind == InputKind::Press)
                pressTaken = true;
            apply(event);
        }
    }

    // Events waiting; posts refused because the queue was full, since construction.
    [[nodiscard]] std::uint32_t size() const;
    [[nodiscard]] std::uint64_t refusedCount() const;

  private:
    // Moves the oldest event into `event`; false when there is none, or when it is a release to be
    // held (holdRelease) and no quit waits.
    bool takeFront(InputEvent& event, bool holdRelease);
    [[nodiscard]] InputEvent& slotLocked(std::uint32_t fromHead) {
        return slots_[(head_ + fromHead) % kCapacity];
    }

    mutable std::mutex mutex_;
    std::array<InputEvent, kCapacity> slots_{};
    std::uint32_t head_ = 0;  // the oldest event's slot
    std::uint32_t count_ = 0; // events waiting
    bool quitWaiting_ = false;
    std::uint64_t refused_ = 0;
};

} // namespace app
