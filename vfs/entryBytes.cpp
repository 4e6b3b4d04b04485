#include "vfs/entryBytes.h"

#include "vfs/Crc32.h"
#include "vfs/Stream.h"

namespace vfs {

std::optional<std::vector<std::uint8_t>> readEntryBytes(ZipArchive& archive, std::int32_t index,
                                                        std::uint64_t limit) {
    const ZipEntry* entry = index >= 0 ? archive.entryAt(std::uint32_t(index)) : nullptr;
    if (!entry || entry->uncompressedSize > limit || entry->encryption == kZipEncrypted ||
        (entry->method != kZipMethodStored && entry->method != kZipMethodDeflated))
        return std::nullopt;
    Stream* stream = archive.openEntry(*entry);
    if (!stream)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[65536];
    // Never more than the recorded size: damaged data could inflate without end.
    while (bytes.size() <= entry->uncompressedSize) {
        const std::uint32_t got = stream->channel().read(piece, sizeof piece);
        if (got == 0)
            break;
        bytes.insert(bytes.end(), piece, piece + got);
    }
    stream->close();
    delete stream;
    // The reader does not check what it delivers: a damaged entry ends early or differs.
    Crc32 crc;
    crc.reset();
    crc.update(bytes.data(), std::uint32_t(bytes.size()));
    if (bytes.size() != entry->uncompressedSize || crc.finish() != entry->crc.value())
        return std::nullopt;
    return bytes;
}

} // namespace vfs
