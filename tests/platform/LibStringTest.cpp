/*
 * Tests LibString, a string that keeps up to twelve characters inside the object and moves longer
 * text into a block from the platform allocator, tagged kTagString and sized exactly to the text
 * plus its terminator. The fixture reads the allocator's live-block count before each test and
 * compares it afterwards, so any test whose strings keep a block fails in TearDown. The tests
 * cover the move between in-place storage and a block under reserve and assign, assignment from
 * the string's own text, deep copies against moves that take the block, equality, and the complete
 * flag.
 */
#include "platform/LibString.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

using platform::LibString;

namespace {

// The allocator's count of blocks not yet freed; comparing it before and after a step shows
// whether a string took or gave back a block.
std::uint32_t liveBlocks() {
    return platform::memStatistics().liveBlocks;
}

// Every test's strings must give all their blocks back.
class LibStringTest : public ::testing::Test {
  protected:
    void SetUp() override { liveAtStart_ = liveBlocks(); }
    // Runs after the test body returns, when every LibString local has already been destroyed, so
    // the count must be back to its starting value.
    void TearDown() override { EXPECT_EQ(liveBlocks(), liveAtStart_); }

  private:
    std::uint32_t liveAtStart_ = 0;
};

} // namespace

// Twelve characters plus the terminator fill the 13 bytes of in-place room; thirteen characters
// need 14 bytes, so a block of exactly 14 is taken.
TEST_F(LibStringTest, KeepsTwelveCharactersInPlaceAndMovesThirteenToAnExactBlock) {
    const std::uint32_t live = liveBlocks();
    LibString twelve("123456789012");
    EXPECT_TRUE(twelve.isInPlace());
    EXPECT_EQ(twelve.length(), 12u);
    EXPECT_EQ(liveBlocks(), live);

    LibString thirteen("1234567890123");
    EXPECT_FALSE(thirteen.isInPlace());
    EXPECT_EQ(platform::memBlockSize(thirteen.c_str()), 14u);
    EXPECT_EQ(platform::memBlockTag(thirteen.c_str()), platform::kTagString);
    EXPECT_EQ(liveBlocks(), live + 1);
    EXPECT_EQ(thirteen, "1234567890123");
}

TEST_F(LibStringTest, SizesItsBlockExactlyAndComesBackInPlace) {
    LibString text("twenty characters...");
    ASSERT_TRUE(text.reserve(40));
    EXPECT_EQ(platform::memBlockSize(text.c_str()), 40u);
    EXPECT_EQ(text, "twenty characters...");
    // A reserve below the text's size cuts the text: 15 bytes hold 14 characters plus the
    // terminator.
    ASSERT_TRUE(text.reserve(15)); // cut to what fits
    EXPECT_EQ(platform::memBlockSize(text.c_str()), 15u);
    EXPECT_EQ(text, "twenty charact");

    const std::uint32_t live = liveBlocks();
    // 13 bytes fit in place, so the block is freed and the text is cut to 12 characters.
    ASSERT_TRUE(text.reserve(13));
    EXPECT_TRUE(text.isInPlace());
    EXPECT_EQ(liveBlocks(), live - 1);
    EXPECT_EQ(text, "twenty chara");
    EXPECT_EQ(text.capacity(), 13u);

    ASSERT_TRUE(text.assign("a text of thirty bytes or more"));
    // Even zero gives in-place storage with its full 13 bytes, so the 30-character text keeps 12.
    ASSERT_TRUE(text.reserve(0));
    EXPECT_TRUE(text.isInPlace());
    EXPECT_EQ(text, "a text of th");
}

TEST_F(LibStringTest, AssignsFromItsOwnText) {
    LibString text("the first part, then the rest");
    // The source points into the string's own block, so the result is only right if the text is
    // read before that block is shrunk; 13 characters still need a 14-byte block.
    ASSERT_TRUE(text.assign(text.c_str() + 16)); // shrinks the block
    EXPECT_EQ(text, "then the rest");
    ASSERT_TRUE(text.assign(text.c_str() + 5)); // back in place
    EXPECT_TRUE(text.isInPlace());
    EXPECT_EQ(text, "the rest");
    ASSERT_TRUE(text.assign(text.c_str() + 4, 2));
    EXPECT_EQ(text, "re");

    // The whole in-place room, unterminated: the text must grow into a block first.
    std::memcpy(text.data(), "ABCDEFGHIJKLM", 13);
    // Source and target are the same 13 unterminated in-place bytes; 14 bytes are needed, so the
    // text moves into a block, copying from the room it is leaving.
    ASSERT_TRUE(text.assign(text.data(), 13));
    EXPECT_FALSE(text.isInPlace());
    EXPECT_EQ(text, "ABCDEFGHIJKLM");
}

// A copy gets its own block and the complete flag; a move hands the same block over, leaves the
// source empty and in place, and move assignment frees the target's old block.
TEST_F(LibStringTest, CopiesDeeplyAndMovesWithoutAllocating) {
    LibString original("a text long enough for a block");
    original.setComplete(false);
    LibString copy(original);
    EXPECT_NE(copy.c_str(), original.c_str());
    EXPECT_FALSE(copy.isComplete());
    original.data()[0] = 'X';
    EXPECT_EQ(copy, "a text long enough for a block");

    LibString assigned("short");
    assigned = original;
    original.data()[1] = 'Y';
    EXPECT_EQ(assigned, "X text long enough for a block");

    const std::uint32_t live = liveBlocks();
    const char* block = assigned.c_str();
    LibString moved(std::move(assigned));
    EXPECT_EQ(moved.c_str(), block);
    EXPECT_TRUE(assigned.isEmpty());
    EXPECT_TRUE(assigned.isInPlace());
    copy = std::move(moved);
    EXPECT_EQ(copy.c_str(), block);
    EXPECT_EQ(liveBlocks(), live - 1); // copy's old block went
}

TEST_F(LibStringTest, ComparesLengthAndBytes) {
    EXPECT_EQ(LibString("abc"), LibString("abc"));
    EXPECT_NE(LibString("abc"), LibString("abd"));
    EXPECT_NE(LibString("abc"), LibString("abcd"));
    EXPECT_NE(LibString("a text long enough for a block"), LibString("a text long enough for a bloc"));
    EXPECT_EQ(LibString(), "");
    // A null pointer compares equal to an empty string but not to a non-empty one.
    EXPECT_EQ(LibString(), static_cast<const char*>(nullptr));
    EXPECT_NE(LibString("x"), static_cast<const char*>(nullptr));
    EXPECT_EQ(LibString("a\xC3\xA9"), "a\xC3\xA9");
}

TEST_F(LibStringTest, MarksAssignedValuesComplete) {
    LibString text;
    EXPECT_FALSE(text.isComplete());
    EXPECT_TRUE(text.isEmpty());
    ASSERT_TRUE(text.assign("abc\0def", 7));
    EXPECT_TRUE(text.isComplete());
    // Seven bytes are given, but the length stops at the embedded zero byte: 3.
    EXPECT_EQ(text.length(), 3u); // the length is found by scanning
    ASSERT_TRUE(text.reserve(20));
    EXPECT_TRUE(text.isComplete());
    text.clear();
    EXPECT_FALSE(text.isComplete());
    EXPECT_TRUE(text.isEmpty());
}
