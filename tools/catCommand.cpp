// mdtool cat ARCHIVE ENTRY

#include "platform/memory.h"
#include "tools/archiveAccess.h"
#include "tools/commands.h"
#include "tools/messages.h"
#include "vfs/Crc32.h"

#include <cinttypes>
#include <cstdio>

namespace tools {

namespace {

constexpr std::uint32_t kPieceBytes = 65536;

// Copies the entry's stream to standard output and checks the bytes against the entry's record.
int copyEntry(vfs::Stream& stream, const vfs::ZipEntry& entry, const char* name, const char* path) {
    void* piece = platform::memAlloc(kPieceBytes, platform::kTagRaw);
    if (!piece)
        return fail("out of memory");
    vfs::Crc32 crc;
    crc.reset();
    std::uint64_t total = 0;
    bool written = true;
    while (const std::uint32_t got = stream.channel().read(piece, kPieceBytes)) {
        crc.update(piece, got);
        total += got;
        if (written && std::fwrite(piece, 1, got, stdout) != got)
            written = false;
    }
    platform::memFree(piece);
    if (std::fflush(stdout) != 0 || !written)
        return fail("cannot write entry '%s' to standard output", name);
    // The reader does not check what it delivers; a damaged entry ends early or differs.
    if (total != entry.uncompressedSize)
        return fail("entry '%s' of archive '%s' is damaged: %" PRIu64 " of %" PRIu64 " bytes read", name,
                    path, total, entry.uncompressedSize);
    if (crc.finish() != entry.crc.value())
        return fail("entry '%s' of archive '%s' is damaged: CRC-32 %08" PRIX32 ", expected %08" PRIX32, name,
                    path, crc.value(), entry.crc.value());
    return 0;
}

} // namespace

int catEntry(Arguments arguments) {
    const char* path = arguments[0];
    const char* name = arguments[1];
    vfs::ZipArchive archive;
    if (!openArchive(archive, path, 'r'))
        return 1;
    const std::int32_t index = archive.findEntry(name);
    if (index < 0)
        return fail("archive '%s' has no entry '%s'", path, name);
    const vfs::ZipEntry& entry = *archive.entryAt(std::uint32_t(index));
    if (entry.encryption == vfs::kZipEncrypted)
        return fail("entry '%s' of archive '%s' is encrypted", name, path);
    if (entry.method != vfs::kZipMethodStored && entry.method != vfs::kZipMethodDeflated)
        return fail("entry '%s' of archive '%s' uses a compression method mdtool cannot read", name, path);

    vfs::Stream* stream = archive.openEntry(entry);
    if (!stream)
        return fail("cannot open entry '%s' of archive '%s'", name, path);
    const int result = copyEntry(*stream, entry, name, path);
    stream->close();
    delete stream;
    return result;
}

} // namespace tools
