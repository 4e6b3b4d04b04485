/*
 * Exercises the library's growable arrays, for strings, pointers, central records, string pairs
 * and a generic RecordArray. The tests cover growth by a power-of-two step, range checks,
 * shrinking, deep copies, arguments taken from the array itself, moves and swaps by equality, and
 * failed element copies. The fixture compares the allocator's live-block count before and after
 * each test, so any storage or string left unfreed fails it. The helpers make strings long enough
 * to own a block, fake pointers in multiples of 16, a Fallible element whose copy fails on demand,
 * and an Entry that must be moved by its constructors.
 */
#include "platform/CentralRecordArray.h"
#include "platform/PtrArray.h"
#include "platform/StringArray.h"
#include "platform/StringPairArray.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using platform::CentralRecordArray;
using platform::LibString;
using platform::PtrArray;
using platform::StringArray;
using platform::StringPair;
using platform::StringPairArray;

namespace {

// Every test's arrays must give all their blocks back.
class DynArrayTest : public ::testing::Test {
  protected:
    void SetUp() override { liveAtStart_ = platform::memStatistics().liveBlocks; }
    // Arrays local to a test body are destroyed before TearDown runs, so their blocks already
    // count as returned.
    void TearDown() override { EXPECT_EQ(platform::memStatistics().liveBlocks, liveAtStart_); }

  private:
    std::uint32_t liveAtStart_ = 0;
};

// Long enough to live in an allocator block.
std::string longText(int i) {
    return "a text long enough for a block #" + std::to_string(i);
}

// The array must start empty: each add must return the next index, 0 to n - 1. A failed ASSERT
// leaves fill early but lets the caller go on.
void fill(StringArray& array, int n) {
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(array.add(LibString(longText(i).c_str())), i);
}

std::vector<std::string> texts(const StringArray& array) {
    std::vector<std::string> result;
    for (std::uint32_t i = 0; i < array.count(); ++i)
        result.emplace_back(array.at(i)->c_str());
    return result;
}

// The values are never dereferenced; multiples of 16 keep them distinct and aligned, and values
// divides by 16 to get n back, so ptr(3) holds 48 and reads back as 3.
void* ptr(std::uintptr_t n) {
    return reinterpret_cast<void*>(n * 16);
}

std::vector<std::uintptr_t> values(const PtrArray& array) {
    std::vector<std::uintptr_t> result;
    for (std::uint32_t i = 0; i < array.count(); ++i)
        result.push_back(reinterpret_cast<std::uintptr_t>(*array.at(i)) / 16);
    return result;
}

// An element whose copy fails on demand, as a string's would when memory runs out.
struct Fallible {
    // Every assign decrements the counter, failed ones included. With 1 left, the first copy
    // succeeds (1 > 0, then 0) and the second fails (0 <= 0). The large start value means copies
    // do not fail until a test lowers it.
    static inline int copiesLeft = 1 << 30;
    int value = 0;
    bool assign(const Fallible& other) {
        if (copiesLeft-- <= 0)
            return false;
        value = other.value;
        return true;
    }
    bool operator==(const Fallible&) const = default;
};

// Shaped like an archive entry: a string, integers and an array of string pairs, equal by name.
// It declares no bitwise relocation, so its array moves it with its constructors.
struct Entry {
    LibString name;
    std::int32_t method = 0;
    std::uint64_t size = 0;
    StringPairArray properties;
    // The constructors leave self to this initializer, so each object points at itself; a
    // byte-wise move would carry the source's address instead.
    const Entry* self = this; // catches a bitwise move

    Entry() = default;
    Entry(const Entry& other)
        : name(other.name), method(other.method), size(other.size), properties(other.properties) {}
    Entry(Entry&& other) noexcept
        : name(std::move(other.name)), method(other.method), size(other.size),
          properties(std::move(other.properties)) {}
    // Assignment leaves self alone, since it already names this object.
    Entry& operator=(const Entry& other) {
        name = other.name;
        method = other.method;
        size = other.size;
        properties = other.properties;
        return *this;
    }
    Entry& operator=(Entry&& other) noexcept {
        name = std::move(other.name);
        method = other.method;
        size = other.size;
        properties = std::move(other.properties);
        return *this;
    }
};
// Entries compare equal by name alone, so a probe with only a name finds an entry whose size and
// properties differ.
struct SameName {
    bool operator()(const Entry& a, const Entry& b) const { return a.name == b.name; }
};
using EntryArray = platform::RecordArray<Entry, SameName>;

static_assert(platform::TriviallyRelocatable<LibString> && platform::TriviallyRelocatable<StringPair>);
// Entry has user-written moves and no relocation declaration, so its array must use those moves
// rather than copy bytes.
static_assert(!platform::TriviallyRelocatable<Entry>);
static_assert(platform::ReportsCopyFailure<LibString> && platform::ReportsCopyFailure<StringPairArray>);

} // namespace

// The default step is 32: capacity goes from 0 to 32 over the first 32 appends and to 64 on the
// 33rd.
TEST_F(DynArrayTest, GrowsByTheStepAndIndexesItsOwnElements) {
    StringArray strings;
    EXPECT_EQ(strings.capacity(), 0u);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(strings.appendDefault(), i);
    EXPECT_EQ(strings.capacity(), 32u);
    EXPECT_EQ(strings.appendDefault(), 32);
    EXPECT_EQ(strings.capacity(), 64u);
    for (std::uint32_t i = 0; i < strings.count(); ++i)
        EXPECT_EQ(strings.indexOf(strings.at(i)), std::int32_t(i));
    LibString outsider;
    EXPECT_EQ(strings.indexOf(&outsider), -1);
    EXPECT_EQ(strings.indexOf(strings.at(strings.count())), -1);
    auto* inside = reinterpret_cast<const LibString*>(reinterpret_cast<const char*>(strings.at(1)) + 1);
    EXPECT_EQ(strings.indexOf(inside), -1);

    PtrArray pointers;
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(pointers.add(ptr(i)), i);
    EXPECT_EQ(pointers.capacity(), 64u);
    EXPECT_EQ(pointers.indexOf(pointers.at(32)), 32);
}

// The constructor argument is the growth step. Appending 40 to an empty array gives capacity 40.
// Inserting 5 makes the count 45, which rounds up to the next multiple of 8, 48. reserve with
// false sets capacity 50 without touching the count.
TEST_F(DynArrayTest, RoundsAdditionsOfManyUpToTheStep) {
    StringArray source;
    fill(source, 40);
    StringArray copy(8);
    EXPECT_EQ(copy.appendAll(source), 0);
    EXPECT_EQ(copy.capacity(), 40u);
    ASSERT_TRUE(copy.insertDefaults(3, 5));
    EXPECT_EQ(copy.capacity(), 48u);
    ASSERT_TRUE(copy.reserve(50, false));
    EXPECT_EQ(copy.capacity(), 50u);
    EXPECT_EQ(copy.count(), 45u);
    // 20 is rounded up to the next power of two, 32.
    EXPECT_EQ(PtrArray(20).growthStep(), 32u); // not a power of two: rounded up
}

// Each call below reaches past the count of 5 or overflows it. Index 5 is allowed only as an
// insertion point, and every refusal must leave the contents unchanged.
TEST_F(DynArrayTest, RefusesRangesBeyondTheCount) {
    StringArray strings;
    fill(strings, 5);
    const auto before = texts(strings);
    EXPECT_FALSE(strings.removeRange(3, 3));
    EXPECT_FALSE(strings.removeRange(1, UINT32_MAX)); // index + n wraps in 32 bits
    EXPECT_FALSE(strings.removeAt(5));
    EXPECT_FALSE(strings.insertDefaults(6, 1));
    EXPECT_FALSE(strings.insert(6, LibString("x")));
    EXPECT_FALSE(strings.insertDefaults(5, UINT32_MAX));
    EXPECT_FALSE(strings.swapAt(0, 5));
    EXPECT_FALSE(strings.moveTo(*strings.at(0), 5));
    EXPECT_FALSE(strings.reserve(UINT32_MAX, true));
    EXPECT_EQ(texts(strings), before);

    // Removing indexes 1 to 3 leaves texts 0 and 4, and inserting at index 2, the count, appends.
    EXPECT_TRUE(strings.removeRange(1, 3));
    EXPECT_EQ(texts(strings), (std::vector<std::string>{longText(0), longText(4)}));
    EXPECT_TRUE(strings.insertDefaults(2, 2)); // at the end
    EXPECT_EQ(strings.count(), 4u);
    EXPECT_TRUE(strings.at(3)->isEmpty());
}

// After removing the first 30, the ten left are texts 30 to 39. shrink accepts the current
// capacity, refuses anything above it, and below the count destroys the surplus elements.
TEST_F(DynArrayTest, ShrinksOnlyWhenAskedAndNeverGrows) {
    StringArray strings;
    fill(strings, 40); // capacity 64
    EXPECT_TRUE(strings.removeRange(0, 30));
    EXPECT_EQ(strings.capacity(), 64u);
    EXPECT_TRUE(strings.shrink(64));
    EXPECT_FALSE(strings.shrink(65));
    EXPECT_EQ(strings.capacity(), 64u);
    EXPECT_TRUE(strings.shrink(4)); // destroys elements 4..9
    EXPECT_EQ(strings.capacity(), 4u);
    EXPECT_EQ(texts(strings),
              (std::vector<std::string>{longText(30), longText(31), longText(32), longText(33)}));

    const std::uint32_t live = platform::memStatistics().liveBlocks;
    EXPECT_TRUE(strings.shrink(0));
    EXPECT_EQ(strings.count(), 0u);
    EXPECT_EQ(strings.capacity(), 0u);
    EXPECT_EQ(platform::memStatistics().liveBlocks, live - 5); // storage and four texts
}

// For pointers, shrink(4) resizes the same block down to exactly four pointers. A later larger
// request succeeds only if the allocator can grow that block where it is. Otherwise, as with 1 <<
// 24, the capacity is left at 20.
TEST_F(DynArrayTest, PointerArrayResizesItsBlockInPlaceOnShrinkToMore) {
    PtrArray pointers;
    for (int i = 0; i < 32; ++i)
        ASSERT_GE(pointers.add(ptr(i)), 0);
    void* const* storage = pointers.at(0);
    EXPECT_TRUE(pointers.shrink(4));
    EXPECT_EQ(pointers.capacity(), 4u);
    EXPECT_EQ(pointers.count(), 4u);
    EXPECT_EQ(platform::memBlockSize(storage), 4 * sizeof(void*));
    EXPECT_TRUE(pointers.shrink(20)); // the block still has room where it is
    EXPECT_EQ(pointers.capacity(), 20u);
    EXPECT_EQ(pointers.at(0), storage);
    EXPECT_FALSE(pointers.shrink(1u << 24)); // would have to move
    EXPECT_EQ(pointers.capacity(), 20u);
    EXPECT_EQ(values(pointers), (std::vector<std::uintptr_t>{0, 1, 2, 3}));
}

// reserve with true sets the count: three zero-filled records are added here, and later six
// strings are cut to two. Records compare by content, so a probe with byte 41 set to 7 finds and
// removes record 1.
TEST_F(DynArrayTest, ReserveWithCountAddsDefaultsAndDropsTheRest) {
    CentralRecordArray records;
    ASSERT_TRUE(records.reserve(3, true));
    EXPECT_EQ(records.count(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        for (std::uint8_t byte : records.at(i)->bytes)
            ASSERT_EQ(byte, 0);
    records.at(1)->bytes[41] = 7;
    platform::CentralRecord probe{};
    probe.bytes[41] = 7;
    EXPECT_EQ(records.indexOf(records.at(1)), 1);
    EXPECT_TRUE(records.contains(probe));
    EXPECT_TRUE(records.remove(probe));
    EXPECT_FALSE(records.contains(probe));

    StringArray strings;
    fill(strings, 6);
    ASSERT_TRUE(strings.reserve(2, true));
    EXPECT_EQ(texts(strings), (std::vector<std::string>{longText(0), longText(1)}));
}

// add and insert each make their own buffer, so changing the source afterwards reaches neither
// copy.
TEST_F(DynArrayTest, KeepsDeepCopiesThroughEveryOperation) {
    LibString source(longText(1).c_str());
    StringArray strings;
    ASSERT_EQ(strings.add(source), 0);
    ASSERT_TRUE(strings.insert(0, source));
    EXPECT_NE(strings.at(0)->c_str(), source.c_str());
    EXPECT_NE(strings.at(0)->c_str(), strings.at(1)->c_str());
    source.data()[0] = 'X';
    EXPECT_EQ(*strings.at(0), longText(1).c_str());
    EXPECT_EQ(*strings.at(1), longText(1).c_str());

    ASSERT_GE(strings.add(LibString("short")), 0);
    // Both calls find elements by equality with temporaries. From [L1, L1, short], moving "short"
    // to 0 gives [short, L1, L1], and swapping it with the first L1 gives [L1, short, L1].
    ASSERT_TRUE(strings.moveTo(LibString("short"), 0));
    ASSERT_TRUE(strings.swap(LibString("short"), LibString(longText(1).c_str())));
    EXPECT_EQ(texts(strings), (std::vector<std::string>{longText(1), "short", longText(1)}));

    // assign copies deeply: later edits to strings do not reach copy.
    StringArray copy;
    ASSERT_TRUE(copy.assign(strings));
    strings.at(0)->data()[0] = 'Y';
    ASSERT_TRUE(strings.at(2)->assign("changed"));
    EXPECT_EQ(texts(copy), (std::vector<std::string>{longText(1), "short", longText(1)}));
}

// Each argument refers into the array itself. The add runs when the storage is full and must move,
// yet the value of element 5 must still land at index 32.
TEST_F(DynArrayTest, AcceptsItsOwnElementsAsArguments) {
    StringArray strings;
    fill(strings, 32); // full: the next add moves the storage
    ASSERT_EQ(strings.add(*strings.at(5)), 32);
    EXPECT_EQ(*strings.at(32), longText(5).c_str());
    ASSERT_TRUE(strings.insert(1, *strings.at(3)));
    EXPECT_EQ(*strings.at(1), longText(3).c_str());

    StringArray small;
    fill(small, 3);
    // appendAll with itself doubles [0, 1, 2] and returns 3, the first new index. insertAll then
    // puts all six at index 1, giving twelve. removeAll of text 0 takes all four copies, leaving
    // eight.
    ASSERT_EQ(small.appendAll(small), 3);
    ASSERT_TRUE(small.insertAll(1, small));
    EXPECT_EQ(texts(small), (std::vector<std::string>{longText(0), longText(0), longText(1), longText(2),
                                                      longText(0), longText(1), longText(2), longText(1),
                                                      longText(2), longText(0), longText(1), longText(2)}));
    EXPECT_TRUE(small.removeAll(*small.at(4))); // the key itself is among the removed
    EXPECT_EQ(texts(small), (std::vector<std::string>{longText(1), longText(2), longText(1), longText(2),
                                                      longText(1), longText(2), longText(1), longText(2)}));
    // Assigning the array to itself keeps all eight elements.
    EXPECT_TRUE(small.assign(small));
    EXPECT_EQ(small.count(), 8u);
}

TEST_F(DynArrayTest, MovesAndSwapsElementsByEquality) {
    PtrArray pointers;
    for (int i = 0; i < 5; ++i)
        ASSERT_GE(pointers.add(ptr(i)), 0);
    // moveTo takes the first equal element out and puts it back at the index: [0, 1, 2, 3, 4]
    // becomes [0, 2, 3, 1, 4], then [4, 0, 2, 3, 1]. moveToEnd(0) gives [4, 2, 3, 1, 0], and
    // swapping 4 with 3 gives [3, 2, 4, 1, 0].
    EXPECT_TRUE(pointers.moveTo(ptr(1), 3));
    EXPECT_EQ(values(pointers), (std::vector<std::uintptr_t>{0, 2, 3, 1, 4}));
    EXPECT_TRUE(pointers.moveTo(ptr(4), 0));
    EXPECT_EQ(values(pointers), (std::vector<std::uintptr_t>{4, 0, 2, 3, 1}));
    EXPECT_TRUE(pointers.moveToEnd(ptr(0)));
    EXPECT_TRUE(pointers.swap(ptr(4), ptr(3)));
    EXPECT_EQ(values(pointers), (std::vector<std::uintptr_t>{3, 2, 4, 1, 0}));
    // The swap and moveToEnd calls with a value not present return false. swapAt then gives [0, 2,
    // 4, 1, 3], and get casts element 0.
    EXPECT_FALSE(pointers.swap(ptr(4), ptr(9)));
    EXPECT_FALSE(pointers.moveToEnd(ptr(9)));
    EXPECT_TRUE(pointers.swapAt(0, 4));
    EXPECT_EQ(pointers.get<char>(0), static_cast<char*>(ptr(0)));

    // After the insert the array is [0, 2, 0, 4, 1, 3]. remove drops only the first 0, while
    // removeAll later drops every 0 and reports false once none are left.
    ASSERT_TRUE(pointers.insert(2, ptr(0)));
    EXPECT_TRUE(pointers.remove(ptr(0)));
    EXPECT_EQ(values(pointers), (std::vector<std::uintptr_t>{2, 0, 4, 1, 3}));
    ASSERT_GE(pointers.add(ptr(0)), 0);
    EXPECT_TRUE(pointers.removeAll(*pointers.at(1)));
    EXPECT_FALSE(pointers.removeAll(ptr(0)));
    EXPECT_EQ(values(pointers), (std::vector<std::uintptr_t>{2, 4, 1, 3}));

    // The copy constructor's copy is independent of the source, which is cleared. insertAll with
    // itself at index 2 turns [2, 4, 1, 3] into [2, 4, 2, 4, 1, 3, 1, 3].
    PtrArray copy(pointers);
    pointers.clear();
    EXPECT_EQ(values(copy), (std::vector<std::uintptr_t>{2, 4, 1, 3}));
    EXPECT_TRUE(copy.insertAll(2, copy));
    EXPECT_EQ(values(copy), (std::vector<std::uintptr_t>{2, 4, 2, 4, 1, 3, 1, 3}));
}

// A pair is found only when both the name and the value match.
TEST_F(DynArrayTest, ComparesStringPairsByNameAndValue) {
    StringPairArray pairs;
    StringPair pair{LibString("name"), LibString("value")};
    ASSERT_GE(pairs.add(pair), 0);
    EXPECT_TRUE(pairs.contains(pair));
    EXPECT_FALSE(pairs.contains(StringPair{LibString("name"), LibString("other")}));
    EXPECT_FALSE(pairs.contains(StringPair{LibString("other"), LibString("value")}));
}

// With 0 copies left, add and insert fail on their only copy. With 1 left, the multi-element calls
// copy one element and then fail on the second. Every failed call must leave the array holding
// exactly 0, 1 and 2.
TEST_F(DynArrayTest, LeavesTheArrayUnchangedWhenAnElementCopyFails) {
    platform::RecordArray<Fallible> array;
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(array.add(Fallible{i}), 0);
    platform::RecordArray<Fallible> other;
    ASSERT_GE(other.add(Fallible{7}), 0);
    ASSERT_GE(other.add(Fallible{8}), 0);

    Fallible::copiesLeft = 0;
    EXPECT_EQ(array.add(Fallible{9}), -1);
    EXPECT_FALSE(array.insert(1, Fallible{9}));
    Fallible::copiesLeft = 1; // the second copy fails
    EXPECT_EQ(array.appendAll(other), -1);
    Fallible::copiesLeft = 1;
    EXPECT_FALSE(array.insertAll(1, other));
    Fallible::copiesLeft = 1;
    EXPECT_FALSE(array.assign(other));
    // copiesLeft is static and shared, so it is restored for later tests.
    Fallible::copiesLeft = 1 << 30;

    ASSERT_EQ(array.count(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(array.at(i)->value, i);
}

// Forty adds outgrow the default step, and inserting at 0 and then removing it shifts every entry.
// All of these moves must go through Entry's constructors, so each entry's self still names its
// own address and its property value still equals its name.
TEST_F(DynArrayTest, MovesElementsThatAreNotBitwiseRelocatable) {
    EntryArray entries;
    for (int i = 0; i < 40; ++i) {
        Entry entry;
        ASSERT_TRUE(entry.name.assign(longText(i).c_str()));
        entry.size = i;
        ASSERT_GE(entry.properties.add(StringPair{LibString("key"), LibString(longText(i).c_str())}), 0);
        ASSERT_EQ(entries.add(entry), i);
    }
    ASSERT_TRUE(entries.insertDefault(0));
    ASSERT_TRUE(entries.removeAt(0));
    Entry probe;
    ASSERT_TRUE(probe.name.assign(longText(7).c_str()));
    // The probe matches text 7 by name alone and moves it to the front, which the size of 7 at
    // index 0 confirms.
    EXPECT_TRUE(entries.moveTo(probe, 0)); // found by name alone
    for (std::uint32_t i = 0; i < entries.count(); ++i) {
        const Entry& entry = *entries.at(i);
        EXPECT_EQ(entry.self, &entry);
        EXPECT_EQ(entry.properties.at(0)->value, entry.name);
    }
    EXPECT_EQ(entries.at(0)->size, 7u);
}
