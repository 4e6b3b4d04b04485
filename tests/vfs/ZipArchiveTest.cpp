/*
 * Tests for reading, streaming and adding ZIP entries, run against archives that buildZip lays out
 * byte by byte, so that each expected offset can be worked out from the ZIP record sizes. Archives
 * are read either from a memory buffer through openMemory, wrapped in MemoryArchive, or from a
 * StringStream through attach. Entries are read back with openEntry and the entryData helper.
 * Adding goes through addMemory and addFile. Later tests then check the raw bytes of the rewritten
 * local headers, central directory and end record, and check that a second archive can read the
 * file again.
 */
#include "vfs/ZipArchive.h"

#include "vfs/MemoryStream.h"
#include "vfs/ZipEntryStream.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

// An archive over a copy of `bytes` held by the test.
struct MemoryArchive {
    // openMemory runs in the body and is given the copy held in this struct, not the argument. A
    // test that edits its own string afterwards therefore cannot change what the archive sees.
    explicit MemoryArchive(std::string data) : bytes(std::move(data)) {
        opened = archive.openMemory(bytes.data(), bytes.size(), 'r');
    }
    // Declared before archive, so the buffer is built first and destroyed last. The archive never
    // outlives the bytes that openMemory points into.
    std::string bytes;
    ZipArchive archive;
    // Holds openMemory's result, so tests can assert on a failed open without the constructor
    // throwing.
    bool opened = false;
};

} // namespace

// Lookups fold ASCII case, accept backslashes as slashes and match whole names only. Prefixes,
// longer names and the empty string all give -1.
TEST(ZipArchive, FindsEntriesIgnoringAsciiCaseAndTakingBackslashesForSlashes) {
    MemoryArchive zip(buildZip({{.name = "musicdisk.cfg", .data = "c"},
                                {.name = "gfx/logo.png", .data = "l"},
                                {.name = "gfx/logo.png.bak", .data = "b"},
                                {.name = "m\xC3\xA9lodie", .data = "u"}})
                          .bytes);
    ASSERT_TRUE(zip.opened);
    const struct {
        const char* name;
        std::int32_t index;
    } cases[] = {
        {"musicdisk.cfg", 0},    {"MUSICDISK.CFG", 0},   {"gfx\\logo.png", 1},
        {"GFX\\Logo.PNG", 1},    {"gfx/logo", -1},       {"gfx/logo.png.", -1},
        {"gfx/logo.png.bak", 2}, {"musicdisk.cf", -1},   {"", -1},
        {"m\xC3\xA9lodie", 3},   {"M\xC3\x89LODIE", -1}, // only ASCII folds
    };
    // Each case's expected value is the entry's position in the list given to buildZip, or -1 for
    // no match.
    for (const auto& c : cases)
        EXPECT_EQ(zip.archive.findEntry(c.name), c.index) << c.name;
    // A null name is answered with -1 rather than being dereferenced.
    EXPECT_EQ(zip.archive.findEntry(nullptr), -1);
}

// The first entry carries a 9-byte local extra field, and the last is a zero-length name ending in
// a slash. This checks that offsets skip the extra field and that directories are listed like any
// other entry.
TEST(ZipArchive, ListsEntriesWithMethodEncryptionAndWhereTheirDataLies) {
    const BuiltArchive built = buildZip({
        {.name = "stored", .data = "abc", .localExtra = std::string(9, 'x')},
        {.name = "deflated", .data = prose(5000), .method = 8},
        {.name = "method14", .data = "lz", .method = 14},
        {.name = "secret", .data = "s", .method = 99, .flags = 1},
        {.name = "dir/", .data = ""},
    });
    MemoryArchive zip(built.bytes);
    ASSERT_TRUE(zip.opened);
    ASSERT_EQ(zip.archive.entryCount(), 5u);
    EXPECT_EQ(zip.archive.entryAt(5), nullptr);

    const ZipEntry& stored = *zip.archive.entryAt(0);
    EXPECT_STREQ(stored.name.c_str(), "stored");
    EXPECT_TRUE(stored.name.isComplete());
    // The first local header starts at 0, so 4 is the position just past its four-byte signature.
    EXPECT_EQ(stored.headerPosition, 4u);
    // The fixed local header is 30 bytes, the name "stored" is 6 and the extra field is 9, so the
    // data begins at 45.
    EXPECT_EQ(stored.dataOffset, 30u + 6 + 9) << "the extra field is skipped";
    EXPECT_EQ(stored.crc.value(), crcOf("abc"));
    EXPECT_EQ(stored.method, kZipMethodStored);

    const ZipEntry& deflated = *zip.archive.entryAt(1);
    EXPECT_EQ(deflated.method, kZipMethodDeflated);
    EXPECT_EQ(deflated.uncompressedSize, 5000u);
    EXPECT_EQ(deflated.compressedSize, rawDeflate(prose(5000)).size());
    // This matches the first entry's 0 + 4: headerPosition is always the header's offset plus its
    // signature.
    EXPECT_EQ(deflated.headerPosition, built.headerOffsets[1] + 4u);

    // Method 14 has its own constant, while an unknown method such as 99 falls into
    // kZipMethodOther. Bit 0 of the flags marks the entry as encrypted.
    EXPECT_EQ(zip.archive.entryAt(2)->method, kZipMethod14);
    EXPECT_EQ(zip.archive.entryAt(3)->method, kZipMethodOther);
    EXPECT_EQ(zip.archive.entryAt(3)->encryption, kZipEncrypted);
    EXPECT_EQ(zip.archive.entryAt(0)->encryption, 0);
    // No entry is open yet, so every marker must start at zero.
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(zip.archive.entryAt(i)->openMarker, 0u);
    EXPECT_EQ(zip.archive.centralDirectoryOffset(), built.centralOffset);
    EXPECT_EQ(zip.archive.indexOf(*zip.archive.entryAt(4)), 4);
}

// The archive reports the errno its open gave. A readable file that is not an archive fails with
// 0.
TEST(ZipArchive, FailedOpensCarryTheReasonTheFileGave) {
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.file("notzip.txt"), "plain text, no archive");
    writeFile(dir.file("good.zip"), buildZip({{.name = "a", .data = "1"}}).bytes);
    const struct {
        std::string path;
        char mode;
        bool opens;
        int error;
    } cases[] = {
        {dir.file("missing.zip"), 'r', false, ENOENT},
        {dir.file("notzip.txt/below"), 'r', false, ENOTDIR},
        {dir.path(), 'r', false, EISDIR},
        {dir.file("notzip.txt"), 'r', false, 0}, // opened, but no archive
        {dir.file("good.zip"), 'r', true, 0},
    };
    // One archive is reused for every case, so each open must reset openError. The 0 that follows
    // ENOENT and ENOTDIR proves this.
    ZipArchive archive;
    for (const auto& c : cases) {
        EXPECT_EQ(archive.open(c.path.c_str(), c.mode), c.opens) << c.path;
        EXPECT_EQ(archive.openError(), c.error) << c.path;
    }
    // A null path fails as EINVAL.
    EXPECT_FALSE(archive.open(nullptr, 'r'));
    EXPECT_EQ(archive.openError(), EINVAL);
}

// Zero bytes, and a lone end record with no entries, both open as archives with nothing in them.
TEST(ZipArchive, EmptyFilesAndEndRecordsAloneAreEmptyArchives) {
    const char empty = 0;
    ZipArchive archive;
    EXPECT_TRUE(archive.canOpenMemory(&empty, 0));
    EXPECT_TRUE(archive.openMemory(const_cast<char*>(&empty), 0, 'r'));
    EXPECT_EQ(archive.entryCount(), 0u);

    // buildZip with no entries emits only the 22-byte end record.
    MemoryArchive onlyEnd(buildZip({}).bytes);
    EXPECT_TRUE(onlyEnd.opened);
    EXPECT_EQ(onlyEnd.archive.entryCount(), 0u);
}

TEST(ZipArchive, RefusesWhatIsNotAWholeArchiveItReads) {
    BuiltArchive zip64 = buildZip({{.name = "a", .data = "x"}});
    // Offset 22 of the first local header holds the uncompressed size, and 0xFFFFFFFF there is the
    // ZIP64 marker.
    zip64.bytes.replace(22, 4, "\xFF\xFF\xFF\xFF", 4); // uncompressed size of the local header

    BuiltArchive multiDisk = buildZip({{.name = "a", .data = "x"}});
    // Without an archive comment the end record is the last 22 bytes, so size - 18 is its offset
    // 4.
    multiDisk.bytes[multiDisk.bytes.size() - 18] = 1; // number of this disk

    BuiltArchive locator = buildZip({{.name = "a", .data = "x"}});
    std::string locatorRecord;
    // The ZIP64 locator is a 4-byte signature plus 16 bytes. It is inserted just ahead of the end
    // record, where ZIP64 places it.
    append32(locatorRecord, 0x07064b50);
    locatorRecord += std::string(16, '\0');
    locator.bytes.insert(locator.bytes.size() - 22, locatorRecord);

    BuiltArchive tooLong = buildZip({{.name = "a", .data = "xyz"}});
    tooLong.bytes.replace(18, 4, "\x00\x10\x00\x00", 4); // compressed size 4096 in a small file

    BuiltArchive unknownSignature = buildZip({{.name = "a", .data = "x"}, {.name = "b", .data = "y"}});
    // The third byte of the second local header's signature becomes 9, leaving "PK" followed by a
    // pair the reader does not know.
    unknownSignature.bytes[unknownSignature.headerOffsets[1] + 2] = 9;

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"garbage", noise(300)},
        {"three bytes", "PK\x03"},
        {"ZIP64 sizes", zip64.bytes},
        {"multi-disk", multiDisk.bytes},
        {"ZIP64 locator", locator.bytes},
        {"data past the end", tooLong.bytes},
        {"unknown signature", unknownSignature.bytes},
        {"spanned archive marker", "PK\x07\x08" + buildZip({{.name = "a", .data = "x"}}).bytes},
    };
    // A refused archive must leave no entries and no stream behind, not a half-read list.
    for (const auto& c : cases) {
        MemoryArchive zip(c.bytes);
        EXPECT_FALSE(zip.opened) << c.what;
        EXPECT_EQ(zip.archive.entryCount(), 0u) << c.what;
        EXPECT_EQ(zip.archive.stream(), nullptr) << c.what;
    }
}

TEST(ZipArchive, ArchivesCutShortAreRefusedUntilTheCentralDirectoryBegins) {
    const BuiltArchive built = buildZip({{.name = "one", .data = prose(700), .method = 8},
                                         {.name = "two", .data = "2222", .descriptor = true},
                                         {.name = "three", .data = "3"}});
    // Every prefix length is tried, from empty to the whole archive.
    for (std::size_t cut = 0; cut <= built.bytes.size(); ++cut) {
        MemoryArchive zip(built.bytes.substr(0, cut));
        // Cut 0 is the empty archive. Once the four-byte signature at centralOffset is whole, the
        // prefix opens. If centralOffset were 800, cuts 1 to 803 would fail and 804 onward would
        // open. "two", whose sizes sit in a descriptor, still reads.
        if (cut == 0 || cut >= built.centralOffset + 4u) {
            ASSERT_TRUE(zip.opened) << cut;
            if (cut > 0) {
                EXPECT_EQ(entryData(zip.archive, "two"), "2222") << cut;
            }
        } else {
            EXPECT_FALSE(zip.opened) << cut;
        }
    }
    // Without sizes in the local header only the whole archive tells where the data ends.
    const BuiltArchive streamed = buildZip(
        {{.name = "s", .data = prose(500), .method = 8, .descriptor = true, .zeroLocalSizes = true}});
    // With sizes zeroed in the local header, no proper prefix opens, even one that holds the whole
    // central directory start.
    for (std::size_t cut = 1; cut < streamed.bytes.size(); ++cut)
        EXPECT_FALSE(MemoryArchive(streamed.bytes.substr(0, cut)).opened) << cut;
    EXPECT_TRUE(MemoryArchive(streamed.bytes).opened);
}

// Zeroed local sizes force the reader to the central directory. "bare" checks that a descriptor
// without its optional signature is still stepped over, so "after" is found.
TEST(ZipArchive, StreamedEntriesTakeTheirSizesFromTheCentralDirectory) {
    const std::string data = prose(3000);
    MemoryArchive zip(
        buildZip({{.name = "streamed", .data = data, .method = 8, .descriptor = true, .zeroLocalSizes = true},
                  {.name = "bare",
                   .data = "no signature",
                   .descriptor = true,
                   .descriptorSignature = false,
                   .zeroLocalSizes = true},
                  {.name = "after", .data = "tail"}},
                 "an archive comment")
            .bytes);
    ASSERT_TRUE(zip.opened);
    ASSERT_EQ(zip.archive.entryCount(), 3u);
    // The size and CRC come from the central record, since the local header has zeros.
    EXPECT_EQ(zip.archive.entryAt(0)->uncompressedSize, data.size());
    EXPECT_EQ(zip.archive.entryAt(0)->crc.value(), crcOf(data));
    EXPECT_EQ(entryData(zip.archive, "streamed"), data);
    EXPECT_EQ(entryData(zip.archive, "bare"), "no signature");
    EXPECT_EQ(entryData(zip.archive, "after"), "tail");
}

TEST(ZipArchive, StreamedEntriesWithoutACentralDirectoryUseTheirDescriptors) {
    // Sizes in the local header and the descriptor, no central directory, no end record.
    std::string bytes = buildZip({{.name = "d", .data = "described", .descriptor = true}}).bytes;
    // The cut keeps the 30-byte header, the 1-byte name, the 9 data bytes and the 16-byte
    // descriptor, then appends a bare central directory signature with nothing after it.
    bytes.resize(30 + 1 + 9 + 16);
    append32(bytes, 0x02014b50);
    MemoryArchive zip(bytes);
    ASSERT_TRUE(zip.opened);
    EXPECT_EQ(entryData(zip.archive, "d"), "described");

    std::string unfindable =
        buildZip({{.name = "d", .data = prose(100), .method = 8, .descriptor = true, .zeroLocalSizes = true}})
            .bytes;
    unfindable.resize(unfindable.size() - 22); // no end record: the deflated data's end is unknown
    EXPECT_FALSE(MemoryArchive(unfindable).opened);
}

// A 32 KiB buffer does not divide 100000. This checks that the stream stops exactly at the entry's
// size and never reads into the following "next" entry.
TEST(ZipArchive, StoredEntryThroughA32KiBBufferedChannelYieldsExactlyItsSize) {
    ScopedBufferedChannels channels(32768, 32768);
    const std::string data = noise(100000);
    MemoryArchive zip(buildZip({{.name = "big", .data = data}, {.name = "next", .data = "following"}}).bytes);
    ASSERT_TRUE(zip.opened);
    std::unique_ptr<Stream> stream(zip.archive.openEntry(*zip.archive.entryAt(0)));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->size(), 100000u);
    // Reading in 3000-byte pieces makes the last read short: 100000 = 33 × 3000 + 1000.
    EXPECT_EQ(readAll(*stream, 3000), data);
    char byte;
    // Past the end, a read gives 0 and the channel reports eof.
    EXPECT_EQ(stream->channel().read(&byte, 1), 0u);
    EXPECT_TRUE(stream->channel().eof());
    stream->close();
}

// The same rule applies to a deflated entry: the inflated size exactly, then nothing.
TEST(ZipArchive, DeflatedEntryDeliversItsUncompressedBytesThenNothing) {
    ScopedBufferedChannels channels(32768, 32768);
    const std::string data = prose(200000);
    MemoryArchive zip(buildZip({{.name = "text", .data = data, .method = 8}}).bytes);
    ASSERT_TRUE(zip.opened);
    std::unique_ptr<Stream> stream(zip.archive.openEntry(*zip.archive.entryAt(0)));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->size(), data.size());
    EXPECT_EQ(readAll(*stream, 4096), data);
    char byte;
    EXPECT_EQ(stream->channel().read(&byte, 1), 0u);
    EXPECT_TRUE(stream->eof());
    stream->close();
}

TEST(ZipArchive, SeeksInDeflatedEntriesDeliverTheBytesAtTheTarget) {
    ScopedBufferedChannels channels(32768, 32768);
    const std::string data = prose(150000);
    MemoryArchive zip(buildZip({{.name = "text", .data = data, .method = 8}}).bytes);
    ASSERT_TRUE(zip.opened);
    std::unique_ptr<Stream> stream(zip.archive.openEntry(*zip.archive.entryAt(0)));
    ASSERT_NE(stream, nullptr);
    // A fixed seed keeps the 60 targets the same on every run.
    std::mt19937 random(42);
    for (int i = 0; i < 60; ++i) {
        const std::uint64_t target = random() % data.size();
        // The cycle runs through 's', 'c' and 'e', so each origin gets 20 seeks.
        const char whence = "sce"[i % 3];
        // Each target is turned into an offset for the chosen origin. For example, target 1000
        // from a position of 5000 is -4000 under 'c'. From the end it is 1000 - 150000 = -149000.
        const std::int64_t offset = whence == 's' ? std::int64_t(target)
                                    : whence == 'c'
                                        ? std::int64_t(target) - std::int64_t(stream->channel().tell())
                                        : std::int64_t(target) - std::int64_t(data.size());
        ASSERT_TRUE(stream->seekTo(offset, whence)) << i;
        EXPECT_EQ(stream->channel().tell(), target);
        char piece[300];
        const std::uint32_t got = stream->channel().read(piece, sizeof piece);
        // Near the end the read is short. A target 100 bytes before the end yields 100, not 300.
        ASSERT_EQ(got, std::min<std::uint64_t>(sizeof piece, data.size() - target)) << i;
        EXPECT_EQ(std::string(piece, got), data.substr(target, got)) << "seek " << i << " to " << target;
    }
    EXPECT_TRUE(stream->seekTo(-10, 'e'));
    EXPECT_EQ(readAll(*stream, 1000), data.substr(data.size() - 10));
    // A negative offset from the start succeeds and clamps to position 0.
    EXPECT_TRUE(stream->seekTo(-5, 's')) << "before the start counts as the start";
    EXPECT_EQ(stream->channel().tell(), 0u);
    stream->close();
}

TEST(ZipArchive, EntriesWhoseSizesClaimTooMuchReadToTheEndOfTheirData) {
    BuiltArchive built =
        buildZip({{.name = "short", .data = prose(1000), .method = 8}, {.name = "x", .data = "x"}});
    // These are the little-endian bytes of 0x10000000, far more than the 1000 bytes deflate back
    // to.
    built.bytes.replace(22, 4, "\x00\x00\x00\x10", 4); // uncompressed size 256 MiB
    MemoryArchive zip(built.bytes);
    ASSERT_TRUE(zip.opened);
    // The inflated data ends where the compressed data ends, not where the claimed size does.
    EXPECT_EQ(entryData(zip.archive, "short"), prose(1000));

    BuiltArchive stored = buildZip({{.name = "s", .data = "12345"}, {.name = "x", .data = "x"}});
    stored.bytes.replace(22, 4, "\x00\x01\x00\x00", 4); // uncompressed 256 bytes, compressed 5
    MemoryArchive zip2(stored.bytes);
    ASSERT_TRUE(zip2.opened);
    // The stored read is bounded by the compressed size of 5, so the claimed 256 cannot pull in
    // the next local header.
    EXPECT_EQ(entryData(zip2.archive, "s"), "12345") << "never the bytes of the next header";
}

TEST(ZipArchive, EntryStreamsOutliveTheArchiveAndFailWhenTheStreamCannotBeCloned) {
    const std::string bytes = buildZip({{.name = "a", .data = "alpha", .method = 8}}).bytes;
    StringStream file(bytes);
    ZipArchive archive;
    // attach reads through a caller-owned stream instead of a path.
    ASSERT_TRUE(archive.attach(file));
    std::unique_ptr<Stream> stream(archive.openEntry(*archive.entryAt(0)));
    ASSERT_NE(stream, nullptr);
    // Closing the archive does not end the entry stream, which keeps reading on its own.
    archive.close();
    EXPECT_EQ(readAll(*stream, 1000), "alpha");
    stream->close();

    // The false argument makes a stream that refuses to clone. The same archive object is attached
    // again after close.
    StringStream uncloneable(bytes, false);
    ASSERT_TRUE(archive.attach(uncloneable));
    // Without a clone, openEntry gives null instead of sharing the archive's stream.
    EXPECT_EQ(archive.openEntry(*archive.entryAt(0)), nullptr);
}

TEST(ZipArchive, AddFileOnAnEmptyArchiveWritesTheLayoutOfTheFormat) {
    StringStream file;
    ZipArchive archive;
    ASSERT_TRUE(archive.attach(file));
    const std::string data = prose(10000);
    ASSERT_TRUE(archive.addMemory(data.data(), data.size(), "first.txt", kZipAddDeflated, 0));

    const std::string& bytes = file.bytes();
    // The minimum is a 30-byte local header, a 9-byte name, a 46-byte central record, the name
    // again and a 22-byte end record, all before any data.
    ASSERT_GE(bytes.size(), 30u + 9 + 46 + 9 + 22);
    EXPECT_EQ(read32(bytes, 0), 0x04034b50u) << "the first local header is at 0";
    // Local header offsets: 8 is the method, 14 the CRC, 18 the compressed size and 22 the
    // uncompressed size.
    EXPECT_EQ(read16(bytes, 8), 8u);
    EXPECT_EQ(read32(bytes, 14), crcOf(data));
    const std::uint32_t compressed = read32(bytes, 18);
    EXPECT_EQ(read32(bytes, 22), data.size());
    EXPECT_EQ(bytes.substr(30, 9), "first.txt");
    // No local extra field is written, so the data starts at 30 + 9 = 39.
    const std::string deflated = bytes.substr(39, compressed);
    std::string inflated(data.size(), '\0');
    uLongf inflatedSize = uLongf(inflated.size());
    // The data is raw deflate: prefix a zlib header-less stream check through inflate.
    z_stream z{};
    // A window size of -15 makes zlib expect raw deflate with no zlib header or trailer.
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = uInt(deflated.size());
    z.next_out = reinterpret_cast<Bytef*>(inflated.data());
    z.avail_out = uInt(inflatedSize);
    // The output buffer is exactly the original size, so one Z_FINISH call must reach the stream's
    // end.
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflateEnd(&z);
    EXPECT_EQ(inflated, data);

    // The central directory follows the data directly.
    const std::uint32_t central = 39 + compressed;
    EXPECT_EQ(archive.centralDirectoryOffset(), central);
    EXPECT_EQ(read32(bytes, central), 0x02014b50u);
    // Offset 38 of a central record is the external attributes field, and offset 42 points to the
    // local header, here the first one at 0.
    EXPECT_EQ(read32(bytes, central + 38), 0x2020u);
    EXPECT_EQ(read32(bytes, central + 42), 0u);
    const std::size_t end = bytes.size() - 22;
    // One record of 46 + 9 bytes, then the end record, with nothing between them.
    EXPECT_EQ(end, central + 46u + 9);
    EXPECT_EQ(read32(bytes, end), 0x06054b50u);
    // The end record holds the entries on this disk at 8, the total at 10, the directory size at
    // 12 and its offset at 16.
    EXPECT_EQ(read16(bytes, end + 8), 1u);
    EXPECT_EQ(read16(bytes, end + 10), 1u);
    EXPECT_EQ(read32(bytes, end + 12), 46u + 9);
    EXPECT_EQ(read32(bytes, end + 16), central) << "the end record points at the central directory";

    ASSERT_TRUE(archive.addMemory("second", 6, "second", kZipAddDefault, 0));
    const std::string& after = file.bytes();
    const std::uint32_t newCentral = std::uint32_t(archive.centralDirectoryOffset());
    // The new entry is written from the old central directory's offset onward. The directory is
    // rebuilt after it.
    EXPECT_EQ(read32(after, central), 0x04034b50u) << "the new entry replaces the old directory";
    // The carried-over record for first.txt comes first, with its name at offset 46.
    EXPECT_EQ(after.substr(newCentral + 46, 9), "first.txt") << "old records first";
    // The second record starts at 46 + 9 past the directory. Its offset field points to where the
    // old directory began.
    EXPECT_EQ(read32(after, newCentral + 46 + 9 + 42), central);
    EXPECT_EQ(read16(after, after.size() - 22 + 10), 2u);
    EXPECT_EQ(read32(after, after.size() - 22 + 16), newCentral);
    EXPECT_EQ(entryData(archive, "first.txt"), data);
    EXPECT_EQ(entryData(archive, "second"), "second");
}

TEST(ZipArchive, AddedEntriesReadBackAfterReopening) {
    StringStream file;
    {
        ZipArchive writer;
        ASSERT_TRUE(writer.attach(file));
        for (int i = 0; i < 40; ++i) { // past the entry list's first growth
            const std::string data =
                i % 2 ? noise(std::size_t(i) * 100, std::uint32_t(i)) : prose(std::size_t(i) * 300);
            // Method argument 1 with flags 0 is the combination the refusal test accepts. Odd
            // entries are incompressible noise, and even ones are prose, with "e0" empty.
            ASSERT_TRUE(writer.addMemory(data.data(), data.size(), ("e" + std::to_string(i)).c_str(), 1, 0));
        }
        ASSERT_TRUE(writer.addMemory("", 0, "empty", 1, 0));
    }
    ZipArchive reader;
    ASSERT_TRUE(reader.attach(file));
    // 40 numbered entries plus "empty".
    ASSERT_EQ(reader.entryCount(), 41u);
    for (int i = 0; i < 40; ++i) {
        const std::string data =
            i % 2 ? noise(std::size_t(i) * 100, std::uint32_t(i)) : prose(std::size_t(i) * 300);
        // Looking entries up by upper-case "E" also checks that names written by addMemory fold
        // case.
        EXPECT_EQ(entryData(reader, ("E" + std::to_string(i)).c_str()), data) << i;
        EXPECT_EQ(reader.entryAt(std::uint32_t(i))->crc.value(), crcOf(data));
    }
    EXPECT_EQ(entryData(reader, "empty"), "");
}

// Each refused request must leave the stream's bytes exactly as they were.
TEST(ZipArchive, AddFileRefusesBadRequestsWithoutWritingAnything) {
    const std::string original = buildZip({{.name = "Taken", .data = "t"}}).bytes;
    StringStream file(original);
    ZipArchive archive;
    ASSERT_TRUE(archive.attach(file));
    const char data[] = "data";
    // Method arguments 0 and 8 are refused, as is any nonzero last argument.
    EXPECT_FALSE(archive.addMemory(data, 4, "m", 0, 0)) << "stored is not offered";
    EXPECT_FALSE(archive.addMemory(data, 4, "m", 8, 0));
    EXPECT_FALSE(archive.addMemory(data, 4, "m", 1, 1)) << "flags";
    EXPECT_FALSE(archive.addMemory(data, 4, "", 1, 0));
    // The existing "Taken" makes "TAKEN" a duplicate, because lookups fold case.
    EXPECT_FALSE(archive.addMemory(data, 4, "TAKEN", 1, 0));
    EXPECT_FALSE(archive.addFile("/nonexistent/file", "n", 1, 0));
    // A path whose scheme the file layer does not know fails like a missing file.
    EXPECT_FALSE(archive.addFile("qvarc://x", "n", 1, 0));
    EXPECT_EQ(file.bytes(), original);

    MemoryArchive readOnly(original);
    ASSERT_TRUE(readOnly.opened);
    // An archive opened with 'r' does not write, and the test's own copy of the bytes stays
    // unchanged.
    EXPECT_FALSE(readOnly.archive.addMemory(data, 4, "m", 1, 0)) << "opened with 'r'";
    EXPECT_EQ(readOnly.bytes, original);
}

// Both old records carry extras, and one carries a comment. The archive comment is 300 bytes.
// After an add, every record is rewritten bare.
TEST(ZipArchive, CarriedOverCentralRecordsLoseTheirExtraFieldsAndComments) {
    const BuiltArchive built =
        buildZip({{.name = "a", .data = "aa", .centralExtra = std::string(24, 'e'), .comment = "comment a"},
                  {.name = "b", .data = "bb", .centralExtra = "UT\x05\x00\x01\x00\x00\x00\x00"}},
                 std::string(300, 'c'));
    StringStream file(built.bytes);
    ZipArchive archive;
    ASSERT_TRUE(archive.attach(file));
    ASSERT_TRUE(archive.addMemory("cc", 2, "c", 1, 0));

    const std::string& bytes = file.bytes();
    std::size_t record = std::size_t(archive.centralDirectoryOffset());
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_EQ(read32(bytes, record), 0x02014b50u) << name;
        EXPECT_EQ(bytes.substr(record + 46, 1), name);
        // Offset 30 is the extra field length and 32 is the comment length, both zero in each
        // rewritten record.
        EXPECT_EQ(read16(bytes, record + 30), 0u) << name;
        EXPECT_EQ(read16(bytes, record + 32), 0u) << name;
        // Each record is 46 fixed bytes plus a 1-byte name, since no extra or comment follows.
        record += 46 + 1;
    }
    EXPECT_EQ(read32(bytes, record), 0x06054b50u);
    // The end record is the last 22 bytes, with no archive comment. The old, longer directory's
    // tail was cut off.
    EXPECT_EQ(bytes.size(), record + 22) << "nothing of the longer old directory is left behind";

    ZipArchive reopened;
    StringStream copy(bytes);
    ASSERT_TRUE(reopened.attach(copy));
    EXPECT_EQ(entryData(reopened, "a"), "aa");
    EXPECT_EQ(entryData(reopened, "c"), "cc");
    // A second add on the reopened copy proves the rewritten directory parses again.
    ASSERT_TRUE(reopened.addMemory("dd", 2, "d", 1, 0)) << "the rewritten directory reads again";
}

TEST(ZipArchive, AddMemoryNamesTheBlockByItsWholeAddress) {
    // A heap block: on this platform its address needs more than 32 bits.
    auto block = std::make_unique<std::string>(noise(5000, 9));
    StringStream file;
    ZipArchive archive;
    ASSERT_TRUE(archive.attach(file));
    ASSERT_TRUE(archive.addMemory(block->data(), block->size(), "block", 1, 0));
    EXPECT_EQ(entryData(archive, "block"), *block);
}

TEST(ZipArchive, AddedNamesStoreBackslashesAsSlashesSoThatLookupsFindThem) {
    StringStream file;
    ZipArchive archive;
    ASSERT_TRUE(archive.attach(file));
    ASSERT_TRUE(archive.addMemory("png", 3, "gfx\\logo.png", kZipAddDeflated, 0));
    EXPECT_STREQ(archive.entryAt(0)->name.c_str(), "gfx/logo.png");
    // The slash form is what lands in the local header as well as in the entry list.
    EXPECT_EQ(file.bytes().substr(30, 12), "gfx/logo.png");
    EXPECT_EQ(entryData(archive, "GFX\\LOGO.PNG"), "png");
    // After backslash folding, "gfx/logo.png" duplicates the earlier name and is refused.
    EXPECT_FALSE(archive.addMemory("x", 1, "gfx/logo.png", kZipAddDeflated, 0));
}

TEST(ZipArchive, StreamedEntriesWhoseDescriptorsClaimMoreThanTheFileHoldsReadOnlyTheirData) {
    // No end record: the descriptors give the sizes, far beyond the end of the file. The entries
    // stay listed as their descriptors describe them; reading ends where their data ends.
    const std::string text = "described";
    const std::string data = prose(3000);
    for (const BuiltEntry& entry : {BuiltEntry{.name = "d", .data = text, .descriptor = true},
                                    BuiltEntry{.name = "d", .data = data, .method = 8, .descriptor = true}}) {
        BuiltArchive built = buildZip({entry, {.name = "after", .data = "tail"}});
        // The second local header follows a 16-byte descriptor, and the first entry's data begins
        // after the 30-byte header and the 1-byte name "d". Subtracting both from the second
        // header's offset leaves the stored length of the data.
        const std::size_t stored = built.headerOffsets[1] - 16 - 31;
        std::string claim;
        append32(claim, 0x7FFFFFF0);
        append32(claim, 0x7FFFFFF0);
        // The descriptor begins right after the data. Past its 4-byte signature and 4-byte CRC, at
        // +8, lie the compressed and uncompressed sizes, both replaced with 0x7FFFFFF0.
        built.bytes.replace(31 + stored + 8, 8, claim);
        // Dropping the 22-byte end record leaves the descriptor as the only source of sizes.
        built.bytes.resize(built.bytes.size() - 22);
        for (const bool inMemory : {true, false}) {
            const std::string where =
                std::string(entry.method ? "deflated" : "stored") + (inMemory ? " in memory" : " in a file");
            StringStream file(built.bytes);
            // Both readers are built on every pass, but only the one chosen by inMemory is used.
            MemoryArchive zip(built.bytes);
            ZipArchive attached;
            ZipArchive& archive = inMemory ? zip.archive : attached;
            ASSERT_TRUE(inMemory ? zip.opened : attached.attach(file)) << where;
            ASSERT_EQ(archive.entryCount(), 2u) << where;
            EXPECT_EQ(archive.entryAt(0)->compressedSize, 0x7FFFFFF0u) << where;
            EXPECT_EQ(archive.entryAt(0)->uncompressedSize, 0x7FFFFFF0u) << where;
            // The listed sizes stay as claimed, yet reading returns only the real data and does
            // not run into "after".
            EXPECT_EQ(entryData(archive, "d"), entry.data) << where;
            EXPECT_EQ(entryData(archive, "after"), "tail") << where;
        }
    }
}
