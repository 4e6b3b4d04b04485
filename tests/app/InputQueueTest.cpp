// The input queue between the threads that post input and the render thread: order, the bound and
// what happens when it is reached, taps that must be seen by a frame, and posting from two threads
// at once (run it under ThreadSanitizer too).

#include "app/InputQueue.h"
#include "app/DiskApp.h"
#include "audio/Player.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using app::InputEvent;
using app::InputKind;
using app::InputQueue;

// Collects what one drain call delivers, in delivery order.
std::vector<InputEvent> drained(InputQueue& queue) {
    std::vector<InputEvent> events;
    queue.drain([&](const InputEvent& event) { events.push_back(event); });
    return events;
}

// Reduces events to their kinds so the tests can compare whole sequences at once.
std::vector<InputKind> kinds(const std::vector<InputEvent>& events) {
    std::vector<InputKind> result;
    for (const InputEvent& event : events)
        result.push_back(event.kind);
    return result;
}

TEST(InputQueue, DrainsEventsInTheOrderTheyWerePosted) {
    InputQueue queue;
    EXPECT_TRUE(queue.postCommand(4, 0));
    EXPECT_TRUE(queue.postToggle());
    EXPECT_TRUE(queue.postMove(0.25f, -0.5f));
    EXPECT_TRUE(queue.postCommand(5, 3));
    EXPECT_TRUE(queue.postQuit());
    const std::vector<InputEvent> events = drained(queue);
    EXPECT_EQ(kinds(events), (std::vector<InputKind>{InputKind::Command, InputKind::Toggle, InputKind::Move,
                                                     InputKind::Command, InputKind::Quit}));
    EXPECT_EQ(events[0].command, 4);
    EXPECT_FLOAT_EQ(events[2].x, 0.25f);
    EXPECT_FLOAT_EQ(events[2].y, -0.5f);
    EXPECT_EQ(events[3].command, 5);
    EXPECT_EQ(events[3].argument, 3);
    // The drain empties the queue, and a second drain with nothing posted delivers nothing.
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_TRUE(drained(queue).empty());
}

// A move posted right behind another move overwrites it in place. All 1000 posts leave one event
// holding the last coordinates (x = 999). Any other event in between starts a new move.
TEST(InputQueue, AMoveBehindAMoveReplacesItAndOtherEventsKeepMovesApart) {
    InputQueue queue;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(queue.postMove(float(i), 0.5f)) << "move " << i;
    EXPECT_EQ(queue.size(), 1u) << "pointer motion never fills the queue";
    ASSERT_TRUE(queue.postPress());
    ASSERT_TRUE(queue.postMove(2.0f, 3.0f));
    const std::vector<InputEvent> events = drained(queue);
    ASSERT_EQ(kinds(events), (std::vector<InputKind>{InputKind::Move, InputKind::Press, InputKind::Move}));
    EXPECT_FLOAT_EQ(events[0].x, 999.0f);
    EXPECT_FLOAT_EQ(events[2].x, 2.0f);
    EXPECT_FLOAT_EQ(events[2].y, 3.0f);
}

// Posting commands until one is refused fills every slot except the one kept for a quit. That
// failing post is the first refusal counted.
TEST(InputQueue, WhenFullOtherPostsAreRefusedAndCountedButAQuitStillGetsIn) {
    InputQueue queue;
    std::uint32_t accepted = 0;
    while (queue.postCommand(7, std::int32_t(accepted)))
        ++accepted;
    EXPECT_EQ(accepted, InputQueue::kCapacity - 1) << "one slot stays free for a quit";
    EXPECT_EQ(queue.refusedCount(), 1u);
    EXPECT_FALSE(queue.postToggle());
    // The tail is a command, so the move cannot merge and takes a slot like any other post; the
    // toggle and the move raise the refusal count to three.
    EXPECT_FALSE(queue.postMove(0.0f, 0.0f)) << "a move has no move to replace at the end";
    EXPECT_EQ(queue.refusedCount(), 3u);

    EXPECT_TRUE(queue.postQuit());
    // The first quit takes the reserved slot, bringing the size to exactly kCapacity. The second
    // merges with it, so neither the size nor the refusal count grows.
    EXPECT_TRUE(queue.postQuit()) << "a second quit merges with the one waiting";
    EXPECT_EQ(queue.size(), InputQueue::kCapacity);
    EXPECT_EQ(queue.refusedCount(), 3u);

    const std::vector<InputEvent> events = drained(queue);
    ASSERT_EQ(events.size(), InputQueue::kCapacity);
    // Every event but the final quit keeps the argument it was posted with, 0 up to kCapacity − 2,
    // in order.
    for (std::uint32_t i = 0; i + 1 < events.size(); ++i)
        ASSERT_EQ(events[i].argument, std::int32_t(i)) << "event " << i;
    EXPECT_EQ(events.back().kind, InputKind::Quit);
    EXPECT_TRUE(queue.postCommand(7, 0)) << "draining makes room again";
}

// A touchpad sends a tap's press and release at once: each frame drains once, so the release waits
// for the next drain and the frame in between sees the button down.
TEST(InputQueue, ATapIsSeenDownByOneDrainAndUpByTheNext) {
    InputQueue queue;
    ASSERT_TRUE(queue.postMove(0.1f, 0.1f));
    ASSERT_TRUE(queue.postPress());
    ASSERT_TRUE(queue.postRelease());
    ASSERT_TRUE(queue.postPress()); // a double tap
    ASSERT_TRUE(queue.postRelease());
    ASSERT_TRUE(queue.postCommand(4, 0));
    // The first drain stops after the press and leaves the release queued. Each later drain
    // likewise stops at the next press, so each press gets a frame of its own.
    EXPECT_EQ(kinds(drained(queue)), (std::vector<InputKind>{InputKind::Move, InputKind::Press}));
    EXPECT_EQ(kinds(drained(queue)), (std::vector<InputKind>{InputKind::Release, InputKind::Press}));
    EXPECT_EQ(kinds(drained(queue)), (std::vector<InputKind>{InputKind::Release, InputKind::Command}));
}

TEST(InputQueue, AQuitBehindAHeldReleaseIsNotKeptWaiting) {
    InputQueue queue;
    ASSERT_TRUE(queue.postPress());
    ASSERT_TRUE(queue.postRelease());
    ASSERT_TRUE(queue.postQuit());
    // Unlike the tap test, a waiting quit lets one drain deliver the press, the release and the
    // quit together.
    EXPECT_EQ(kinds(drained(queue)),
              (std::vector<InputKind>{InputKind::Press, InputKind::Release, InputKind::Quit}));
}

TEST(InputQueue, EventsPostedWhileDrainingWaitForTheNextDrain) {
    InputQueue queue;
    ASSERT_TRUE(queue.postCommand(1, 0));
    std::vector<InputEvent> first;
    queue.drain([&](const InputEvent& event) {
        first.push_back(event);
        (void)queue.postCommand(event.command + 1, 0); // posting from inside the drain must not deadlock
    });
    // The command posted from inside the callback is not delivered by the drain that is running.
    ASSERT_EQ(first.size(), 1u);
    const std::vector<InputEvent> second = drained(queue);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].command, 2);
}

// Two threads post while the render thread's stand-in drains: every event arrives once, and each
// thread's events in its own order.
TEST(InputQueue, PostsFromTwoThreadsArriveWholeAndInEachThreadsOrder) {
    InputQueue queue;
    // Each poster sends its thread number as the command and a running count as the argument, so
    // the drainer can check each thread's order separately.
    constexpr std::int32_t kPerThread = 20000;
    const auto poster = [&](std::int32_t thread) {
        for (std::int32_t i = 0; i < kPerThread; ++i)
            while (!queue.postCommand(thread, i))
                std::this_thread::yield(); // full: the drainer catches up
    };
    std::thread first(poster, 0);
    std::thread second(poster, 1);
    std::int32_t next[2] = {0, 0};
    bool inOrder = true;
    // Drains until both counts reach kPerThread; next[t] is the argument expected next from thread
    // t, so any loss, duplicate or reordering clears inOrder.
    while (next[0] < kPerThread || next[1] < kPerThread) {
        queue.drain([&](const InputEvent& event) {
            inOrder = inOrder && event.argument == next[event.command];
            ++next[event.command];
        });
        std::this_thread::yield();
    }
    first.join();
    second.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(next[0], kPerThread);
    EXPECT_EQ(next[1], kPerThread);
    EXPECT_EQ(queue.size(), 0u);
}

// What applying the queue does to the application object.
class AppliedInput : public ::testing::Test {
  protected:
    // Built with a null argument; only the input queue and the player are exercised here.
    app::DiskApp disk{nullptr};
};

TEST_F(AppliedInput, ATapPostedWithinOneFrameIsSeenDownByThatFrame) {
    ASSERT_TRUE(disk.input().postMove(0.5f, -0.25f));
    ASSERT_TRUE(disk.input().postPress());
    ASSERT_TRUE(disk.input().postRelease());
    // Move, press and release posted together: one ApplyInput applies the move and the press, and
    // the release waits for the following call.
    disk.ApplyInput();
    EXPECT_TRUE(disk.mouseDown) << "the frame after the tap sees the button down";
    EXPECT_FLOAT_EQ(disk.mouseX, 0.5f);
    EXPECT_FLOAT_EQ(disk.mouseY, -0.25f);
    disk.ApplyInput();
    EXPECT_FALSE(disk.mouseDown) << "and the frame after it sees it up";
}

TEST_F(AppliedInput, TogglesMergeAndAQuitStopsTheFrames) {
    ASSERT_TRUE(disk.input().postToggle());
    ASSERT_TRUE(disk.input().postToggle());
    disk.ApplyInput();
    // Two toggles posted before one ApplyInput leave a single pending toggle request.
    EXPECT_TRUE(disk.toggleRequested());
    EXPECT_FALSE(disk.quitting());
    ASSERT_TRUE(disk.input().postQuit());
    disk.ApplyInput();
    EXPECT_TRUE(disk.quitting());
}

TEST_F(AppliedInput, PlayerCommandsRunWhenApplied) {
    // The song files do not exist, yet a play command still changes the current song.
    disk.player.AddSong("absent.mod", "One", 0, false); // channel 0: commands still move
    disk.player.AddSong("absent.mod", "Two", 0, false);
    ASSERT_TRUE(disk.input().postCommand(audio::kCommandPlaySong, 1));
    // Posting only queues the command; the player changes only when ApplyInput runs on the render
    // thread.
    EXPECT_EQ(disk.player.currentSong(), 0) << "nothing runs before the render thread applies it";
    disk.ApplyInput();
    EXPECT_EQ(disk.player.currentSong(), 1);
}

} // namespace
