// Reading configuration fields: values, strings, and what is reported when the data runs out.

#include "effectsTestSupport.h"

#include "platform/memory.h"

namespace {

using namespace effectstest;
using std::string_literals::operator""s;

// Frees an allocator block at the end of the scope.
struct Block {
    // Frees the allocator block on scope exit, so each test's strings are released even when an
    // assertion returns early.
    explicit Block(char* block) : text(block) {}
    ~Block() { platform::memFree(text); }
    char* text;
};

TEST(RecordReader, ReadsLittleEndianFieldsAndStringBlocks) {
    // The bytes are a little-endian float, the int 0x1E0 = 480, a flag byte of 2, then two
    // zero-terminated strings. That totals 4 + 4 + 1 + 6 + 101 = 116 bytes.
    ByteReader bytes("\x81\x95\xE3\x3F"s + "\xE0\x01\x00\x00"s + "\x02"s + "Title\0"s +
                     std::string(100, 'x') + "\0"s);
    effects::RecordReader& reader = bytes.reader;
    EXPECT_EQ(reader.readFloat("aspect"), 1.778f);
    EXPECT_EQ(reader.readInt32("windowHeight"), 480);
    EXPECT_TRUE(reader.readFlag("windowed")) << "any nonzero byte is true";
    Block title(reader.readCString("title"));
    Block longer(reader.readCString("text"));
    ASSERT_NE(title.text, nullptr);
    ASSERT_NE(longer.text, nullptr);
    EXPECT_STREQ(title.text, "Title");
    // The block size counts the terminating zero.
    EXPECT_EQ(platform::memBlockSize(title.text), 6u);
    EXPECT_EQ(platform::memBlockTag(title.text), 0x30);
    EXPECT_EQ(std::string(longer.text), std::string(100, 'x'));
    EXPECT_EQ(platform::memBlockSize(longer.text), 101u);
    EXPECT_EQ(reader.offset(), 116u);
    EXPECT_FALSE(reader.failed());
}

TEST(RecordReader, AShortFieldIsZeroFilledAndOnlyTheFirstErrorIsKept) {
    // After the int 7, only two bytes remain. They read little-endian as 0x1234, with the missing
    // high bytes taken as zero.
    ByteReader bytes(RecordBytes().i32(7).bytes + "\x34\x12"s);
    effects::RecordReader& reader = bytes.reader;
    reader.setPlace("scene %d, layer %d", 1, 2);
    EXPECT_EQ(reader.readInt32("layerCount"), 7);
    EXPECT_EQ(reader.readInt32("intervalCount"), 0x1234) << "the missing high bytes read as zero";
    EXPECT_TRUE(reader.failed());
    const std::string first = reader.error();
    EXPECT_EQ(first,
              "musicdisk.cfg, scene 1, layer 2, byte offset 4: intervalCount runs past the end of the data")
        << "the offset where the field began";

    // Once a first error is recorded, a later fail changes nothing. Further reads then give 0 or
    // an empty string, and the offset stays at 6.
    reader.fail("unknown effect type %d", 42);
    EXPECT_EQ(reader.readInt32("start"), 0);
    Block name(reader.readCString("name"));
    EXPECT_STREQ(name.text, "");
    EXPECT_EQ(reader.error(), first);
    EXPECT_EQ(reader.offset(), 6u);
}

TEST(RecordReader, AStringCutShortKeepsWhatWasReadAndIsAnError) {
    // The string "abc" has no terminating zero before the data ends.
    ByteReader bytes(RecordBytes().i32(1).bytes + "abc"s);
    effects::RecordReader& reader = bytes.reader;
    (void)reader.readInt32("textureCount");
    Block name(reader.readCString("texture name"));
    ASSERT_NE(name.text, nullptr);
    EXPECT_STREQ(name.text, "abc");
    EXPECT_STREQ(reader.error(), "musicdisk.cfg, byte offset 4: texture name runs past the end of the data");
}

TEST(RecordReader, ACallersFailureNamesThePlaceAndTheOffsetReached) {
    ByteReader bytes(RecordBytes().i32(42).bytes);
    effects::RecordReader& reader = bytes.reader;
    // The second call replaces the first place, so "song 9" does not appear in the message.
    reader.setPlace("song %d", 9);
    reader.setPlace("scene %d, layer %d, effect %d", 0, 0, 3);
    (void)reader.readInt32("type");
    reader.fail("unknown effect type %d", 42);
    EXPECT_STREQ(reader.error(),
                 "musicdisk.cfg, scene 0, layer 0, effect 3, byte offset 4: unknown effect type 42");
}

TEST(ReadCString, ReadsToTheZeroThenToTheEndThenGivesEmptyStrings) {
    // The first string is terminated. The second runs to the end of the data, and the third starts
    // at the end.
    ByteReader bytes("ab\0"s + "cd"s);
    Block first(effects::ReadCString(bytes.stream()));
    Block second(effects::ReadCString(bytes.stream()));
    Block third(effects::ReadCString(bytes.stream()));
    ASSERT_TRUE(first.text && second.text && third.text);
    EXPECT_STREQ(first.text, "ab");
    EXPECT_EQ(platform::memBlockSize(first.text), 3u);
    EXPECT_STREQ(second.text, "cd") << "the data ended: terminated after the last byte";
    EXPECT_EQ(platform::memBlockSize(second.text), 3u);
    EXPECT_STREQ(third.text, "");
}

} // namespace
