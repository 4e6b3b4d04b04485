/*
 * Tests a queue that belongs to one thread: any thread may post a routine and its context to a
 * queue handle, but routines run only when the owning thread calls runAlertable, which runs what
 * is queued and returns how many ran. The tests follow that path from posting threads to the
 * owner's yield, and check post order, one queue per thread, the deferral of routines posted
 * during a run, refusal once the owner thread has ended, and refusal of null arguments.
 */
#include "host/os/AlertQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using host::os::AlertQueueRef;
using host::os::currentAlertQueue;
using host::os::post;
using host::os::runAlertable;

// What a routine saw when it ran: its tag and the thread it ran on.
struct Run {
    int tag;
    std::thread::id thread;
};

struct Log {
    // Left without a lock: the test relies on record running only inside the owner thread's
    // runAlertable.
    std::vector<Run> runs; // written only by the queue's owner thread
};

struct Entry {
    Log* log;
    int tag;
};

// The context is an Entry; the tag and the running thread's id let the test check both order and
// thread.
void record(void* context) {
    auto* entry = static_cast<Entry*>(context);
    entry->log->runs.push_back(Run{entry->tag, std::this_thread::get_id()});
}

TEST(AlertQueue, RunsRoutinesPostedFromAnotherThreadOnlyOnTheOwnerInPostOrder) {
    Log log;
    std::vector<Entry> entries;
    // All entries exist before posting starts, so the addresses handed to post do not move while
    // the queue holds them.
    for (int tag = 0; tag < 5; ++tag)
        entries.push_back(Entry{&log, tag});
    const AlertQueueRef queue = currentAlertQueue();
    ASSERT_NE(queue, nullptr);

    std::thread poster([&] {
        for (Entry& entry : entries)
            EXPECT_TRUE(post(queue, record, &entry));
        // The poster's own yield must not run the owner's routines.
        EXPECT_EQ(runAlertable(), 0u);
    });
    // Joining first means all five posts are queued before the owner's single yield below.
    poster.join();
    EXPECT_TRUE(log.runs.empty()); // nothing runs outside the owner's yield

    // One yield drains all five, in tags 0 to 4; the last call returns 0 because nothing is left.
    EXPECT_EQ(runAlertable(), 5u);
    ASSERT_EQ(log.runs.size(), 5u);
    for (int tag = 0; tag < 5; ++tag) {
        EXPECT_EQ(log.runs[tag].tag, tag);
        EXPECT_EQ(log.runs[tag].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(runAlertable(), 0u);
}

TEST(AlertQueue, EachThreadHasItsOwnQueue) {
    const AlertQueueRef mine = currentAlertQueue();
    EXPECT_EQ(currentAlertQueue(), mine);
    AlertQueueRef other;
    // The thread ends right after taking its queue; the handle is only compared here, never posted
    // to.
    std::thread([&] { other = currentAlertQueue(); }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, mine);
}

// Re-posts itself from inside its run until it has run twice.
struct Repost {
    AlertQueueRef queue;
    int runs = 0;
};

// The first run (runs 1) posts itself again; the second run (runs 2) stops, so two yields are
// needed.
void repost(void* context) {
    auto* self = static_cast<Repost*>(context);
    ++self->runs;
    if (self->runs < 2) {
        EXPECT_TRUE(post(self->queue, repost, self));
    }
    EXPECT_EQ(runAlertable(), 0u); // a yield inside a routine runs nothing
}

TEST(AlertQueue, RoutinesPostedWhileRunningWaitForTheNextYield) {
    Repost self{currentAlertQueue()};
    ASSERT_TRUE(post(self.queue, repost, &self));
    // Trace: yield one runs the routine once and it re-queues itself; yield two runs it again;
    // yield three finds nothing.
    EXPECT_EQ(runAlertable(), 1u);
    EXPECT_EQ(self.runs, 1);
    EXPECT_EQ(runAlertable(), 1u);
    EXPECT_EQ(self.runs, 2);
    EXPECT_EQ(runAlertable(), 0u);
}

void count(void* context) {
    static_cast<std::atomic<int>*>(context)->fetch_add(1);
}

TEST(AlertQueue, RefusesPostsAfterTheOwnerThreadEndedAndDropsWhatWasQueued) {
    std::atomic<int> runs{0};
    AlertQueueRef queue;
    std::thread([&] {
        queue = currentAlertQueue();
        // Post succeeds while the owner lives, but the routine is queued and never runs.
        EXPECT_TRUE(post(queue, count, &runs)); // never run: the thread ends without yielding
    }).join();
    // The owner thread has ended, so the same queue now refuses, and the earlier routine was
    // dropped, not run.
    EXPECT_FALSE(post(queue, count, &runs));
    EXPECT_EQ(runs.load(), 0);
}

TEST(AlertQueue, RefusesNullQueueAndNullRoutine) {
    int unused = 0;
    EXPECT_FALSE(post(nullptr, count, &unused));
    EXPECT_FALSE(post(currentAlertQueue(), nullptr, &unused));
    EXPECT_EQ(runAlertable(), 0u);
}

TEST(AlertQueue, KeepsEveryPostFromManyThreadsWhileTheOwnerYields) {
    constexpr int kThreads = 4;
    constexpr int kPostsEach = 500;
    std::atomic<int> runs{0};
    std::atomic<int> postersDone{0};
    const AlertQueueRef queue = currentAlertQueue();
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < kPostsEach; ++i)
                EXPECT_TRUE(post(queue, count, &runs));
            postersDone.fetch_add(1);
        });
    std::uint32_t ran = 0;
    // The owner drains while posters are still posting, so posting and running overlap.
    while (postersDone.load() < kThreads)
        ran += runAlertable();
    for (std::thread& poster : posters)
        poster.join();
    // A last yield after the joins collects whatever arrived after the final drain, for 4 × 500 =
    // 2000 in total.
    ran += runAlertable();
    EXPECT_EQ(ran, std::uint32_t(kThreads * kPostsEach));
    EXPECT_EQ(runs.load(), kThreads * kPostsEach);
}

} // namespace
