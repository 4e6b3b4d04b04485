// Opens arbitrary bytes as a ZIP archive in memory, from their start and as an archive appended to
// other bytes. Opening may fail, but never crash, read
// outside the bytes or hang. When it succeeds, every entry reads to its end through openEntry,
// never delivering more than its stream's size, and in an entry that delivers its whole size a
// seek to any position gives the bytes read there the first time.

#include "platform/formatText.h"
#include "vfs/BufferedChannel.h"
#include "vfs/UrlStream.h"
#include "vfs/ZipArchive.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Bytes of an entry compared after seeks; enough to cover several buffer refills.
constexpr std::size_t kKeptBytes = 1 << 20;

bool setUpChannels() {
    // The application's set-up: buffered channels of 32768 bytes.
    vfs::channelSettings().factory = vfs::makeBufferedChannel;
    vfs::channelSettings().readBufferBytes = 32768;
    vfs::channelSettings().writeBufferBytes = 32768;
    return true;
}

void readEntry(vfs::ZipArchive& archive, const vfs::ZipEntry& entry, std::uint32_t seed) {
    std::unique_ptr<vfs::Stream> stream(archive.openEntry(entry));
    if (!stream)
        return;
    const std::uint64_t size = stream->size();
    std::string plain;
    char piece[5000];
    std::uint64_t total = 0;
    while (const std::uint32_t got = stream->channel().read(piece, 1 + (seed + total) % sizeof piece)) {
        total += got;
        if (total > size)
            std::abort(); // more than the stream's size
        if (plain.size() < kKeptBytes)
            plain.append(piece, std::min<std::size_t>(got, kKeptBytes - plain.size()));
    }
    // Seek back and forth among the positions seen, through every origin. Only in entries that
    // delivered their whole size: data cut short ends where the inflater happens to stop, which
    // depends on how much output each read offered.
    const bool whole = total == size;
    for (std::uint32_t i = 0; i < 6 && whole && !plain.empty(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::uint64_t target = (seed >> 8) % plain.size();
        const char whence = "sce"[i % 3];
        const std::int64_t offset = whence == 's' ? std::int64_t(target)
                                    : whence == 'c'
                                        ? std::int64_t(target) - std::int64_t(stream->channel().tell())
                                        : std::int64_t(target) - std::int64_t(size);
        if (!stream->seekTo(offset, whence) || stream->channel().tell() != target)
            std::abort();
        const auto want = std::uint32_t(std::min<std::uint64_t>(64, plain.size() - target));
        if (stream->channel().read(piece, want) != want ||
            std::memcmp(piece, plain.data() + target, want) != 0)
            std::abort();
    }
    stream->close();
}

// Every entry of an open archive is looked up and read.
void readEntries(vfs::ZipArchive& archive) {
    for (std::uint32_t i = 0; i < archive.entryCount(); ++i) {
        const vfs::ZipEntry& entry = *archive.entryAt(i);
        // The first entry of that name, this one or an earlier one (a stored backslash is
        // looked up as a slash, so such names may not find themselves).
        const std::int32_t found = archive.findEntry(entry.name.c_str());
        if (!std::strchr(entry.name.c_str(), '\\') && (found < 0 || std::uint32_t(found) > i))
            std::abort();
        readEntry(archive, entry, i);
    }
    archive.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool channelsReady = setUpChannels();
    (void)channelsReady;
    static std::uint8_t empty;
    vfs::ZipArchive archive;
    if (archive.openMemory(const_cast<std::uint8_t*>(size ? data : &empty), size, 'r'))
        readEntries(archive);
    // The same bytes as a program with an archive appended, found through the end record.
    if (size > 0 && size <= std::size_t(INT32_MAX)) {
        char url[vfs::kMemoryUrlBytes];
        platform::formatText(url, sizeof url, vfs::kMemoryUrlFormat,
                             std::uint64_t(reinterpret_cast<std::uintptr_t>(data)), int(size));
        if (archive.openAppended(url))
            readEntries(archive);
    }
    return 0;
}
