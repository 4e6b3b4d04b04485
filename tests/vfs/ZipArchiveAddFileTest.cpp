// The archive writer at the edges: sources that grow while they are copied, sizes and offsets at
// the limits of the format's 32-bit fields, and writes that fail part-way.

#include "vfs/ZipArchive.h"

#include "host/os/fileSystem.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace vfs;
using namespace vfs::testing;

namespace {

// Writes an archive whose stored entry "big" (sparse zeros) ends at `centralOffset`, where the
// central directory begins: offsets near the limit of the format without writing gigabytes.
bool writeSparseArchive(const std::string& path, std::uint32_t centralOffset) {
    const std::string name = "big";
    const std::uint32_t dataBytes = centralOffset - 30 - std::uint32_t(name.size());
    auto fields = [&](std::string& out) {
        append16(out, 20);
        append16(out, 0);
        append16(out, 0); // stored
        append32(out, 0);
        append32(out, 0); // CRC: never checked by the reader
        append32(out, dataBytes);
        append32(out, dataBytes);
        append16(out, std::uint32_t(name.size()));
        append16(out, 0);
    };
    std::string local;
    append32(local, 0x04034b50);
    fields(local);
    local += name;
    std::string tail;
    append32(tail, 0x02014b50);
    append16(tail, 20);
    fields(tail);
    append16(tail, 0); // comment length
    append16(tail, 0); // disk number start
    append16(tail, 0); // internal attributes
    append32(tail, 0x2020);
    append32(tail, 0); // local header offset
    tail += name;
    const auto directoryBytes = std::uint32_t(tail.size());
    append32(tail, 0x06054b50);
    append32(tail, 0);
    append16(tail, 1);
    append16(tail, 1);
    append32(tail, directoryBytes);
    append32(tail, centralOffset);
    append16(tail, 0);

    using namespace host::os;
    const FileOwner file =
        openFile(path.c_str(), {.access = FileAccess::ReadWrite, .creation = FileCreation::CreateOrTruncate});
    if (!file)
        return false;
    return writeAt(file.get(), local.data(), std::uint32_t(local.size()), 0).bytes == local.size() &&
           writeAt(file.get(), tail.data(), std::uint32_t(tail.size()), centralOffset).bytes == tail.size();
}

// The last `count` bytes of the file and its size: enough to see that a sparse archive is intact.
std::string fileTail(const std::string& path, std::size_t count = 256) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return "<no file>";
    std::string bytes(std::min<std::uintmax_t>(count, size), '\0');
    const host::os::FileOwner file = host::os::openFile(path.c_str(), {});
    const bool read =
        file &&
        host::os::readAt(file.get(), bytes.data(), std::uint32_t(bytes.size()), size - bytes.size()).bytes ==
            bytes.size();
    return read ? std::to_string(size) + ":" + bytes : "<unreadable>";
}

} // namespace

TEST(ZipArchiveAddFile, RefusesSourcesOfFourGibibytesLessOneAndMoreBeforeWritingAnything) {
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string original = buildZip({{.name = "a", .data = "alpha", .method = 8}}).bytes;
    // 0xFFFFFFFF in a size field is the mark of a ZIP64 size, so the largest entry is a byte less.
    for (const std::uint64_t bytes : {std::uint64_t(0xFFFFFFFF), std::uint64_t(0x100000000)}) {
        const std::string source = dir.file("huge.bin");
        writeFile(source, "");
        std::filesystem::resize_file(source, bytes); // sparse: nothing is written
        StringStream file(original);
        ZipArchive archive;
        ASSERT_TRUE(archive.attach(file));
        EXPECT_FALSE(archive.addFile(source.c_str(), "huge", kZipAddDeflated, 0)) << bytes;
        EXPECT_TRUE(sameBytes(file.bytes(), original)) << bytes;
        EXPECT_EQ(archive.entryCount(), 1u);
    }
}

TEST(ZipArchiveAddFile, KeepsEveryOffsetBelowTheZip64Mark) {
    // The entry added is "n", empty: 30 + 1 header bytes and 2 bytes of raw deflate, so its
    // directory begins 33 bytes after the old one.
    ASSERT_EQ(rawDeflate("").size(), 2u);
    struct Case {
        std::uint32_t centralOffset;
        bool added;
        const char* why;
    };
    const Case cases[] = {
        {0xFFFFFFFE - 33, true, "the new directory begins at 0xFFFFFFFE, the last offset a field holds"},
        {0xFFFFFFFF - 33, false, "the new directory would begin at 0xFFFFFFFF: undone after the data"},
        {0xFFFFFFE0, false, "the data would begin at 0xFFFFFFFF: refused before writing"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.file("sparse.mdp");
        ASSERT_TRUE(writeSparseArchive(path, c.centralOffset)) << c.why;
        const std::string before = fileTail(path);
        {
            ZipArchive archive;
            ASSERT_TRUE(archive.open(path.c_str(), 'w')) << c.why;
            ASSERT_EQ(archive.centralDirectoryOffset(), c.centralOffset);
            EXPECT_EQ(archive.addMemory("", 0, "n", kZipAddDeflated, 0), c.added) << c.why;
        }
        ZipArchive reopened;
        ASSERT_TRUE(reopened.open(path.c_str(), 'r')) << c.why;
        EXPECT_EQ(reopened.entryCount(), c.added ? 2u : 1u) << c.why;
        if (c.added) {
            EXPECT_EQ(reopened.centralDirectoryOffset(), 0xFFFFFFFEu);
            EXPECT_EQ(entryData(reopened, "n"), "");
        } else {
            EXPECT_EQ(fileTail(path), before) << c.why;
        }
    }
}

TEST(ZipArchiveAddFile, AWriteThatFailsAnywhereEndsInFailureAndTheArchiveAsItWas) {
    const std::string original = buildZip({{.name = "first", .data = prose(3000), .method = 8}}).bytes;
    // Several work buffers of compressed bytes, so that writes fail in the middle of the data too.
    const std::string data = noise(150000, 5);
    ScopedBufferedChannels channels(4096, 4096);
    for (const std::uint32_t mode : {std::uint32_t(kModeDirectChannel), 0u}) {
        std::uint32_t writes = 0;
        {
            StringStream file(original, true, mode);
            ZipArchive archive;
            ASSERT_TRUE(archive.attach(file));
            ASSERT_TRUE(archive.addMemory(data.data(), data.size(), "second", kZipAddDeflated, 0));
            writes = file.rawWrites();
        }
        ASSERT_GT(writes, 4u);
        for (std::uint32_t failing = 1; failing <= writes; ++failing) {
            StringStream file(original, true, mode);
            ZipArchive archive;
            ASSERT_TRUE(archive.attach(file));
            file.failRawWrite(failing);
            const std::string where = "write " + std::to_string(failing) + " of " + std::to_string(writes) +
                                      (mode ? "" : ", buffered");
            EXPECT_FALSE(archive.addMemory(data.data(), data.size(), "second", kZipAddDeflated, 0)) << where;
            EXPECT_TRUE(sameBytes(file.bytes(), original)) << where;
            EXPECT_EQ(archive.entryCount(), 1u) << where;
            EXPECT_EQ(entryData(archive, "first"), prose(3000)) << where;
        }
    }
}

TEST(ZipArchiveAddFile, RefusesTheEntryWhoseCountWouldBeTheZip64Mark) {
#if defined(__SANITIZE_THREAD__)
    // Scanning 65534 entries takes minutes under ThreadSanitizer, and the test has no threads:
    // the normal and the AddressSanitizer builds run it.
    GTEST_SKIP() << "too slow under ThreadSanitizer";
#endif
    // 0xFFFF in the end record's counts is the mark of a ZIP64 count.
    std::vector<BuiltEntry> entries(0xFFFE);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].name = std::to_string(i);
    StringStream full(buildZip(entries).bytes);
    ZipArchive archive;
    ASSERT_TRUE(archive.attach(full));
    ASSERT_EQ(archive.entryCount(), 0xFFFEu);
    const std::string before = full.bytes();
    EXPECT_FALSE(archive.addMemory("x", 1, "one more", kZipAddDeflated, 0));
    EXPECT_TRUE(sameBytes(full.bytes(), before));
}

namespace {

// Every entry as a reader sees it: name, CRC, sizes, where its data starts and its bytes; empty
// when the archive does not open.
std::string readingOf(const std::string& bytes) {
    StringStream file(bytes);
    ZipArchive archive;
    if (!archive.attach(file))
        return "";
    std::string reading;
    for (std::uint32_t i = 0; i < archive.entryCount(); ++i) {
        const ZipEntry& entry = *archive.entryAt(i);
        reading += std::string(entry.name.c_str()) + " crc " + std::to_string(entry.crc.value()) + " sizes " +
                   std::to_string(entry.compressedSize) + "/" + std::to_string(entry.uncompressedSize) +
                   " at " + std::to_string(entry.dataOffset) + ": " + entryData(archive, entry.name.c_str()) +
                   "\n";
    }
    return reading;
}

// Sets the CRC and sizes of the central record at `at`.
void setCentralSizes(std::string& bytes, std::size_t at, std::uint32_t crc, std::uint32_t compressed,
                     std::uint32_t uncompressed) {
    std::string fields;
    append32(fields, crc);
    append32(fields, compressed);
    append32(fields, uncompressed);
    bytes.replace(at + 16, 12, fields);
}

} // namespace

TEST(ZipArchiveAddFile, StreamedEntriesReadTheSameAfterAnAddOrTheAddIsRefused) {
    const std::string text = "described";
    const std::string data = prose(2000);
    const std::size_t end = 22; // bytes of an end record without a comment
    struct Case {
        const char* why;
        std::string bytes;
        bool accepted;
    };
    std::vector<Case> cases;
    {
        const BuiltArchive built = buildZip({{.name = "d", .data = text, .descriptor = true}});
        cases.push_back({"descriptor, central record and end record agree", built.bytes, true});
        std::string bare = built.bytes.substr(0, built.bytes.size() - end);
        cases.push_back({"no end record, the central record agrees with the descriptor", bare, true});
        setCentralSizes(bare, built.centralOffset, crcOf(text), 5, 5);
        cases.push_back(
            {"no end record, the central record claims other sizes than the descriptor", bare, false});
    }
    {
        // The walk steps over the data by the local header's size; the descriptor and the central
        // record claim one byte less: a central record now would move the walk.
        BuiltArchive built = buildZip({{.name = "d", .data = text, .descriptor = true}});
        built.bytes.replace(30 + 1 + text.size() + 8, 4, std::string("\x08\0\0\0", 4));
        setCentralSizes(built.bytes, built.centralOffset, crcOf(text), 8, std::uint32_t(text.size()));
        cases.push_back({"no end record, the descriptor is not where its compressed size says",
                         built.bytes.substr(0, built.bytes.size() - end), false});
    }
    {
        // Sizes only in the central directory the end record names; the records right after the
        // headers name another header.
        BuiltArchive built =
            buildZip({{.name = "s", .data = data, .method = 8, .descriptor = true, .zeroLocalSizes = true}});
        std::string directory =
            built.bytes.substr(built.centralOffset, built.bytes.size() - end - built.centralOffset);
        std::string bytes = built.bytes.substr(0, built.centralOffset) + directory;
        bytes.replace(built.centralOffset + 42, 4, std::string("\x34\x12\0\0", 4));
        const auto elsewhere = std::uint32_t(bytes.size());
        bytes += directory;
        append32(bytes, 0x06054b50);
        append32(bytes, 0);
        append16(bytes, 1);
        append16(bytes, 1);
        append32(bytes, std::uint32_t(directory.size()));
        append32(bytes, elsewhere);
        append16(bytes, 0);
        cases.push_back(
            {"sizes from a central directory other than the one after the headers", bytes, false});
    }

    for (const Case& c : cases) {
        const std::string before = readingOf(c.bytes);
        ASSERT_NE(before, "") << c.why;
        StringStream file(c.bytes);
        ZipArchive archive;
        ASSERT_TRUE(archive.attach(file)) << c.why;
        EXPECT_EQ(archive.addMemory("new", 3, "new", kZipAddDeflated, 0), c.accepted) << c.why;
        const std::string after = readingOf(file.bytes());
        EXPECT_EQ(after.substr(0, before.size()), before) << c.why;
        if (!c.accepted) {
            EXPECT_TRUE(sameBytes(file.bytes(), c.bytes)) << c.why;
        }
    }
}

TEST(ZipArchiveAddFile, AnAddToAMemoryBlockLeavesNoStaleEndRecordAfterItsOwn) {
    // The directory written back drops the record's comment, so a small entry added ends before
    // the old end record did. That record, last in the block, would name a directory that is no
    // more, and the streamed entry would lose the sizes its local header leaves out.
    const std::string data = prose(3000);
    const std::string original = buildZip({{.name = "first",
                                            .data = data,
                                            .method = 8,
                                            .descriptor = true,
                                            .zeroLocalSizes = true,
                                            .comment = std::string(200, '-')}})
                                     .bytes;
    struct Case {
        const char* why;
        std::string added;
        bool fits;
    };
    for (const Case& c : {Case{"the new entry fits where the comment was", "x", true},
                          Case{"the new entry does not fit: the add fails", noise(6000, 3), false}}) {
        std::string block = original;
        ZipArchive archive;
        ASSERT_TRUE(archive.openMemory(block.data(), block.size(), 'w')) << c.why;
        EXPECT_EQ(archive.addMemory(c.added.data(), c.added.size(), "second", kZipAddDeflated, 0), c.fits)
            << c.why;
        archive.close();
        ASSERT_TRUE(archive.openMemory(block.data(), block.size(), 'r')) << c.why;
        EXPECT_EQ(entryData(archive, "first"), data) << c.why;
        EXPECT_EQ(entryData(archive, "second"), c.fits ? c.added : "<missing>") << c.why;
    }
}
