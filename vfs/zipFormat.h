#pragma once
// The ZIP file format as the archive reads and writes it: signatures, record sizes, little-endian
// fields, and the end record and central directory, which the reader consults only for entries
// whose local header leaves their sizes to a data descriptor.

#include "platform/RecordArray.h"
#include "vfs/Stream.h"

#include <cstdint>

namespace vfs {

inline constexpr std::uint32_t kZipLocalSignature = 0x04034b50;
inline constexpr std::uint32_t kZipCentralSignature = 0x02014b50;
inline constexpr std::uint32_t kZipEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZipDescriptorSignature = 0x08074b50;

inline constexpr std::uint32_t kZipLocalHeaderBytes = 30;   // signature and the 26 header fields
inline constexpr std::uint32_t kZipHeaderFieldBytes = 26;   // version needed through extra length
inline constexpr std::uint32_t kZipCentralHeaderBytes = 46; // before the name
inline constexpr std::uint32_t kZipEndRecordBytes = 22;     // before the comment

// General flags.
inline constexpr std::uint16_t kZipFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kZipFlagDescriptor = 0x0008; // CRC and sizes follow the data

inline std::uint16_t loadLe16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

inline std::uint32_t loadLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline void storeLe16(std::uint8_t* p, std::uint32_t value) {
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
}

inline void storeLe32(std::uint8_t* p, std::uint32_t value) {
    storeLe16(p, value);
    storeLe16(p + 2, value >> 16);
}

// What the writers of this system put into the version fields and the external attributes.
inline constexpr std::uint16_t kZipWriterVersion = 20;
inline constexpr std::uint32_t kZipWriterExternalAttributes = 0x00002020;

// The 26 fields of a local header after its signature, as the writers of this system write them:
// version 20, flags 0, `method` (0 stored, 8 deflate), time and date 0, no extra field. A central
// record repeats them after its "version made by".
void putZipHeaderFields(std::uint8_t* out, std::uint16_t method, std::uint32_t crc, std::uint32_t compressed,
                        std::uint32_t uncompressed, std::uint32_t nameLength);

// A central record as this system's writers write it, for an entry whose local header lies at
// `headerOffset`: the 46 bytes before the name, which follows it.
void putZipCentralRecord(std::uint8_t* out, std::uint16_t method, std::uint32_t crc, std::uint32_t compressed,
                         std::uint32_t uncompressed, std::uint32_t nameLength, std::uint32_t headerOffset);
// The end record of an archive on one disk without a comment: `entries` central records, the
// directory's `directoryBytes` from `directoryOffset`.
void putZipEndRecord(std::uint8_t* out, std::uint32_t entries, std::uint32_t directoryBytes,
                     std::uint32_t directoryOffset);

// The method code of an entry (ZipMethodCode) for the method number of its header.
[[nodiscard]] std::int32_t zipMethodCode(std::uint16_t method);

struct ZipEndRecord {
    std::uint64_t position = 0; // file offset of its signature
    std::uint32_t entries = 0;
    std::uint32_t directoryBytes = 0;
    std::uint32_t directoryOffset = 0;
};

enum class ZipEndSearch { Absent, Found, Unsupported };

// Searches the end record backwards from the end of the file, over the longest comment it can
// have. A ZIP64 or multi-disk archive is Unsupported. Moves the stream.
[[nodiscard]] ZipEndSearch findZipEndRecord(Stream& stream, std::uint64_t fileSize, ZipEndRecord& end);

// CRC-32 and sizes of an entry as its central record has them.
struct ZipCentralInfo {
    std::uint64_t headerOffset; // of the local header
    std::uint32_t crc;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;

    bool operator==(const ZipCentralInfo&) const = default;
};

using ZipCentralIndex = platform::RecordArray<ZipCentralInfo>;

// Lists the central records the end record announces, sorted by local header offset. Stops
// quietly at the first record that is not where it should be: the index then covers fewer
// entries. Moves the stream.
void loadZipCentralIndex(Stream& stream, const ZipEndRecord& end, ZipCentralIndex& index);
// Sorts the index by local header offset, as findZipCentralInfo needs it.
void sortZipCentralIndex(ZipCentralIndex& index);
// Where an archive that follows other bytes in its file begins: a program with its disk appended.
struct ZipAppendedLocation {
    std::uint64_t firstHeader = 0; // file offset of the first local header
    // What to add to the offsets the end record and the central records give: 0 when they count
    // from the start of the file (the offsets were adjusted when the archive was appended), the
    // length of what precedes the archive when they count from its own start.
    std::uint64_t offsetShift = 0;
};

// Finds an appended archive through its end record: its central directory lies right before the
// record, and the smallest header offset it lists is the archive's first local header. False when
// there is none, when it is ZIP64, multi-disk or without entries, or when the central directory
// does not list every entry the end record counts. Moves the stream.
[[nodiscard]] bool locateAppendedZip(Stream& stream, std::uint64_t fileSize, ZipAppendedLocation& location);

// The first central record of the local header at `headerOffset`, or null.
[[nodiscard]] const ZipCentralInfo* findZipCentralInfo(const ZipCentralIndex& index,
                                                       std::uint64_t headerOffset);

// Reads exactly `count` bytes through the stream's channel.
[[nodiscard]] inline bool readExactly(Stream& stream, void* buffer, std::uint32_t count) {
    return stream.channel().read(buffer, count) == count;
}

// seekTo from the start; it keeps the channel's read-ahead when the stream is there already.
[[nodiscard]] inline bool moveTo(Stream& stream, std::uint64_t position) {
    return position <= std::uint64_t(INT64_MAX) && stream.seekTo(std::int64_t(position), 's');
}

} // namespace vfs
