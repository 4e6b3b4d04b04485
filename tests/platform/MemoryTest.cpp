/*
 * Tests the platform allocator: memAlloc hands out zero-filled, aligned blocks whose size and tag
 * are read back through memBlockSize and memBlockTag; memGrow and memShrink change the recorded
 * size, moving a block unless kTagInPlaceOnly is given; and memStatistics counters move by one per
 * successful call. AllocLock is checked as a recursive lock tracking its owner and depth, and
 * HeapBackend as a heap that can be walked, validated, resized and destroyed. The counters are
 * shared by all tests in the process, so tests compare differences rather than absolute values,
 * and the shutdown test runs in a child process so the allocator stays up for the rest.
 */
#include "platform/AllocLock.h"
#include "platform/HeapBackend.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// kMemAlignment is the alignment every block address must have for any object type.
bool isAligned(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer) % kMemAlignment == 0; }

} // namespace

// Neither a zero-size request nor a free of null moves the allocation or free counters.
TEST(Memory, SizeZeroGivesNullAndFreeOfNullDoesNothing) {
    const MemStatistics before = memStatistics();
    EXPECT_EQ(memAlloc(0, kTagObject), nullptr);
    memFree(nullptr);
    const MemStatistics after = memStatistics();
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.frees, before.frees);
}

// Sizes on both sides of 16 and two large ones; each block must come back aligned, with its exact
// size and tag, and every byte zero.
TEST(Memory, BlocksRecordSizeAndTagAndAreAlignedForAnyObject) {
    for (std::uint32_t size : {1u, 2u, 15u, 16u, 17u, 1000u, 65536u}) {
        auto* block = static_cast<std::uint8_t*>(memAlloc(size, 0x31));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_TRUE(isAligned(block)) << size;
        EXPECT_EQ(memBlockSize(block), size);
        EXPECT_EQ(memBlockTag(block), 0x31);
        for (std::uint32_t i = 0; i < size; ++i)
            ASSERT_EQ(block[i], 0) << "zero-filled byte " << i;
        memFree(block);
    }
}

// The tag's 0x80 bit is dropped: 0x90 reads back as 0x10.
TEST(Memory, TagBit0x80IsNotStored) {
    void* block = memAlloc(8, 0x90);
    EXPECT_EQ(memBlockTag(block), 0x10);
    memFree(block);
}

// Filling all 40 bytes leaves the recorded size intact, so size and tag are kept outside the bytes
// handed out.
TEST(Memory, HeaderSurvivesUserWritesUpToTheBlockEnd) {
    auto* block = static_cast<std::uint8_t*>(memAlloc(40, kTagRaw));
    std::memset(block, 0xAB, 40);
    EXPECT_EQ(memBlockSize(block), 40u);
    memFree(block);
}

// A pointer that memAlloc did not return, and null, both report size 0.
TEST(Memory, BlockSizeOfForeignPointerIsZero) {
    alignas(64) std::uint8_t notABlock[64] = {};
    EXPECT_EQ(memBlockSize(notABlock + 32), 0u);
    EXPECT_EQ(memBlockSize(nullptr), 0u);
}

TEST(Memory, GrowZeroFillsNewBytesAndKeepsOldOnes) {
    auto* block = static_cast<std::uint8_t*>(memAlloc(10, kTagRaw));
    std::memset(block, 0x5A, 10);
    // This form takes the pointer itself and updates it if the block moves, which is why the later
    // reads go through block; kTagZeroFill makes bytes 10 to 19 zero while 0 to 9 keep 0x5A.
    ASSERT_TRUE(memGrow(block, 20, kTagZeroFill));
    EXPECT_EQ(memBlockSize(block), 20u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(block[i], 0x5A);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(block[i], 0);
    EXPECT_TRUE(isAligned(block));
    memFree(block);
}

TEST(Memory, GrowMovesLargeBlocksAndKeepsTheStoredTag) {
    auto* block = static_cast<std::uint8_t*>(memAlloc(16, 0x30));
    std::memcpy(block, "sixteen bytes!!", 16);
    // Growing 16 bytes to 1 MiB with kTagRaw keeps the content and tag 0x30: the tag given to
    // memGrow does not replace the stored one.
    ASSERT_TRUE(memGrow(block, 1 << 20, kTagRaw));
    EXPECT_EQ(std::memcmp(block, "sixteen bytes!!", 16), 0);
    EXPECT_EQ(memBlockSize(block), 1u << 20);
    EXPECT_EQ(memBlockTag(block), 0x30);
    memFree(block);
}

// A smaller size is refused with the block untouched, an equal size succeeds without moving, and a
// null reference is refused.
TEST(Memory, GrowRefusesSmallerSizesNullReferencesAndAcceptsEqualSize) {
    void* block = memAlloc(32, kTagRaw);
    void* original = block;
    EXPECT_FALSE(memGrow(&block, 16, kTagRaw));
    EXPECT_EQ(block, original);
    EXPECT_EQ(memBlockSize(block), 32u);
    EXPECT_TRUE(memGrow(&block, 32, kTagRaw));
    EXPECT_EQ(block, original);
    EXPECT_FALSE(memGrow(static_cast<void**>(nullptr), 64, kTagRaw));
    memFree(block);
}

// Growing a null block allocates a new one of the requested size.
TEST(Memory, GrowOfNullBlockAllocates) {
    void* block = nullptr;
    ASSERT_TRUE(memGrow(&block, 24, kTagZeroFill));
    EXPECT_EQ(memBlockSize(block), 24u);
    memFree(block);
}

TEST(Memory, GrowInPlaceOnlyNeverMoves) {
    // A large block cannot grow by megabytes where it is; in-place growth must fail, not move.
    void* block = memAlloc(1 << 20, kTagRaw);
    void* original = block;
    EXPECT_FALSE(memGrow(&block, 64 << 20, kTagInPlaceOnly));
    EXPECT_EQ(block, original);
    EXPECT_EQ(memBlockSize(block), 1u << 20);
    // Growing by a byte or two stays within the allocator's slack, so it succeeds where it is.
    void* small = memAlloc(17, kTagRaw);
    void* smallOriginal = small;
    // Success is not required here; the check is only that, if it succeeds, the pointer is
    // unchanged and 18 is recorded.
    if (memGrow(&small, 18, kTagInPlaceOnly)) {
        EXPECT_EQ(small, smallOriginal);
        EXPECT_EQ(memBlockSize(small), 18u);
    }
    memFree(block);
    memFree(small);
}

// memShrink refuses a larger size, zero and null, accepts the current size, and records a smaller
// one such as 40.
TEST(Memory, ShrinkRulesAndRecordedSize) {
    void* block = memAlloc(100, kTagRaw);
    EXPECT_FALSE(memShrink(block, 200));
    EXPECT_FALSE(memShrink(block, 0));
    EXPECT_FALSE(memShrink(nullptr, 10));
    EXPECT_TRUE(memShrink(block, 100));
    EXPECT_TRUE(memShrink(block, 40));
    EXPECT_EQ(memBlockSize(block), 40u);
    memFree(block);
}

TEST(Memory, CountersGrowByOnePerSuccessfulCall) {
    const MemStatistics before = memStatistics();
    void* a = memAlloc(8, kTagRaw);
    void* b = memAlloc(8, kTagRaw);
    MemStatistics middle = memStatistics();
    // Two allocations raise both allocations and liveBlocks by 2; the two frees then raise frees
    // by 2 and bring liveBlocks back.
    EXPECT_EQ(middle.allocations, before.allocations + 2);
    EXPECT_EQ(middle.liveBlocks, before.liveBlocks + 2);
    memFree(a);
    memFree(b);
    const MemStatistics after = memStatistics();
    EXPECT_EQ(after.frees, before.frees + 2);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
}

// new on a HeapObject type goes through the allocator with kTagObject and exactly sizeof(Thing)
// bytes.
TEST(Memory, HeapObjectsComeFromTheAllocator) {
    struct Thing : HeapObject {
        std::uint64_t value = 7;
    };
    Thing* thing = new Thing;
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(memBlockSize(thing), sizeof(Thing));
    EXPECT_EQ(memBlockTag(thing), kTagObject);
    delete thing;
}

// Four threads each run 2000 rounds: allocate 16 to 79 bytes, stamp the first 16 with the thread
// number, grow to 200 to 499 bytes, and check byte 15 kept the stamp. Counter differences must be
// exactly 8000, so no concurrent update may be lost.
TEST(Memory, ConcurrentAllocationsFromManyThreadsStayConsistent) {
    const MemStatistics before = memStatistics();
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    std::atomic<int> corrupted{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &corrupted] {
            for (int i = 0; i < kRounds; ++i) {
                auto* block = static_cast<std::uint8_t*>(memAlloc(std::uint32_t(16 + i % 64), kTagRaw));
                std::memset(block, t, 16);
                if (!memGrow(block, std::uint32_t(200 + i % 300), kTagRaw) || block[15] != t)
                    ++corrupted;
                memFree(block);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    const MemStatistics after = memStatistics();
    EXPECT_EQ(after.allocations - before.allocations, std::uint32_t(kThreads * kRounds));
    EXPECT_EQ(after.frees - before.frees, std::uint32_t(kThreads * kRounds));
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
}

TEST(Memory, ShutdownReleasesEverythingAndLaterCallsAreHarmless) {
    // Runs in a child process: after memShutdown, allocation returns null, freeing a block from
    // the released heap must not crash, and memStartup does not bring the allocator back; exit
    // code 0 only if all hold.
    EXPECT_EXIT(
        {
            void* leftOver = memAlloc(64, kTagRaw);
            memShutdown();
            const bool ok = !memIsRunning() && memAlloc(8, kTagRaw) == nullptr;
            memFree(leftOver); // already released with the heap: must not crash
            memStartup();      // a shut-down allocator stays down
            std::exit(ok && !memIsRunning() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The owning thread may acquire again, raising the depth; only the last release clears the owner
// to 0, and a release while not held leaves the depth at 0.
TEST(AllocLock, IsRecursiveAndTracksOwnerAndDepth) {
    AllocLock lock;
    lock.acquire();
    lock.acquire();
    EXPECT_EQ(lock.depth(), 2u);
    EXPECT_EQ(lock.owner(), currentThreadNumber());
    lock.release();
    EXPECT_EQ(lock.depth(), 1u);
    lock.release();
    EXPECT_EQ(lock.depth(), 0u);
    EXPECT_EQ(lock.owner(), 0u);
    lock.release(); // not held: ignored
    EXPECT_EQ(lock.depth(), 0u);
}

// A release from a thread that is not the owner leaves the depth at 1; the waiter must not get in
// during the 20 ms sleep and must get in once the owner releases.
TEST(AllocLock, ReleaseByAnotherThreadIsIgnoredAndWaitersBlockUntilFree) {
    AllocLock lock;
    lock.acquire();
    std::thread([&] { lock.release(); }).join();
    EXPECT_EQ(lock.depth(), 1u);

    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        lock.acquire();
        entered = true;
        lock.release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    lock.release();
    waiter.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(lock.depth(), 0u);
}

TEST(HeapBackend, DestroyReleasesEveryBlockAndWalkSeesThem) {
    HeapBackend heap;
    heap.create();
    void* a = heap.alloc(10);
    void* b = heap.alloc(20);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(heap.validate());
    std::size_t seen = 0;
    // Summing in-use bytes gives 30, the 10 and 20 requested, so walk reports each block with its
    // requested size.
    heap.walk(
        [](void*, std::size_t bytes, bool inUse, void* user) {
            *static_cast<std::size_t*>(user) += inUse ? bytes : 0;
            return true;
        },
        &seen);
    EXPECT_EQ(seen, 30u);
    // With the third argument false the block may not move, so growing to 1 MiB fails with null;
    // with true it moves and the block count stays 2.
    EXPECT_EQ(heap.resize(a, 1 << 20, false, 16), nullptr) << "in place only must not move";
    void* moved = heap.resize(a, 1 << 20, true, 16);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(heap.blockCount(), 2u);
    EXPECT_TRUE(heap.validate());
    // destroy releases every block, leaving the count at 0; memoryStatus must still report a
    // positive total with available no larger than it.
    heap.destroy();
    EXPECT_EQ(heap.blockCount(), 0u);
    std::uint64_t total = 0, available = 0;
    heap.memoryStatus(total, available);
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
}
