/*
 * Tests NativeFile, the stream over an operating-system file, through its own rawRead and rawWrite
 * and through channel(). Each test works in a TempDir and checks the disk with readFile, exists
 * and writeFile, so that open modes, creation, exclusivity, deletion on close and truncation are
 * seen from outside as well as through the stream. Open modes are characters: 'r' reads, 'w'
 * writes an existing file unless kFileCreateIfMissing is given, and create empties an existing
 * file. Clones, the transfer callback and a buffered channel are covered last.
 */
#include "vfs/NativeFile.h"

#include "testFiles.h"
#include "testStreams.h"
#include "vfs/AsyncNativeFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

// Makes one rawRead of up to count bytes and shrinks the string to what arrived, so a short read
// at the end shows as a shorter string.
std::string read(Stream& stream, std::uint32_t count) {
    std::string bytes(count, '\0');
    bytes.resize(stream.rawRead(bytes.data(), count));
    return bytes;
}

} // namespace

TEST(NativeFile, OpensByModeCreatingOnlyWhenAsked) {
    TempDir dir;
    const std::string name = dir.file("f.dat");
    NativeFile file;
    // A NativeFile that was never opened already reports seekable and mappable state and the
    // native-file kind.
    EXPECT_EQ(file.stateFlags(), kStateSeekable | kStateMappable);
    EXPECT_EQ(file.kind(), kKindNativeFile);
    EXPECT_FALSE(file.open(name.c_str(), 'r', 0)) << "missing";
    EXPECT_FALSE(file.open(name.c_str(), 'w', 0)) << "missing, no create flag";
    EXPECT_FALSE(exists(name));
    ASSERT_TRUE(file.open(name.c_str(), 'w', kFileCreateIfMissing));
    EXPECT_TRUE(file.isWritable());
    EXPECT_EQ(file.rawWrite("hello", 5), 5u);
    file.close();
    EXPECT_EQ(readFile(name), "hello");

    // With kFileCreateIfMissing an existing file is opened as it is, so its 5 bytes stay.
    ASSERT_TRUE(file.open(name.c_str(), 'w', kFileCreateIfMissing)) << "existing: opened, not cut";
    EXPECT_EQ(file.size(), 5u);
    ASSERT_TRUE(file.open(name.c_str(), 'r', 0));
    EXPECT_FALSE(file.isWritable());
    // A write through a read-only open returns 0.
    EXPECT_EQ(file.rawWrite("x", 1), 0u);
    EXPECT_EQ(read(file, 10), "hello");
    ASSERT_TRUE(file.create(name.c_str(), 0));
    EXPECT_EQ(file.size(), 0u) << "'c' cuts an existing file";

    EXPECT_FALSE(file.open(name.c_str(), 'x', 0));
    EXPECT_FALSE(file.isOpen()) << "a failed open leaves the stream closed";
    // dir.file("") names the directory itself.
    EXPECT_FALSE(file.open(dir.file("").c_str(), 'r', 0)) << "directories are not files";
    EXPECT_FALSE(file.open(nullptr, 'r', 0));
}

TEST(NativeFile, FailedOpensKeepTheReasonUntilTheNextOpen) {
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string name = dir.file("f.dat");
    NativeFile file;
    EXPECT_FALSE(file.open(name.c_str(), 'r', 0));
    // openError keeps the errno of the last failed open (ENOENT for a missing file, EISDIR for a
    // directory, EINVAL for an unknown mode) until an open succeeds and resets it to 0.
    EXPECT_EQ(file.openError(), ENOENT);
    EXPECT_FALSE(file.open(dir.path().c_str(), 'r', 0));
    EXPECT_EQ(file.openError(), EISDIR);
    EXPECT_FALSE(file.open(name.c_str(), 'x', 0));
    EXPECT_EQ(file.openError(), EINVAL) << "an unknown mode";
    ASSERT_TRUE(file.open(name.c_str(), 'c', 0));
    EXPECT_EQ(file.openError(), 0);
}

TEST(NativeFile, ExclusiveOpensKeepEveryOtherOpenOutUntilClosed) {
    TempDir dir;
    const std::string name = dir.file("x.dat");
    writeFile(name, "precious");
    NativeFile owner, other;
    // While the owner holds the exclusive open, every other open of the file is refused, whether
    // exclusive or shared, for reading or with 'c'.
    ASSERT_TRUE(owner.open(name.c_str(), 'r', kFileExclusive)) << "read-only opens can be exclusive too";
    EXPECT_FALSE(other.open(name.c_str(), 'r', kFileExclusive));
    EXPECT_FALSE(other.open(name.c_str(), 'r', 0));
    EXPECT_FALSE(other.open(name.c_str(), 'c', 0));

    Stream* copy = owner.clone(0);
    ASSERT_NE(copy, nullptr) << "a clone shares the exclusive open";
    EXPECT_EQ(read(*copy, 8), "precious");
    delete copy;

    owner.close();
    // Read once the exclusive open has ended: on Windows it keeps this reader out too.
    EXPECT_EQ(readFile(name), "precious") << "a refused 'c' open cuts nothing";
    ASSERT_TRUE(other.open(name.c_str(), 'w', 0));
    // Now other holds a shared 'w' open, so an exclusive open fails, while further shared opens
    // succeed.
    EXPECT_FALSE(owner.open(name.c_str(), 'w', kFileExclusive)) << "an open file cannot be taken exclusively";
    NativeFile third;
    EXPECT_TRUE(third.open(name.c_str(), 'r', 0)) << "shared opens coexist";
}

TEST(NativeFile, DeletesOnCloseOnlyFilesOpenedForWriting) {
    TempDir dir;
    const std::string made = dir.file("made.tmp");
    const std::string kept = dir.file("kept.dat");
    writeFile(kept, "stay");
    {
        NativeFile file;
        // kFileDeleteOnClose removes only files opened for writing: the created made.tmp goes when
        // the next open closes it, while kept.dat, opened with 'r', survives.
        ASSERT_TRUE(file.create(made.c_str(), kFileDeleteOnClose));
        EXPECT_TRUE(exists(made));
        ASSERT_TRUE(file.open(kept.c_str(), 'r', kFileDeleteOnClose)); // closes and deletes made.tmp
        EXPECT_FALSE(exists(made));
        ASSERT_TRUE(file.open(made.c_str(), 'w', kFileCreateIfMissing | kFileDeleteOnClose));
    } // the destructor closes too
    EXPECT_FALSE(exists(made));
    EXPECT_TRUE(exists(kept));
}

TEST(NativeFile, FlagsTheEndOnlyForAReadThatStartsThere) {
    TempDir dir;
    writeFile(dir.file("e.dat"), "0123456789");
    NativeFile file;
    ASSERT_TRUE(file.open(dir.file("e.dat").c_str(), 'r', 0));
    EXPECT_EQ(read(file, 4), "0123");
    EXPECT_EQ(read(file, 4), "4567");
    EXPECT_EQ(read(file, 4), "89");
    // Ten bytes in fours: the third read delivers the 2 left without flagging the end, and the
    // fourth starts at 10, returns nothing and flags it, while the position stays at 10.
    EXPECT_FALSE(file.eof()) << "a read across the end delivers what exists";
    EXPECT_EQ(read(file, 4), "");
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.tell(), 10u);
}

TEST(NativeFile, ReadsAndWritesLargerThanOnePieceArriveWholeAndInPlace) {
    TempDir dir;
    // The data is larger than kFilePieceBytes, so each transfer spans more than one piece; the
    // read asks for 100 bytes beyond the file so that the count is cut to what exists.
    const std::uint32_t bytes = kFilePieceBytes + 12345;
    const std::string data = pattern(bytes);
    NativeFile file;
    ASSERT_TRUE(file.create(dir.file("big.dat").c_str(), 0));
    EXPECT_EQ(file.rawWrite(data.data(), bytes), bytes);
    ASSERT_TRUE(file.seek(0, 's'));
    std::string back(bytes + 100, '\0');
    EXPECT_EQ(file.rawRead(back.data(), bytes + 100), bytes);
    back.resize(bytes);
    EXPECT_TRUE(back == data);
    EXPECT_EQ(file.tell(), bytes);
}

TEST(NativeFile, WritingBeyondTheEndExtendsTheFileFirst) {
    TempDir dir;
    writeFile(dir.file("w.dat"), std::string(50, 'a'));
    NativeFile file;
    ASSERT_TRUE(file.open(dir.file("w.dat").c_str(), 'w', 0));
    // Seeking to 100 in a 50-byte file is allowed and flags the end; the write then leaves zero
    // bytes at 50..99 before its own 10, giving a size of 110.
    ASSERT_TRUE(file.seek(100, 's'));
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.rawWrite("0123456789", 10), 10u);
    EXPECT_EQ(file.size(), 110u);
    EXPECT_EQ(file.tell(), 110u);
    file.close();
    EXPECT_EQ(readFile(dir.file("w.dat")), std::string(50, 'a') + std::string(50, '\0') + "0123456789");
}

TEST(NativeFile, SeeksMoveOnlyThePositionAndRefuseTargetsBeforeTheStart) {
    TempDir dir;
    writeFile(dir.file("s.dat"), "abcdefghij");
    NativeFile file;
    // A closed file refuses every seek.
    EXPECT_FALSE(file.seek(0, 's')) << "closed";
    ASSERT_TRUE(file.open(dir.file("s.dat").c_str(), 'w', 0));
    ASSERT_TRUE(file.seek(4, 's'));
    // Targets before 0 (4 - 5 and -1 from the start), an unknown origin, and INT64_MAX from the
    // end, whose sum would overflow, are all refused, and none of them moves the position from 4.
    EXPECT_FALSE(file.seek(-1, 's'));
    EXPECT_FALSE(file.seek(-5, 'c'));
    EXPECT_FALSE(file.seek(0, 'x'));
    EXPECT_FALSE(file.seek(INT64_MAX, 'e')) << "no wrap-around";
    EXPECT_EQ(file.tell(), 4u);
    EXPECT_FALSE(file.eof());
    // -3 from the end of 10 gives 7, so a 5-byte read returns only "hij"; later, -8 from 10 gives
    // 2, so the read returns "cd".
    ASSERT_TRUE(file.seek(-3, 'e'));
    EXPECT_EQ(read(file, 5), "hij");
    ASSERT_TRUE(file.seek(0, 'e'));
    EXPECT_TRUE(file.eof());
    ASSERT_TRUE(file.seek(-8, 'c'));
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(read(file, 2), "cd");

    ASSERT_TRUE(file.seek(6, 's'));
    // truncate cuts the file at the position, 6, and drops "ghij".
    ASSERT_TRUE(file.truncate());
    EXPECT_EQ(file.size(), 6u);
    file.close();
    EXPECT_FALSE(file.truncate());
    // A closed file reports size 0.
    EXPECT_EQ(file.size(), 0u);
    EXPECT_EQ(readFile(dir.file("s.dat")), "abcdef");
}

TEST(NativeFile, ClonesStartAtZeroWithTheirOwnPositionAndClass) {
    TempDir dir;
    writeFile(dir.file("c.dat"), "abcdef");
    NativeFile file;
    EXPECT_EQ(file.clone(0), nullptr) << "closed";
    ASSERT_TRUE(file.open(dir.file("c.dat").c_str(), 'w', 0));
    EXPECT_EQ(read(file, 4), "abcd");
    // The clone starts at 0 with its own position, so reading it does not move the original from
    // 4, and its write lands at 2..3 of the same file.
    Stream* copy = file.clone(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(read(*copy, 2), "ab");
    EXPECT_EQ(read(file, 2), "ef");
    EXPECT_EQ(copy->rawWrite("XY", 2), 2u) << "the clone keeps the writable flag";
    delete copy;
    file.close();
    EXPECT_EQ(readFile(dir.file("c.dat")), "abXYef");

    AsyncNativeFile async;
    ASSERT_TRUE(async.open(dir.file("c.dat").c_str(), 'r', 0));
    Stream* asyncCopy = async.clone(0);
    ASSERT_NE(asyncCopy, nullptr);
    // Cloning an AsyncNativeFile yields another AsyncNativeFile whose state flags include the
    // async capability.
    EXPECT_NE(dynamic_cast<AsyncNativeFile*>(asyncCopy), nullptr);
    EXPECT_EQ(asyncCopy->stateFlags(), kStateCanAsync | kStateSeekable | kStateMappable);
    delete asyncCopy;
}

TEST(NativeFile, ReportsEverySynchronousTransferToTheCallback) {
    TempDir dir;
    struct Count {
        int calls = 0;
        std::uint32_t bytes = 0;
    } count;
    NativeFile file;
    file.setTransferCallback(
        [](Stream&, std::uint32_t bytes, void* data) {
            auto* seen = static_cast<Count*>(data);
            ++seen->calls;
            seen->bytes += bytes;
        },
        &count);
    ASSERT_TRUE(file.create(dir.file("t.dat").c_str(), 0));
    EXPECT_EQ(file.rawWrite("abcdef", 6), 6u);
    ASSERT_TRUE(file.seek(2, 's'));
    EXPECT_EQ(read(file, 10), "cdef");
    EXPECT_EQ(read(file, 10), "");
    // Each raw transfer reports once, even the empty read at the end: 6 bytes written, 4 read and
    // 0 read make 3 calls and 10 bytes.
    EXPECT_EQ(count.calls, 3);
    EXPECT_EQ(count.bytes, 10u);
}

TEST(NativeFile, ReadsThroughABufferedChannel) {
    // ScopedBufferedChannels puts 16-byte buffers behind channel() while it lives, so the 7-byte
    // reads cross buffer boundaries.
    ScopedBufferedChannels channels(16, 16);
    TempDir dir;
    const std::string data = pattern(100);
    writeFile(dir.file("b.dat"), data);
    {
        NativeFile file;
        ASSERT_TRUE(file.open(dir.file("b.dat").c_str(), 'r', 0));
        std::string got;
        char piece[7];
        std::uint32_t moved;
        while ((moved = file.channel().read(piece, sizeof piece)) > 0)
            got.append(piece, moved);
        EXPECT_TRUE(got == data);
        EXPECT_TRUE(file.channel().eof());
        EXPECT_EQ(file.channel().tell(), 100u);
        // After seekTo, the channel reads from offset 3 and reports 5 after 2 bytes, so bytes
        // buffered from the earlier position are not served.
        ASSERT_TRUE(file.seekTo(3, 's'));
        EXPECT_EQ(file.channel().read(piece, 2), 2u);
        EXPECT_EQ(std::string(piece, 2), data.substr(3, 2));
        EXPECT_EQ(file.channel().tell(), 5u);
    }
}
