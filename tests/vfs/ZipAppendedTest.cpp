// Archives appended to other bytes (a program with its disk appended), opened with openAppended.

#include "vfs/ZipArchive.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

constexpr std::size_t kProgramBytes = 5000;

// `archive` with its central records' and end record's offsets moved on by `shift`, as when the
// archive is appended after `shift` bytes and its offsets made to count from the file's start.
std::string shiftOffsets(const BuiltArchive& archive, std::uint32_t shift) {
    std::string bytes = archive.bytes;
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    std::size_t record = archive.centralOffset;
    for (std::uint32_t i = 0; i < read16(bytes, end + 10); ++i) {
        const std::uint32_t offset = read32(bytes, record + 42) + shift;
        for (int b = 0; b < 4; ++b)
            bytes[record + 42 + b] = char(offset >> (8 * b));
        record += 46 + read16(bytes, record + 28) + read16(bytes, record + 30) + read16(bytes, record + 32);
    }
    const std::uint32_t directory = read32(bytes, end + 16) + shift;
    for (int b = 0; b < 4; ++b)
        bytes[end + 16 + b] = char(directory >> (8 * b));
    return bytes;
}

BuiltArchive diskLikeArchive() {
    // A streamed entry needs the central directory to be found: its offsets must be read right.
    return buildZip({{.name = "musicdisk.cfg", .data = prose(3000), .method = 8, .descriptor = true,
                      .zeroLocalSizes = true},
                     {.name = "music/song.mod", .data = noise(2000)}},
                    "a comment");
}

} // namespace

TEST(ZipAppended, OpensWhetherItsOffsetsCountFromTheFileOrFromItself) {
    TempDir dir;
    const BuiltArchive built = diskLikeArchive();
    const std::string program = noise(kProgramBytes, 7);
    for (const bool shifted : {false, true}) {
        SCOPED_TRACE(shifted ? "offsets from the start of the file" : "offsets from the archive's start");
        const std::string path = dir.file(shifted ? "shifted" : "plain");
        writeFile(path, program + (shifted ? shiftOffsets(built, kProgramBytes) : built.bytes));

        ZipArchive archive;
        EXPECT_FALSE(archive.open(path.c_str(), 'r')) << "no archive begins at the first byte";
        ASSERT_TRUE(archive.openAppended(path.c_str()));
        EXPECT_EQ(archive.firstHeaderOffset(), kProgramBytes);
        ASSERT_EQ(archive.entryCount(), 2u);
        EXPECT_EQ(entryData(archive, "musicdisk.cfg"), prose(3000));
        EXPECT_EQ(entryData(archive, "music/song.mod"), noise(2000));
        // Entry offsets are file offsets: a stored entry's bytes lie there in the file.
        const ZipEntry& stored = *archive.entryAt(1);
        EXPECT_EQ(readFile(path).substr(std::size_t(stored.dataOffset), 2000), noise(2000));
        EXPECT_FALSE(archive.addMemory("x", 1, "x", kZipAddDeflated, 0)) << "opened read-only";
    }
    // An archive from its first byte is also one with nothing before it.
    writeFile(dir.file("bare"), built.bytes);
    ZipArchive bare;
    ASSERT_TRUE(bare.openAppended(dir.file("bare").c_str()));
    EXPECT_EQ(bare.firstHeaderOffset(), 0u);
    EXPECT_EQ(entryData(bare, "musicdisk.cfg"), prose(3000));
}

TEST(ZipAppended, RefusesFilesWithoutAWholeArchiveAtTheirEnd) {
    TempDir dir;
    const BuiltArchive built = diskLikeArchive();
    const std::string program = noise(kProgramBytes, 7);
    const std::string whole = program + shiftOffsets(built, kProgramBytes);
    const std::size_t end = whole.rfind(std::string("PK\x05\x06", 4));
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string beyond = whole; // the directory's offset beyond where it lies
    beyond[end + 19] = char(0x7F);
    std::string lost = whole; // a central record's offset that leads to no local header
    lost[kProgramBytes + built.centralOffset + 42] ^= 0x10;
    const Case cases[] = {
        {"a program alone", program},
        {"an end record without a directory", program + std::string("PK\x05\x06", 4) + std::string(18, '\0')},
        {"the directory cut", whole.substr(0, end - 10) + whole.substr(end)},
        {"the end record cut", whole.substr(0, whole.size() - 12)},
        {"the directory offset beyond it", beyond},
        {"a header offset that leads nowhere", lost},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("disk"), c.bytes);
        ZipArchive archive;
        EXPECT_FALSE(archive.openAppended(dir.file("disk").c_str())) << c.what;
        EXPECT_EQ(archive.entryCount(), 0u) << c.what;
    }
    ZipArchive missing;
    EXPECT_FALSE(missing.openAppended(dir.file("nothing here").c_str()));
    EXPECT_EQ(missing.openError(), ENOENT);
}
