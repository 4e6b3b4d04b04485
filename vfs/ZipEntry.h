#pragma once
// One entry of a ZIP archive as the archive's scan found it: name, method, sizes, CRC-32 and
// where its local header and its data lie in the archive file.

#include "platform/LibString.h"
#include "platform/RecordArray.h"
#include "platform/StringPairArray.h"
#include "vfs/Crc32.h"

#include <cstdint>

namespace vfs {

// The entry's method code, mapped from the method number of its header.
enum ZipMethodCode : std::int32_t {
    kZipMethodOther = -1,   // any method this library does not know
    kZipMethodStored = 0,   // method 0
    kZipMethodDeflated = 1, // method 8, raw deflate
    kZipMethod14 = 2,       // method 14, recognised but delivered as stored
};

// The encryption marker of an encrypted entry (general flag bit 0).
inline constexpr std::int32_t kZipEncrypted = -1;

struct ZipEntry {
    // UTF-8 as stored; complete when all the bytes the header announced were read.
    platform::LibString name;
    std::int32_t method = kZipMethodStored;
    std::int32_t encryption = 0;              // kZipEncrypted or 0
    std::uint64_t compressedSize = 0;         // bytes of data in the archive file
    std::uint64_t uncompressedSize = 0;       // bytes the entry's stream delivers
    Crc32 crc;                                // the CRC-32 the archive stores (not verified on reading)
    std::uint64_t headerPosition = 0;         // file offset of the local header plus 4 (past its signature)
    std::uint64_t dataOffset = 0;             // file offset of the first data byte
    std::uint32_t openMarker = 0;             // 0 after a successful scan
    platform::StringPairArray properties{32}; // name/value pairs; empty in this system

    // Copies every field; false when memory runs out, the entry then unchanged.
    [[nodiscard]] bool assign(const ZipEntry& other);
};

// Entries are equal when their names are, byte for byte.
struct SameZipEntryName {
    bool operator()(const ZipEntry& a, const ZipEntry& b) const { return a.name == b.name; }
};

using EntryArray = platform::RecordArray<ZipEntry, SameZipEntryName>;

} // namespace vfs
