// The owners of allocator blocks, of released references and of arrays of owned pointers: each
// thing is given back exactly once, moves hand it over, release gives it up, order is kept.

#include "platform/BlockPtr.h"
#include "platform/OwningPtrArray.h"
#include "platform/ReleasePtr.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using platform::BlockPtr;
using platform::OwningPtrArray;
using platform::ReleasePtr;

namespace {

// Counts the allocator's blocks not yet freed; the fixture compares it before and after each test.
std::uint32_t liveBlocks() {
    return platform::memStatistics().liveBlocks;
}

// A running total of frees. Tests compare it with a value read just before, never with an absolute
// number.
std::uint32_t frees() {
    return platform::memStatistics().frees;
}

// Every test must give all its blocks back.
class Owners : public ::testing::Test {
  protected:
    // The snapshot is taken per test, so blocks held elsewhere in the process do not count. Any
    // block a test leaves behind shows in TearDown as a difference.
    void SetUp() override { liveAtStart_ = liveBlocks(); }
    void TearDown() override { EXPECT_EQ(liveBlocks(), liveAtStart_) << "a block was not freed"; }

  private:
    std::uint32_t liveAtStart_ = 0;
};

// A reference-counted object that writes its name into a log when its last reference goes.
struct Counted {
    // It starts with one reference, as if just created. A holder that adopts it and releases once
    // takes the count to zero and logs the name.
    Counted(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    unsigned long AddRef() { return ++references; }
    // `releases` counts every call, apart from `references`, so tests can see how often a
    // reference was given back even when the count never reaches zero.
    unsigned long Release() {
        ++releases;
        if (--references == 0)
            log.push_back(name);
        return references;
    }
    std::string name;
    // The caller's vector, which must outlive the object.
    std::vector<std::string>& log;
    unsigned long references = 1;
    int releases = 0;
};

// An object whose destructor writes its name into a log.
struct Logged {
    // Logs its name only when destroyed, so the log shows the order in which an owner disposed of
    // its elements.
    Logged(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    ~Logged() { log.push_back(name); }
    std::string name;
    std::vector<std::string>& log;
};

// ---- BlockPtr ---------------------------------------------------------------------------------

TEST_F(Owners, BlockPtrFreesItsBlockOnceAtTheEndOfItsLife) {
    // Measured as a difference, since other code in the process may already have freed blocks.
    const std::uint32_t freesBefore = frees();
    {
        BlockPtr<char> text(platform::memCopyString("owned"));
        ASSERT_TRUE(text);
        EXPECT_STREQ(text.get(), "owned");
        EXPECT_EQ(text[1], 'w');
    }
    // Exactly one free when `text` leaves its scope.
    EXPECT_EQ(frees(), freesBefore + 1);
    { BlockPtr<char> empty; } // owns nothing, frees nothing
    EXPECT_EQ(frees(), freesBefore + 1);
}

TEST_F(Owners, BlockPtrMoveHandsTheBlockOver) {
    BlockPtr<char> from(platform::memCopyString("moving"));
    char* block = from.get();
    // After the move, `to` holds the same address and `from` is left empty.
    BlockPtr<char> to(std::move(from));
    EXPECT_FALSE(from) << "the moved-from owner holds nothing";
    EXPECT_EQ(to.get(), block);

    BlockPtr<char> other(platform::memCopyString("replaced"));
    const std::uint32_t freesBefore = frees();
    // Before taking `block`, `other` frees the "replaced" block it held, which is the one extra
    // free checked below.
    other = std::move(to);
    EXPECT_EQ(frees(), freesBefore + 1) << "the block it held before is freed";
    EXPECT_EQ(other.get(), block);
    EXPECT_FALSE(to);

    // A self-move must leave the block where it is. Freeing the old block first would free the
    // very block being taken.
    other = std::move(other);
    EXPECT_EQ(other.get(), block) << "moving onto itself keeps the block";
}

TEST_F(Owners, BlockPtrReleaseGivesTheBlockUpAndResetReplacesIt) {
    BlockPtr<char> text(platform::memCopyString("given up"));
    // From here on the caller owns the block and must free it itself.
    char* block = text.release();
    EXPECT_FALSE(text);
    const std::uint32_t freesBefore = frees();
    text.reset();
    EXPECT_EQ(frees(), freesBefore) << "a released block is not the owner's to free";
    // "given up" is 8 characters plus its terminating NUL, which makes 9.
    EXPECT_EQ(platform::memBlockSize(block), 9u) << "the block is still alive";
    // Freed by hand, or the fixture's TearDown would report a leak.
    platform::memFree(block);

    text.reset(platform::memCopyString("first"));
    char* first = text.get();
    // Resetting to the pointer already held keeps the block rather than freeing it and leaving
    // `get()` pointing at freed memory.
    text.reset(first);
    EXPECT_STREQ(text.get(), "first") << "taking the block already held keeps it";
    // Frees "first" and takes the new block.
    text.reset(platform::memCopyString("second"));
    EXPECT_STREQ(text.get(), "second");
    // Frees "second", so the test ends with as many live blocks as it began with.
    text.reset();
    EXPECT_FALSE(text);
}

// ---- ReleasePtr -------------------------------------------------------------------------------

TEST(ReleasePtr, ReleasesItsReferenceOnceAtTheEndOfItsLife) {
    std::vector<std::string> log;
    Counted object("object", log);
    {
        // The holder adopts the existing reference without AddRef: the count goes 1 to 0 on its
        // single Release.
        ReleasePtr<Counted> holder(&object);
        EXPECT_EQ(holder.get(), &object);
        EXPECT_EQ(holder->name, "object");
    }
    EXPECT_EQ(object.releases, 1);
    EXPECT_EQ(log, std::vector<std::string>{"object"});
}

TEST(ReleasePtr, MoveHandsTheReferenceOver) {
    std::vector<std::string> log;
    Counted first("first", log);
    Counted second("second", log);
    {
        ReleasePtr<Counted> a(&first);
        // A move transfers the reference, so `a` becomes empty and nothing is released.
        ReleasePtr<Counted> b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(first.releases, 0) << "a move releases nothing";

        ReleasePtr<Counted> c(&second);
        // `c` releases its reference to `second` (1 to 0, logged) before taking `first` from `b`.
        c = std::move(b);
        EXPECT_EQ(second.releases, 1) << "the reference it held before is released";
        EXPECT_EQ(c.get(), &first);
    }
    // At scope end only `c` holds `first`; the moved-from `a` and `b` release nothing.
    EXPECT_EQ(first.releases, 1);
    EXPECT_EQ(second.releases, 1);
}

TEST(ReleasePtr, ReleaseGivesTheReferenceUp) {
    std::vector<std::string> log;
    Counted object("object", log);
    {
        ReleasePtr<Counted> holder(&object);
        // The reference now belongs to the caller, so the holder's destructor releases nothing.
        Counted* given = holder.release();
        EXPECT_EQ(given, &object);
        EXPECT_FALSE(holder);
    }
    EXPECT_EQ(object.releases, 0);
}

TEST(ReleasePtr, ResetReleasesTheOldReferenceEvenForTheSameObject) {
    std::vector<std::string> log;
    Counted object("object", log);
    ReleasePtr<Counted> holder(&object);
    // The count is now 2. reset(&object) adopts the new reference and releases the old one,
    // although both point at the same object: 2 becomes 1, with one release.
    object.AddRef(); // a second reference, adopted below
    holder.reset(&object);
    EXPECT_EQ(object.releases, 1) << "each reference is given back once";
    EXPECT_EQ(object.references, 1u);
    // The last release takes the count from 1 to 0, so the name is logged once.
    holder.reset();
    EXPECT_EQ(object.releases, 2);
    EXPECT_EQ(log, std::vector<std::string>{"object"});
}

TEST(ReleasePtr, PutReleasesFirstAndTakesWhatTheCreationCallWrites) {
    std::vector<std::string> log;
    Counted old("old", log);
    Counted created("created", log);
    ReleasePtr<Counted> holder(&old);
    // Stands for a creation function that writes a new object's address through an out-pointer.
    auto create = [&](Counted** out) { *out = &created; };
    // put() first releases "old" (1 to 0, logged), then hands out the address of the held pointer
    // for the call to fill.
    create(holder.put());
    EXPECT_EQ(old.releases, 1);
    EXPECT_EQ(holder.get(), &created);
    holder.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"old", "created"}));
}

// ---- OwningPtrArray ---------------------------------------------------------------------------

TEST_F(Owners, OwningPtrArrayDisposesFirstToLastAtDestruction) {
    std::vector<std::string> log;
    {
        OwningPtrArray<Logged> array(2); // small steps: the storage grows twice
        for (const char* name : {"a", "b", "c", "d", "e"})
            ASSERT_GE(array.add(new Logged(name, log)), 0);
        EXPECT_EQ(array.count(), 5u);
        EXPECT_EQ(array.get(2)->name, "c");
        EXPECT_TRUE(log.empty());
    }
    // Disposal follows the order in which the elements were added.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(Owners, OwningPtrArrayClearDisposesInOrderAndCanBeFilledAgain) {
    std::vector<std::string> log;
    OwningPtrArray<Logged> array;
    ASSERT_EQ(array.add(new Logged("first", log)), 0);
    // The null slot takes index 1, so "second" gets index 2. Only the two objects are logged when
    // the array is cleared.
    ASSERT_EQ(array.add(nullptr), 1) << "a null element is held";
    ASSERT_EQ(array.add(new Logged("second", log)), 2);
    array.clear();
    EXPECT_EQ(array.count(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));

    ASSERT_EQ(array.add(new Logged("again", log)), 0);
    array.clear();
    // Clearing an already empty array disposes of nothing.
    array.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "again"})) << "each element disposed once";
}

TEST_F(Owners, OwningPtrArrayDisposesWhileTheOthersAreStillHeld) {
    // An element's teardown may look at its siblings (an effect at its layer's list).
    struct Watcher {
        // Records how many elements the array still reports at the moment this element is
        // destroyed.
        ~Watcher() { seen->push_back(array->count()); }
        OwningPtrArray<Watcher>* array;
        std::vector<std::uint32_t>* seen;
    };
    std::vector<std::uint32_t> seen;
    {
        OwningPtrArray<Watcher> array;
        for (int i = 0; i < 3; ++i)
            ASSERT_GE(array.add(new Watcher{&array, &seen}), 0);
    }
    // The count stays 3 for each destruction, so elements leave the count only after all of them
    // have been disposed of.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{3, 3, 3}));
}

TEST_F(Owners, OwningPtrArrayRemovalDisposesOnlyTheRemovedElement) {
    std::vector<std::string> log;
    OwningPtrArray<Logged> array;
    for (const char* name : {"a", "b", "c"})
        ASSERT_GE(array.add(new Logged(name, log)), 0);
    // Disposes of "b" and moves "c" down from index 2 to index 1.
    EXPECT_TRUE(array.removeAt(1));
    EXPECT_EQ(log, std::vector<std::string>{"b"});
    ASSERT_EQ(array.count(), 2u);
    EXPECT_EQ(array.get(1)->name, "c") << "the later elements close the gap";
    // With only two elements left, index 2 is past the end: false, and nothing is disposed of.
    EXPECT_FALSE(array.removeAt(2));

    // take removes "a" without destroying it; the caller now owns it.
    Logged* taken = array.take(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->name, "a");
    EXPECT_EQ(log, std::vector<std::string>{"b"}) << "take hands the element over undisposed";
    // An index out of range yields null and leaves the array unchanged.
    EXPECT_EQ(array.take(5), nullptr);
    delete taken;
    array.clear();
    // "a" comes from the manual delete, "c" from clear.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(Owners, OwningPtrArrayMoveHandsTheElementsOver) {
    std::vector<std::string> log;
    OwningPtrArray<Logged> from;
    ASSERT_GE(from.add(new Logged("moved", log)), 0);
    OwningPtrArray<Logged> to(std::move(from));
    EXPECT_EQ(from.count(), 0u);
    ASSERT_EQ(to.count(), 1u);

    OwningPtrArray<Logged> other;
    ASSERT_GE(other.add(new Logged("replaced", log)), 0);
    // Move assignment first disposes of "replaced", which `other` held, then takes over "moved".
    other = std::move(to);
    EXPECT_EQ(log, std::vector<std::string>{"replaced"}) << "what it held before is disposed";
    other.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"replaced", "moved"}));
}

TEST(OwningPtrArray, ReleaseDisposalGivesEachReferenceBackInOrder) {
    std::vector<std::string> log;
    Counted a("a", log), b("b", log);
    {
        // With ReleaseDisposal the array calls Release instead of delete, so it can hold stack
        // objects that start with one reference each.
        OwningPtrArray<Counted, platform::ReleaseDisposal<Counted>> references;
        ASSERT_GE(references.add(&a), 0);
        ASSERT_GE(references.add(&b), 0);
    }
    EXPECT_EQ(a.releases, 1);
    EXPECT_EQ(b.releases, 1);
    // Each count goes 1 to 0 in order of addition, so the names are logged a then b.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

} // namespace
