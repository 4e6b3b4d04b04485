/*
 * Tests SectionStream, a read-only window with a start and a length over a source stream that it
 * keeps. Positions are relative to the start. Reads stop at the window's end or at the source's
 * end, whichever comes first. Seeks clamp targets before 0 to 0, keep targets past the end, and
 * fail only when the source cannot follow. The window refuses writes, truncation and cloning, and
 * refuses to open when it cannot place the source at the start.
 */
#include "vfs/SectionStream.h"

#include "testStreams.h"
#include "vfs/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

const char kBytes[] = "0123456789abcdefghij";

// A memory stream over kBytes for a section to own.
MemoryStream* source() {
    auto* stream = new MemoryStream();
    (void)stream->openPointer(kBytes, 20);
    return stream;
}

} // namespace

TEST(SectionStream, ReadsOnlyItsRangeAndThenReportsTheEnd) {
    SectionStream section;
    // The window covers offsets 5..12, "56789abc"; after 3 bytes, a 16-byte read delivers the 5
    // left and flags the end.
    ASSERT_TRUE(section.open(source(), 5, 8));
    EXPECT_TRUE(section.isOpen());
    EXPECT_EQ(section.size(), 8u);
    // The kind comes from the memory source.
    EXPECT_EQ(section.kind(), kKindMemory);
    char buffer[16] = {};
    EXPECT_EQ(section.channel().read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "567");
    EXPECT_EQ(section.tell(), 3u);
    EXPECT_FALSE(section.eof());
    EXPECT_EQ(section.channel().read(buffer, 16), 5u);
    EXPECT_EQ(std::string(buffer, 5), "89abc");
    EXPECT_TRUE(section.eof());
    EXPECT_EQ(section.channel().read(buffer, 1), 0u);

    EXPECT_EQ(section.clone(0), nullptr);
    EXPECT_EQ(section.rawWrite("x", 1), 0u);
    EXPECT_FALSE(section.truncate());
    section.close();
    EXPECT_FALSE(section.isOpen());
}

TEST(SectionStream, SeeksFromEachOriginAndClampsBeforeTheStart) {
    SectionStream section;
    ASSERT_TRUE(section.open(source(), 10, 6));
    char byte;
    // The window covers offsets 10..15, "abcdef": 2 from the start gives 'c', -2 from the end
    // gives 'e' at 4, and -3 from the position 5 that follows gives 2.
    EXPECT_TRUE(section.seekTo(2, 's'));
    ASSERT_EQ(section.channel().read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'c');
    EXPECT_TRUE(section.seekTo(-2, 'e'));
    ASSERT_EQ(section.channel().read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'e');
    EXPECT_TRUE(section.seekTo(-3, 'c'));
    EXPECT_EQ(section.tell(), 2u);
    EXPECT_TRUE(section.seekTo(-100, 'c')) << "a target before the start becomes 0";
    EXPECT_EQ(section.tell(), 0u);
    ASSERT_EQ(section.channel().read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'a');
    // INT64_MIN from the end is clamped to 0 instead of overflowing.
    EXPECT_TRUE(section.seekTo(INT64_MIN, 'e'));
    EXPECT_EQ(section.tell(), 0u);
    EXPECT_FALSE(section.seekTo(1, 'x'));

    // Past the range's end the position is kept and reads deliver nothing.
    EXPECT_TRUE(section.seekTo(8, 's'));
    EXPECT_EQ(section.tell(), 8u);
    EXPECT_TRUE(section.eof());
    EXPECT_EQ(section.channel().read(&byte, 1), 0u);
    // 20 from a start of 10 is 30, beyond the source's 20 bytes, so the source's seek fails and
    // the window's seek fails with it.
    EXPECT_FALSE(section.seekTo(20, 's')) << "the source cannot follow past its end";
}

TEST(SectionStream, ReportsTheEndWhenTheSourceEndsBeforeTheRange) {
    SectionStream section;
    ASSERT_TRUE(section.open(source(), 15, 100));
    EXPECT_EQ(section.size(), 100u);
    char buffer[100];
    // A start of 15 leaves only 5 source bytes: size() still reports the window's 100, but the
    // read returns 5.
    EXPECT_EQ(section.channel().read(buffer, 100), 5u);
    EXPECT_TRUE(section.eof()) << "a short read of the source ends the data";
}

TEST(SectionStream, RefusesASourceItCannotPlace) {
    SectionStream section;
    EXPECT_FALSE(section.open(nullptr, 0, 1));
    EXPECT_FALSE(section.open(source(), 21, 1)) << "the start lies past the source's end";
    EXPECT_FALSE(section.isOpen());

    auto* pipe = new PipeStream("pipe data");
    // A start of 0 needs no seek, so a pipe is accepted, but any later seekTo fails.
    ASSERT_TRUE(section.open(pipe, 0, 4)) << "a pipe is already at its start";
    EXPECT_FALSE(section.seekTo(1, 's')) << "a source that cannot seek cannot follow";
}
