// Adding files to archives on POSIX systems, where a file size limit stands for a disk that
// fills up or a source that never stops growing.

#include "vfs/ZipArchive.h"

#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using namespace vfs;
using namespace vfs::testing;

TEST(ZipArchiveAddFile, CopiesWhatASourceThatGrowsHeldWhenItWasMeasured) {
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.file("self.mdp");
    // Incompressible, so the archive grows as fast as it is read when it is its own source.
    const std::string data = noise(300000, 3);
    {
        ZipArchive writer;
        ASSERT_TRUE(writer.create(path.c_str()));
        ASSERT_TRUE(writer.addMemory(data.data(), data.size(), "noise.bin", kZipAddDeflated, 0));
    }
    const std::string before = readFile(path);
    std::uint64_t newEntryOffset = 0;
    {
        // A copy that ran until the source ran dry would never end here; the limit stops it.
        ScopedFileSizeLimit limit(64 << 20);
        ASSERT_TRUE(limit.isValid());
        ZipArchive archive;
        ASSERT_TRUE(archive.open(path.c_str(), 'w'));
        newEntryOffset = archive.centralDirectoryOffset();
        EXPECT_TRUE(archive.addFile(path.c_str(), "self", kZipAddDeflated, 0));
    }
    ZipArchive reopened;
    ASSERT_TRUE(reopened.open(path.c_str(), 'r'));
    EXPECT_EQ(entryData(reopened, "noise.bin"), data);
    const std::string self = entryData(reopened, "self");
    ASSERT_EQ(self.size(), before.size()) << "the size the file had when the copy began";
    EXPECT_TRUE(sameBytes(self.substr(0, newEntryOffset), before.substr(0, newEntryOffset)))
        << "the bytes the new entry did not write over";
}

TEST(ZipArchiveAddFile, AFileThatCannotGrowEndsInFailureAndTheArchiveAsItWas) {
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.file("full.mdp");
    const std::string original = buildZip({{.name = "first", .data = prose(5000), .method = 8}}).bytes;
    // Its compressed bytes wait in the deflater until the end: the last write carries them all.
    const std::string data = noise(20000, 7);
    writeFile(path, original);
    {
        ZipArchive archive;
        ASSERT_TRUE(archive.open(path.c_str(), 'w'));
        ASSERT_TRUE(archive.addMemory(data.data(), data.size(), "second", kZipAddDeflated, 0));
    }
    const std::uint64_t grownBytes = readFile(path).size();

    for (const bool buffered : {false, true}) {
        std::optional<ScopedBufferedChannels> channels;
        if (buffered)
            channels.emplace(4096, 4096);
        // Every size the file may reach, from the old one to one byte short of the new one.
        for (std::uint64_t limitBytes = original.size(); limitBytes <= grownBytes; limitBytes += 499) {
            if (grownBytes - limitBytes < 499)
                limitBytes = grownBytes - 1;
            writeFile(path, original);
            bool added = true;
            {
                ZipArchive archive;
                ASSERT_TRUE(archive.open(path.c_str(), 'w'));
                ScopedFileSizeLimit limit(limitBytes);
                ASSERT_TRUE(limit.isValid());
                added = archive.addMemory(data.data(), data.size(), "second", kZipAddDeflated, 0);
            }
            const std::string where = "limit " + std::to_string(limitBytes) + (buffered ? ", buffered" : "");
            EXPECT_FALSE(added) << where;
            EXPECT_TRUE(sameBytes(readFile(path), original)) << where;
        }
        writeFile(path, original);
        ZipArchive archive;
        ASSERT_TRUE(archive.open(path.c_str(), 'w'));
        ScopedFileSizeLimit limit(grownBytes);
        EXPECT_TRUE(archive.addMemory(data.data(), data.size(), "second", kZipAddDeflated, 0))
            << "room for exactly the new size" << (buffered ? ", buffered" : "");
    }
}
