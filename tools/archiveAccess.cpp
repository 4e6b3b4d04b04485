#include "tools/archiveAccess.h"

#include "host/os/pathStatus.h"
#include "tools/messages.h"
#include "vfs/Crc32.h"

#include <cstring>

namespace tools {

bool openArchive(vfs::ZipArchive& archive, const char* path, char mode) {
    // The file is looked at first: what is not a regular file is never opened (a named pipe
    // would block the open).
    const host::os::PathStatus status = host::os::queryPath(path);
    if (!status.exists) {
        fail("cannot open archive '%s': %s", path, std::strerror(status.error));
        return false;
    }
    if (!status.isRegularFile) {
        fail("cannot open archive '%s': not a regular file", path);
        return false;
    }
    if (mode != 'r' && !status.writable()) {
        fail("cannot open archive '%s' for writing: %s", path, std::strerror(status.writeError));
        return false;
    }
    if (!archive.open(path, mode)) {
        fail("cannot open archive '%s': not a ZIP archive", path);
        return false;
    }
    return true;
}

const char* methodName(std::int32_t methodCode) {
    switch (methodCode) {
    case vfs::kZipMethodStored:
        return "stored";
    case vfs::kZipMethodDeflated:
        return "deflate";
    case vfs::kZipMethod14:
        return "method14";
    default:
        return "unknown";
    }
}

std::optional<std::vector<std::uint8_t>> readEntryBytes(vfs::ZipArchive& archive, std::int32_t index) {
    if (index < 0)
        return std::nullopt;
    const vfs::ZipEntry& entry = *archive.entryAt(std::uint32_t(index));
    if (entry.encryption == vfs::kZipEncrypted ||
        (entry.method != vfs::kZipMethodStored && entry.method != vfs::kZipMethodDeflated))
        return std::nullopt;
    vfs::Stream* stream = archive.openEntry(entry);
    if (!stream)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[65536];
    while (const std::uint32_t got = stream->channel().read(piece, sizeof piece))
        bytes.insert(bytes.end(), piece, piece + got);
    stream->close();
    delete stream;
    // The reader does not check what it delivers: a damaged entry ends early or differs.
    vfs::Crc32 crc;
    crc.reset();
    crc.update(bytes.data(), std::uint32_t(bytes.size()));
    if (bytes.size() != entry.uncompressedSize || crc.finish() != entry.crc.value())
        return std::nullopt;
    return bytes;
}

} // namespace tools
