/*
 * Writes the fixed ZIP records as this system's writers lay them out, and reads the end record and
 * central directory back. findZipEndRecord scans the last bytes of the file for the end record.
 * loadZipCentralIndex walks the central records that record announces into an index sorted by
 * local header offset, and findZipCentralInfo binary-searches that index. locateAppendedZip chains
 * these to find an archive that sits after other bytes, by comparing where the directory really
 * lies with where the end record says it lies.
 */
#include "vfs/zipFormat.h"

#include "platform/memory.h"
#include "vfs/ZipEntry.h"

#include <algorithm>
#include <cstring>

namespace vfs {

namespace {

// The comment length is a 16-bit field, so it bounds how far before the end of the file the end
// record can start.
constexpr std::uint32_t kMaxCommentBytes = 65535;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64LocatorBytes = 20; // right before the end record

} // namespace

// Offsets: 0 version, 2 flags, 4 method, 6 time, 8 date, 10 CRC, 14 compressed size, 18
// uncompressed size, 22 name length, 24 extra length, which makes 26 bytes.
void putZipHeaderFields(std::uint8_t* out, std::uint16_t method, std::uint32_t crc, std::uint32_t compressed,
                        std::uint32_t uncompressed, std::uint32_t nameLength) {
    storeLe16(out, kZipWriterVersion);
    storeLe16(out + 2, 0);
    storeLe16(out + 4, method);
    storeLe16(out + 6, 0);
    storeLe16(out + 8, 0);
    storeLe32(out + 10, crc);
    storeLe32(out + 14, compressed);
    storeLe32(out + 18, uncompressed);
    storeLe16(out + 22, nameLength);
    storeLe16(out + 24, 0);
}

void putZipCentralRecord(std::uint8_t* out, std::uint16_t method, std::uint32_t crc, std::uint32_t compressed,
                         std::uint32_t uncompressed, std::uint32_t nameLength, std::uint32_t headerOffset) {
    storeLe32(out, kZipCentralSignature);
    storeLe16(out + 4, kZipWriterVersion); // version made by
    // The 26 fields fill bytes 6 to 31, so the comment length falls at 32 and the record totals 46
    // bytes.
    putZipHeaderFields(out + 6, method, crc, compressed, uncompressed, nameLength);
    storeLe16(out + 32, 0); // comment length
    storeLe16(out + 34, 0); // disk number start
    storeLe16(out + 36, 0); // internal attributes
    storeLe32(out + 38, kZipWriterExternalAttributes);
    storeLe32(out + 42, headerOffset);
}

void putZipEndRecord(std::uint8_t* out, std::uint32_t entries, std::uint32_t directoryBytes,
                     std::uint32_t directoryOffset) {
    storeLe32(out, kZipEndSignature);
    storeLe16(out + 4, 0); // this disk
    storeLe16(out + 6, 0); // the directory's disk
    // The entries on this disk and in total are equal for one disk; findZipEndRecord treats a
    // difference as multi-disk.
    storeLe16(out + 8, entries);
    storeLe16(out + 10, entries);
    storeLe32(out + 12, directoryBytes);
    storeLe32(out + 16, directoryOffset);
    storeLe16(out + 20, 0); // comment length
}

std::int32_t zipMethodCode(std::uint16_t method) {
    switch (method) {
    case 0:
        return kZipMethodStored;
    case 8:
        return kZipMethodDeflated;
    case 14:
        return kZipMethod14;
    default:
        return kZipMethodOther;
    }
}

ZipEndSearch findZipEndRecord(Stream& stream, std::uint64_t fileSize, ZipEndRecord& end) {
    if (fileSize < kZipEndRecordBytes)
        return ZipEndSearch::Absent;
    // At most 22 + 65535 = 65557 bytes; a 100-byte file gives a 100-byte tail starting at 0.
    const auto tailBytes =
        std::uint32_t(std::min<std::uint64_t>(fileSize, kZipEndRecordBytes + kMaxCommentBytes));
    const std::uint64_t tailStart = fileSize - tailBytes;
    auto* tail = static_cast<std::uint8_t*>(platform::memAlloc(tailBytes, platform::kTagRaw));
    // A failed allocation reads as no end record.
    if (!tail)
        return ZipEndSearch::Absent;
    ZipEndSearch result = ZipEndSearch::Absent;
    if (moveTo(stream, tailStart) && readExactly(stream, tail, tailBytes)) {
        // Scans from the last start that leaves 22 bytes (78 for a 100-byte tail) down to 0, so
        // the candidate nearest the end wins.
        for (std::uint32_t i = tailBytes - kZipEndRecordBytes + 1; i-- > 0;) {
            const std::uint8_t* record = tail + i;
            // The comment must fit between the record and the end of the file.
            if (loadLe32(record) != kZipEndSignature ||
                kZipEndRecordBytes + loadLe16(record + 20) > tailBytes - i)
                continue;
            // With tailBytes 100 and i 78, only 22 bytes remain, so only a comment length of 0 is
            // accepted.
            end.position = tailStart + i;
            end.entries = loadLe16(record + 10);
            end.directoryBytes = loadLe32(record + 12);
            end.directoryOffset = loadLe32(record + 16);
            // A nonzero disk number, or per-disk and total counts that differ, means more than one
            // disk.
            const bool multiDisk = loadLe16(record + 4) != 0 || loadLe16(record + 6) != 0 ||
                                   loadLe16(record + 8) != loadLe16(record + 10);
            // All ones in either field defers the value to ZIP64 records.
            const bool zip64Fields = end.directoryBytes == UINT32_MAX || end.directoryOffset == UINT32_MAX;
            std::uint8_t locator[4] = {};
            // The locator would lie 20 bytes before the record, taken from the tail when it lies
            // inside it and otherwise read from the stream; a failed read leaves zeros, which is
            // no signature.
            if (i >= kZip64LocatorBytes)
                std::memcpy(locator, record - kZip64LocatorBytes, 4);
            else if (end.position >= kZip64LocatorBytes)
                (void)(moveTo(stream, end.position - kZip64LocatorBytes) && readExactly(stream, locator, 4));
            const bool zip64Locator = loadLe32(locator) == kZip64LocatorSignature;
            result =
                multiDisk || zip64Fields || zip64Locator ? ZipEndSearch::Unsupported : ZipEndSearch::Found;
            // The first match decides, even when it is Unsupported: no earlier candidate is tried.
            break;
        }
    }
    platform::memFree(tail);
    return result;
}

void loadZipCentralIndex(Stream& stream, const ZipEndRecord& end, ZipCentralIndex& index) {
    // The sum is taken in 64 bits so it cannot wrap; a directory that would reach past the end
    // record leaves the index untouched.
    const std::uint64_t limit = std::uint64_t(end.directoryOffset) + end.directoryBytes;
    if (limit > end.position)
        return;
    std::uint64_t position = end.directoryOffset;
    for (std::uint32_t i = 0; i < end.entries && position + kZipCentralHeaderBytes <= limit; ++i) {
        std::uint8_t record[kZipCentralHeaderBytes];
        if (!moveTo(stream, position) || !readExactly(stream, record, kZipCentralHeaderBytes) ||
            loadLe32(record) != kZipCentralSignature)
            break;
        // Fields at 42 local header offset, 16 CRC, 20 compressed size, 24 uncompressed size.
        const ZipCentralInfo info{loadLe32(record + 42), loadLe32(record + 16), loadLe32(record + 20),
                                  loadLe32(record + 24)};
        if (index.add(info) < 0)
            break;
        // The next record follows the name, extra field and comment, whose lengths lie at 28, 30
        // and 32.
        position +=
            kZipCentralHeaderBytes + loadLe16(record + 28) + loadLe16(record + 30) + loadLe16(record + 32);
    }
    // The index is sorted even when the walk stopped early.
    sortZipCentralIndex(index);
}

bool locateAppendedZip(Stream& stream, std::uint64_t fileSize, ZipAppendedLocation& location) {
    ZipEndRecord end;
    if (findZipEndRecord(stream, fileSize, end) != ZipEndSearch::Found || end.entries == 0 ||
        end.directoryBytes > end.position)
        return false;
    // If a 1000-byte archive follows a 5000-byte program with unadjusted offsets, the record says
    // 800 while the directory lies at 5800, so the shift is 5000.
    const std::uint64_t directory = end.position - end.directoryBytes;
    // The recorded offset cannot lie past the real one, and the real one must fit the 32-bit
    // field.
    if (end.directoryOffset > directory || directory > UINT32_MAX)
        return false;
    ZipEndRecord located = end;
    located.directoryOffset = std::uint32_t(directory);
    ZipCentralIndex index(32);
    loadZipCentralIndex(stream, located, index);
    if (index.count() != end.entries)
        return false;
    location.offsetShift = directory - end.directoryOffset;
    // After the sort, the first entry holds the smallest header offset.
    location.firstHeader = index.at(0)->headerOffset + location.offsetShift;
    std::uint8_t signature[4];
    return location.firstHeader < directory && moveTo(stream, location.firstHeader) &&
           readExactly(stream, signature, 4) && loadLe32(signature) == kZipLocalSignature;
}

void sortZipCentralIndex(ZipCentralIndex& index) {
    if (index.count() > 0)
        std::sort(
            index.at(0), index.at(0) + index.count(),
            [](const ZipCentralInfo& a, const ZipCentralInfo& b) { return a.headerOffset < b.headerOffset; });
}

const ZipCentralInfo* findZipCentralInfo(const ZipCentralIndex& index, std::uint64_t headerOffset) {
    if (index.count() == 0)
        return nullptr;
    const ZipCentralInfo* first = index.at(0);
    const ZipCentralInfo* last = first + index.count();
    // lower_bound needs the order sortZipCentralIndex sets, and it lands on the first of equal
    // offsets.
    const ZipCentralInfo* found =
        std::lower_bound(first, last, headerOffset, [](const ZipCentralInfo& info, std::uint64_t offset) {
            return info.headerOffset < offset;
        });
    return found != last && found->headerOffset == headerOffset ? found : nullptr;
}

} // namespace vfs
