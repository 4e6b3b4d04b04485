// mdtool ls ARCHIVE

#include "tools/archiveAccess.h"
#include "tools/commands.h"

#include <cinttypes>
#include <cstdio>

namespace tools {

// The argument count is checked in main, where ls takes exactly one. The function prints a header
// and then one row per entry in archive order, with 64-bit sizes and the CRC in hex. It returns 1
// if the archive cannot be opened or standard output fails to flush.
int listEntries(Arguments arguments) {
    const char* path = arguments[0];
    vfs::ZipArchive archive;
    if (!openArchive(archive, path, 'r'))
        return 1;
    std::printf("%-9s %12s %12s  %-8s  %s\n", "method", "compressed", "size", "crc-32", "name");
    const std::uint32_t count = archive.entryCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const vfs::ZipEntry* entry = archive.entryAt(i);
        std::printf("%-9s %12" PRIu64 " %12" PRIu64 "  %08" PRIX32 "  %s%s\n", methodName(entry->method),
                    entry->compressedSize, entry->uncompressedSize, entry->crc.value(), entry->name.c_str(),
                    entry->encryption == vfs::kZipEncrypted ? "  (encrypted)" : "");
    }
    std::printf("%" PRIu32 " %s\n", count, count == 1 ? "entry" : "entries");
    archive.close();
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace tools
