#include "vfs/UrlStream.h"

#include "platform/formatText.h"
#include "platform/memory.h"
#include "testFiles.h"
#include "testStreams.h"
#include "vfs/PackedFileStream.h"
#include "vfs/ZipArchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

// Runs the test inside a directory, for names relative to it.
class WorkingDirectory {
  public:
    // previous_ is taken before the change, so the destructor can restore it; if
    // current_path(path) throws, nothing has changed yet.
    explicit WorkingDirectory(const std::string& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    // Restoring on scope exit keeps later tests resolving relative names from the original
    // directory.
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

// Installs the archive as the default for this object's lifetime and clears it on destruction, so
// the archive must be declared before this object and outlive it.
class DefaultArchive {
  public:
    explicit DefaultArchive(ZipArchive* archive) { setDefaultArchive(archive); }
    ~DefaultArchive() { setDefaultArchive(nullptr); }
};

// Shrinks the buffer to the count actually read, so a short read gives a shorter string and a read
// at end of data gives "": asking 100 of the 62-byte kDigits block yields all 62.
std::string readUpTo(Stream& stream, std::uint32_t count) {
    std::string bytes(count, '\0');
    bytes.resize(stream.channel().read(bytes.data(), count));
    return bytes;
}

std::string memoryUrl(const void* address, std::size_t size) {
    char url[kMemoryUrlBytes];
    platform::formatText(url, sizeof url, kMemoryUrlFormat,
                         std::uint64_t(reinterpret_cast<std::uintptr_t>(address)), int(size));
    return url;
}

// 62 distinct characters, so any substring shows the offset it was read from.
const std::string kDigits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

} // namespace

TEST(UrlStream, FileSchemeIsCaseInsensitiveAndCollapsesTheSlashesAfterIt) {
    TempDir dir;
    writeFile(dir.file("a.dat"), "native bytes");
    // An upper-case scheme and extra slashes after it must both still reach the native back end.
    for (const std::string& url : {"FILE://" + dir.file("a.dat"), "File:////" + dir.file("a.dat")}) {
        UrlStream stream;
        ASSERT_TRUE(openUrl(url.c_str(), stream, 'r')) << url;
        EXPECT_EQ(&stream.activeBackEnd(), &stream.nativeBackEnd());
        EXPECT_EQ(readUpTo(stream, 64), "native bytes");
    }
    // A relative path stays relative.
    WorkingDirectory inside(dir.path());
    UrlStream stream;
    // With the working directory inside dir, "a.dat" after the scheme resolves against it.
    EXPECT_TRUE(openUrl("file://a.dat", stream, 'r'));
}

TEST(UrlStream, MemoryUrlsInHexadecimalAndDecimalNameTheSameBlock) {
    const std::string bytes = kDigits;
    const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
    char hex[kMemoryUrlBytes];
    char decimal[kMemoryUrlBytes];
    // The hex form uses 0X and no zero padding, and the decimal form has no prefix; all three URLs
    // must name the same address and size.
    std::snprintf(hex, sizeof hex, "QVMEM://0X%llx:%zu", static_cast<unsigned long long>(address),
                  bytes.size());
    std::snprintf(decimal, sizeof decimal, "qvmem://%llu:%zu", static_cast<unsigned long long>(address),
                  bytes.size());

    for (const std::string& url :
         {memoryUrl(bytes.data(), bytes.size()), std::string(hex), std::string(decimal)}) {
        UrlStream stream;
        ASSERT_TRUE(openUrl(url.c_str(), stream, 'r')) << url;
        EXPECT_EQ(&stream.activeBackEnd(), &stream.memoryBackEnd());
        // Comparing pointers, not bytes, shows that the parsed address was not truncated.
        EXPECT_EQ(stream.mapView(0, 1), bytes.data()) << "the full 64-bit address survives";
        EXPECT_EQ(stream.size(), bytes.size());
        EXPECT_EQ(readUpTo(stream, 100), bytes);
    }
    EXPECT_EQ(memoryUrl(reinterpret_cast<void*>(0x1000), 256), "qvmem://0x0000000000001000:256");
}

TEST(UrlStream, MalformedOrRefusedUrlsFailWithoutTouchingTheActiveBackEnd) {
    const std::string bytes = kDigits;
    const std::string good = memoryUrl(bytes.data(), bytes.size());
    const std::string goodAddress = good.substr(0, good.find(':', 8));
    // 0xFFFFFFFFFFFFFFF0 plus 32 bytes passes 2^64, so that block is refused even though both
    // numbers parse.
    const std::string refused[] = {
        "qvarc://x",
        "http://x",
        "HTTP://example/",
        "ftp://x",
        "qvmem://0x1000",                         // no ':'
        goodAddress + ":",                        // no size
        goodAddress + ":-1",                      // negative size
        goodAddress + ":12abc",                   // junk after the size
        goodAddress + "zz:12",                    // junk after the address
        "qvmem://:12",                            // no address
        "qvmem://0x:12",                          // no digits
        "qvmem://0x10000000000000000:1",          // more than 64 bits
        "qvmem://0xFFFFFFFFFFFFFFF0:32",          // would wrap around the address space
        "qvmem://" + std::string(40, '1') + ":1", // longer than any address
    };
    UrlStream stream;
    // Five bytes are read first so that the final read can show the position survived every
    // refused open.
    ASSERT_TRUE(openUrl(good.c_str(), stream, 'r'));
    EXPECT_EQ(readUpTo(stream, 5), "01234");
    for (const std::string& url : refused) {
        EXPECT_FALSE(openUrl(url.c_str(), stream, 'r')) << url;
        EXPECT_EQ(&stream.activeBackEnd(), &stream.memoryBackEnd()) << url;
        EXPECT_TRUE(stream.isOpen()) << url;
    }
    EXPECT_EQ(readUpTo(stream, 5), "56789") << "the open block is read on where it was";
    EXPECT_FALSE(openUrl(nullptr, stream, 'r'));
}

TEST(UrlStream, MemoryUrlWithANullAddressFailsForReadingAndWriting) {
    UrlStream stream;
    // A null address is refused whether written in hex or decimal and whether for reading or
    // writing.
    EXPECT_FALSE(openUrl("qvmem://0x0000000000000000:16", stream, 'r'));
    EXPECT_FALSE(openUrl("qvmem://0:16", stream, 'w'));
    EXPECT_FALSE(stream.isOpen());
    // The URL is valid, so only the mode 'x' can cause the refusal.
    EXPECT_FALSE(openUrl(memoryUrl(kDigits.data(), 4).c_str(), stream, 'x')) << "unknown mode";
}

TEST(UrlStream, PlainPathsTryThePackedBackEndThenGoNative) {
    TempDir dir;
    WorkingDirectory inside(dir.path());
    UrlStream stream;
    // Give the packed back end a file, to see it closed on the way.
    void* block = platform::memAlloc(8, platform::kTagZeroFill);
    // An open packed block lets the failed open below show that the packed back end is closed on
    // the way to the native one.
    ASSERT_TRUE(stream.packedBackEnd().openBlock(block, 'r'));

    // The open fails, yet the native back end is left active and the packed one closed.
    EXPECT_FALSE(openUrl("files\\a.dat", stream, 'r')) << "no such file, and a plain path, not file://";
    EXPECT_EQ(&stream.activeBackEnd(), &stream.nativeBackEnd());
    EXPECT_FALSE(stream.packedBackEnd().isOpen());

    writeFile("plain.dat", "plain");
    ASSERT_TRUE(openUrl("plain.dat", stream, 'r'));
    EXPECT_EQ(&stream.activeBackEnd(), &stream.nativeBackEnd());
    EXPECT_EQ(readUpTo(stream, 10), "plain");
}

TEST(UrlStream, PlainPathsAreServedByTheDiskEvenWhenTheDefaultArchiveHoldsThem) {
    TempDir dir;
    WorkingDirectory inside(dir.path());
    ZipArchive archive;
    // Both entries are stored deflated; sizeof archived - 1 leaves out the terminating NUL.
    ASSERT_TRUE(archive.create("defaults.mdp"));
    const char archived[] = "archived bytes";
    ASSERT_TRUE(archive.addMemory(archived, sizeof archived - 1, "a.dat", kZipAddDeflated, 0));
    ASSERT_TRUE(archive.addMemory(archived, sizeof archived - 1, "only/in/archive.dat", kZipAddDeflated, 0));
    DefaultArchive useIt(&archive);

    UrlStream stream;
    // 'c' never reads the archive: it creates an empty file on disk.
    ASSERT_TRUE(openUrl("a.dat", stream, 'c'));
    EXPECT_EQ(&stream.activeBackEnd(), &stream.nativeBackEnd());
    // Mode 'c' gives an empty file even though the archive holds a.dat with 14 bytes.
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_EQ(stream.channel().write("disk", 4), 4u);
    stream.close();
    EXPECT_EQ(readFile("a.dat"), "disk");

    // A ZipArchive never hands an entry over whole, so even names it holds go to the disk.
    ASSERT_TRUE(openUrl("a.dat", stream, 'r'));
    EXPECT_EQ(readUpTo(stream, 10), "disk");
    // This name exists only inside the archive, so with disk-only lookup the open fails.
    EXPECT_FALSE(openUrl("only\\in\\archive.dat", stream, 'r'));
    EXPECT_EQ(&stream.activeBackEnd(), &stream.nativeBackEnd());
    EXPECT_FALSE(stream.packedBackEnd().isOpen());
}

TEST(UrlStream, ForwardsReadsSeeksAndSizeThroughBufferedChannels) {
    // Buffers of 16 bytes make one fetch smaller than the 248-byte file, so channel and stream
    // positions differ.
    ScopedBufferedChannels small(16, 16);
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += kDigits;
    writeFile(dir.file("f.dat"), bytes);

    UrlStream stream;
    ASSERT_TRUE(openUrl(dir.file("f.dat").c_str(), stream, 'r'));
    EXPECT_EQ(stream.kind(), kKindNativeFile);
    EXPECT_EQ(stream.size(), bytes.size());
    EXPECT_EQ(readUpTo(stream, 3), bytes.substr(0, 3));
    EXPECT_EQ(stream.channel().tell(), 3u) << "what the user consumed, not what was fetched";
    // Reading 3 bytes made the channel fetch a whole 16-byte buffer from the file.
    EXPECT_EQ(stream.tell(), 16u) << "the stream's own channel fetched one buffer";

    // From offset 100, reading 20 leaves the position at 120; seeking -5 from there gives 115.
    ASSERT_TRUE(stream.seekTo(100, 's'));
    EXPECT_EQ(readUpTo(stream, 20), bytes.substr(100, 20));
    ASSERT_TRUE(stream.seekTo(-5, 'c'));
    EXPECT_EQ(readUpTo(stream, 5), bytes.substr(115, 5));
    // The end is at 248, so this lands at 244 and the read of 10 returns only the last 4 bytes.
    ASSERT_TRUE(stream.seekTo(-4, 'e'));
    EXPECT_FALSE(stream.channel().eof());
    EXPECT_EQ(readUpTo(stream, 10), bytes.substr(bytes.size() - 4));
    EXPECT_EQ(readUpTo(stream, 10), "");
    EXPECT_TRUE(stream.channel().eof());

    stream.close();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_FALSE(stream.nativeBackEnd().isOpen());
}

TEST(UrlStream, PendingBytesReachTheFileTheyBelongToOnReopenAndClose) {
    // 64-byte buffers hold the 3-byte writes in the channel, so only the reopen or close can write
    // them out.
    ScopedBufferedChannels small(64, 64);
    TempDir dir;
    UrlStream stream;
    ASSERT_TRUE(openUrl(dir.file("first.dat").c_str(), stream, 'c'));
    EXPECT_EQ(stream.channel().write("abc", 3), 3u); // held in the channel
    // Reopening must flush "abc" to first.dat before the channel switches to second.dat.
    ASSERT_TRUE(openUrl(dir.file("second.dat").c_str(), stream, 'c'));
    EXPECT_EQ(stream.channel().write("xyz", 3), 3u);
    stream.close();
    EXPECT_EQ(readFile(dir.file("first.dat")), "abc");
    EXPECT_EQ(readFile(dir.file("second.dat")), "xyz");

    // Read-ahead of the first file is not delivered from the second one.
    writeFile(dir.file("first.dat"), "first file");
    ASSERT_TRUE(openUrl(dir.file("first.dat").c_str(), stream, 'r'));
    EXPECT_EQ(readUpTo(stream, 2), "fi");
    // Bytes read ahead from first.dat must be dropped here, or "rst file" would come back instead
    // of "xyz".
    ASSERT_TRUE(openUrl(dir.file("second.dat").c_str(), stream, 'r'));
    EXPECT_EQ(readUpTo(stream, 10), "xyz");
}

TEST(UrlStream, CloneOfAFileStartsAtTheBeginningAndLeavesTheOriginalWhereItWas) {
    TempDir dir;
    writeFile(dir.file("c.dat"), kDigits);
    UrlStream stream;
    ASSERT_TRUE(openUrl(("file://" + dir.file("c.dat")).c_str(), stream, 'r'));
    EXPECT_EQ(readUpTo(stream, 10), kDigits.substr(0, 10));

    // The original is at offset 10; the clone must start at 0 and reading from it must not move
    // the original.
    Stream* copy = stream.clone(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind(), kKindNativeFile);
    EXPECT_EQ(readUpTo(*copy, 4), kDigits.substr(0, 4));
    EXPECT_EQ(readUpTo(stream, 4), kDigits.substr(10, 4));
    copy->close();
    delete copy;

    stream.close();
    EXPECT_EQ(stream.clone(0), nullptr) << "nothing open, nothing to clone";
}

TEST(PackedFileStream, OwnsTheBlockItServesAndForwardsToIt) {
    UrlStream stream;
    // The live-block count is taken before the allocation, so a matching count at the end shows
    // the block was freed.
    const platform::MemStatistics before = platform::memStatistics();
    auto* block = static_cast<char*>(platform::memAlloc(32, platform::kTagRaw));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, kDigits.data(), 32);
    PackedFileStream& packed = stream.packedBackEnd();
    ASSERT_TRUE(packed.openBlock(block, 'r'));
    // openBlock alone does not switch the stream; activate makes the packed back end the one that
    // calls are forwarded to.
    stream.activate(packed);
    EXPECT_EQ(stream.kind(), kKindPacked);
    EXPECT_EQ(stream.size(), 32u);
    EXPECT_EQ(stream.mapView(4, 1), block + 4);
    EXPECT_EQ(readUpTo(stream, 6), kDigits.substr(0, 6));
    ASSERT_TRUE(stream.seekTo(30, 's'));
    // The block has 32 bytes, so from offset 30 only 2 of the 6 requested come back, and eof is
    // then set.
    EXPECT_EQ(readUpTo(stream, 6), kDigits.substr(30, 2));
    EXPECT_TRUE(stream.channel().eof());

    Stream* copy = stream.clone(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(readUpTo(*copy, 3), "012");
    copy->close();
    delete copy;

    stream.close();
    EXPECT_FALSE(packed.isOpen());
    EXPECT_EQ(platform::memStatistics().liveBlocks, before.liveBlocks) << "the block is freed on close";
}

TEST(PackedFileStream, RefusesWhatItCannotOwnOrOpen) {
    PackedFileStream packed;
    EXPECT_FALSE(packed.openBlock(nullptr, 'r'));

    const platform::MemStatistics before = platform::memStatistics();
    // Even a refused block is freed, so openBlock takes ownership of the block in every case.
    EXPECT_FALSE(packed.openBlock(platform::memAlloc(8, platform::kTagRaw), 'c')) << "'c' takes no block";
    EXPECT_EQ(platform::memStatistics().liveBlocks, before.liveBlocks) << "the refused block is freed";

    EXPECT_FALSE(packed.openFromArchive(nullptr, "x", 'r'));
    EXPECT_EQ(packed.clone(0), nullptr);
}
