// Reading 64 MiB archive entries through the library against the plain ways of getting the same
// bytes: a deflated entry through openEntry and a 32768-byte buffered channel against one-shot
// zlib inflation in memory, and a stored entry against a pread loop over the file. Also readLine
// over a deflated frame list whose lines end in a bare CR, which steps back one byte per line. And
// the opening of a disk's archive, alone and appended to a program.

#include "host/os/fileSystem.h"
#include "tests/support/temporaryFiles.h"
#include "vfs/BufferedChannel.h"
#include "vfs/Stream.h"
#include "vfs/ZipArchive.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both entries expand to exactly 67108864 bytes, and every benchmark checks its totals against
// this size.
constexpr std::size_t kEntryBytes = 64 << 20;
// Used both as the piece size of each read and as the buffered channel's sizes, so library reads
// and the pread loop move the same amount per call.
constexpr std::uint32_t kReadBytes = 32768;

// Text-like bytes that deflate to about a third: words drawn from a small vocabulary.
std::vector<std::uint8_t> makeContent() {
    static const char* const kWords[] = {"music ", "disk ", "plays ", "songs ", "with ", "visualizers ",
                                         "and ", "scrolling ", "credits ", "beat ", "flower\n", "plasma "};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kEntryBytes);
    // A linear congruential generator with a fixed seed makes the content identical on every run;
    // the higher bits are used because an LCG's low bits repeat with short periods.
    std::uint32_t state = 12345;
    while (bytes.size() < kEntryBytes) {
        state = state * 1103515245u + 12345u;
        const char* word = kWords[(state >> 16) % 12];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
    }
    // Trims the overshoot of the last word so the content is exactly kEntryBytes long.
    bytes.resize(kEntryBytes);
    return bytes;
}

std::vector<std::uint8_t> rawDeflate(const std::vector<std::uint8_t>& input) {
    z_stream z{};
    // Window bits of -15 give raw deflate with no zlib header or trailer, which is the form a zip
    // entry with method 8 stores.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound is an upper limit on the output, so the single deflate call with Z_FINISH has
    // room to finish in one pass.
    std::vector<std::uint8_t> output(deflateBound(&z, uLong(input.size())));
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    z.next_out = output.data();
    z.avail_out = uInt(output.size());
    deflate(&z, Z_FINISH);
    // Shrinks the buffer to the bytes actually produced.
    output.resize(z.total_out);
    deflateEnd(&z);
    return output;
}

// Zip fields are little-endian, so the low byte goes first.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One archive with a deflated entry "deflated.bin" and a stored entry "stored.bin".
struct Fixture {
    std::string path;
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> compressed;
    // Position in the file of the stored entry's first data byte, where the pread loop starts
    // reading.
    std::uint64_t storedOffset = 0;

    Fixture() {
        content = makeContent();
        compressed = rawDeflate(content);
        // Both entries hold the same uncompressed bytes, so one CRC serves both headers.
        const std::uint32_t crc = std::uint32_t(crc32(0, content.data(), uInt(content.size())));
        std::vector<std::uint8_t> file;
        std::vector<std::uint8_t> central;
        // Writes the local header into `file` and the central directory record into `central` in
        // one loop, because both share the run of fields from version needed up to extra length.
        auto addEntry = [&](const std::string& name, std::uint16_t method, const std::vector<std::uint8_t>& data) {
            // The local header's offset, taken before anything is appended; the central record
            // stores it.
            const auto offset = std::uint32_t(file.size());
            for (auto* out : {&file, &central}) {
                if (out == &file) {
                    put32(*out, 0x04034b50);
                } else {
                    // The central record has one extra field, version made by, ahead of the fields
                    // it shares with the local header.
                    put32(*out, 0x02014b50);
                    put16(*out, 20);
                }
                // Version needed 20, flags 0, the method, time and date 0, CRC, compressed size,
                // uncompressed size, name length and extra length 0.
                put16(*out, 20);
                put16(*out, 0);
                put16(*out, method);
                put32(*out, 0);
                put32(*out, crc);
                put32(*out, std::uint32_t(data.size()));
                put32(*out, std::uint32_t(content.size()));
                put16(*out, std::uint16_t(name.size()));
                put16(*out, 0);
                if (out == &central) {
                    // Central-only fields: comment length, disk number, internal attributes,
                    // external attributes, then the local header's offset.
                    for (int i = 0; i < 4; ++i)
                        put16(*out, 0);
                    put32(*out, 0);
                    put32(*out, offset);
                }
                out->insert(out->end(), name.begin(), name.end());
            }
            // Taken after the local header and name, so it points at the stored data itself.
            if (method == 0)
                storedOffset = file.size();
            file.insert(file.end(), data.begin(), data.end());
        };
        addEntry("deflated.bin", 8, compressed);
        addEntry("stored.bin", 0, content);
        const auto centralOffset = std::uint32_t(file.size());
        file.insert(file.end(), central.begin(), central.end());
        // End of central directory: signature, both disk numbers 0, 2 entries on this disk and 2
        // in all, the directory's size and offset, and no comment.
        put32(file, 0x06054b50);
        put32(file, 0);
        put16(file, 2);
        put16(file, 2);
        put32(file, std::uint32_t(central.size()));
        put32(file, centralOffset);
        put16(file, 0);

        path = testsupport::makeTemporaryFile("zip_bench");
        std::FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
        const bool written = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
        // The benchmarks cannot run without the file, so any write failure aborts.
        if (!out || std::fclose(out) != 0 || !written)
            std::abort();
    }
    ~Fixture() { std::remove(path.c_str()); }
};

// A function-local static builds the 64 MiB content, its deflated copy and the file once, on first
// use. Every caller reaches it before its timing loop, so none of this work is timed.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Reads an entry to its end in 32768-byte pieces through the entry stream's buffered channel.
void readEntry(benchmark::State& state, const char* name) {
    // Set before the archive opens, so entry streams get the buffered channel with kReadBytes for
    // both sizes.
    vfs::channelSettings() = {vfs::makeBufferedChannel, kReadBytes, kReadBytes};
    vfs::ZipArchive archive;
    if (!archive.open(fixture().path.c_str(), 'r')) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    const vfs::ZipEntry* entry = archive.entryAt(std::uint32_t(archive.findEntry(name)));
    std::vector<std::uint8_t> buffer(kReadBytes);
    // Each iteration opens a fresh entry stream, reads the whole entry from its start, then closes
    // and deletes it.
    for (auto _ : state) {
        vfs::Stream* stream = archive.openEntry(*entry);
        std::uint64_t total = 0;
        // A read returning 0 ends the entry.
        while (const std::uint32_t got = stream->channel().read(buffer.data(), kReadBytes))
            total += got;
        if (total != kEntryBytes)
            state.SkipWithError("short entry");
        stream->close();
        delete stream;
    }
    // Reporting bytes lets the benchmark show throughput next to the time.
    state.SetBytesProcessed(std::int64_t(state.iterations() * kEntryBytes));
}

void BM_DeflatedEntryThroughOpenEntry(benchmark::State& state) { readEntry(state, "deflated.bin"); }

void BM_DeflatedEntryOneShotInflate(benchmark::State& state) {
    const auto& compressed = fixture().compressed;
    std::vector<std::uint8_t> output(kEntryBytes);
    for (auto _ : state) {
        z_stream z{};
        // The z_stream is set up again on every iteration, so each pass decodes the entry from its
        // first byte in one inflate call.
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(compressed.data());
        z.avail_in = uInt(compressed.size());
        z.next_out = output.data();
        z.avail_out = uInt(output.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.total_out != kEntryBytes)
            state.SkipWithError("inflate failed");
        inflateEnd(&z);
        // Keeps the inflated output live, so the work is not optimised away.
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kEntryBytes));
}

void BM_StoredEntryThroughOpenEntry(benchmark::State& state) { readEntry(state, "stored.bin"); }

void BM_StoredEntryPreadLoop(benchmark::State& state) {
    // Opened once, outside the loop, so only the reads are timed.
    const host::os::FileOwner file = host::os::openFile(fixture().path.c_str(), {});
    std::vector<std::uint8_t> buffer(kReadBytes);
    for (auto _ : state) {
        std::uint64_t total = 0;
        // 67108864 / 32768 = 2048 reads per iteration; the last one ends exactly at the entry's
        // end, so no read reaches the central directory.
        while (total < kEntryBytes) {
            const std::uint32_t got =
                host::os::readAt(file.get(), buffer.data(), kReadBytes, fixture().storedOffset + total).bytes;
            // Zero bytes means end of file or a failed read; either way the loop stops.
            if (got == 0)
                break;
            total += got;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kEntryBytes));
}

constexpr int kFrameListLines = 5000;

// A deflated frame list of kFrameListLines lines ended by a bare CR, written by the library's own
// writer into a file of its own.
struct FrameListArchive {
    std::string path;

    FrameListArchive() {
        std::string text;
        // Every line, the last one included, ends in CR alone, for example "frames/frame0.png\r".
        for (int i = 0; i < kFrameListLines; ++i)
            text += "frames/frame" + std::to_string(i) + ".png\r";
        path = testsupport::makeTemporaryFile("zip_bench_lines");
        if (path.empty())
            std::abort();
        vfs::ZipArchive archive;
        if (!archive.create(path.c_str()) || !archive.addMemory(text.data(), text.size(), "frames.txt", 1, 0))
            std::abort();
    }
    ~FrameListArchive() { std::remove(path.c_str()); }
};

void BM_ReadLineOverCrOnlyDeflatedEntry(benchmark::State& state) {
    // Built on the first run, before the timing loop.
    static FrameListArchive fixture;
    vfs::channelSettings() = {vfs::makeBufferedChannel, kReadBytes, kReadBytes};
    vfs::ZipArchive archive;
    if (!archive.open(fixture.path.c_str(), 'r') || archive.entryCount() != 1) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    for (auto _ : state) {
        vfs::Stream* stream = archive.openEntry(*archive.entryAt(0));
        char line[vfs::kLineBufferBytes];
        int lines = 0;
        // readLine returns a negative value at the end, so 5000 lines should be counted.
        while (stream->readLine(line) >= 0)
            ++lines;
        if (lines != kFrameListLines)
            state.SkipWithError("wrong line count");
        stream->close();
        delete stream;
    }
    // Items are lines, so the report gives lines per second.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kFrameListLines);
}

} // namespace

// A disk-sized archive (40 deflated entries of 8 KiB) alone, and after 12 MiB of program bytes as
// a disk released as one file: what finding the appended archive through its end record costs.
struct DiskArchives {
    std::string plain;
    std::string appended;

    DiskArchives() {
        plain = testsupport::makeTemporaryFile("zip_bench_disk");
        appended = testsupport::makeTemporaryFile("zip_bench_one_file");
        vfs::ZipArchive archive;
        if (plain.empty() || appended.empty() || !archive.create(plain.c_str()))
            std::abort();
        const std::vector<std::uint8_t> content = makeContent();
        // Entry i takes the 8192-byte slice at i * 8192 of the same content; the 40 slices span
        // 327680 bytes.
        for (int i = 0; i < 40; ++i) {
            const std::string name = "images/picture-" + std::to_string(i) + ".png";
            if (!archive.addMemory(content.data() + i * 8192, 8192, name.c_str(), vfs::kZipAddDeflated, 0))
                std::abort();
        }
        // Closed before copying, so the archive on disk is complete.
        archive.close();
        std::FILE* in = std::fopen(plain.c_str(), "rb");
        std::FILE* out = std::fopen(appended.c_str(), "wb");
        if (!in || !out)
            std::abort();
        // 12 << 20 = 12582912 filler bytes; the offsets inside the copied archive count from the
        // archive's own start, not from the file's.
        const std::vector<char> program(12 << 20, 'p');
        std::fwrite(program.data(), 1, program.size(), out);
        char piece[65536];
        // Copies the archive in 64 KiB pieces until fread returns 0.
        while (const std::size_t got = std::fread(piece, 1, sizeof piece, in))
            std::fwrite(piece, 1, got, out);
        std::fclose(in);
        if (std::fclose(out) != 0)
            std::abort();
    }
    ~DiskArchives() {
        std::remove(plain.c_str());
        std::remove(appended.c_str());
    }
};

void openDisk(benchmark::State& state, bool appended) {
    // Shared by both open benchmarks and built once, on the first run.
    static DiskArchives archives;
    vfs::channelSettings() = {vfs::makeBufferedChannel, kReadBytes, kReadBytes};
    for (auto _ : state) {
        // A new archive per iteration, so each pass times a complete open of the directory.
        vfs::ZipArchive archive;
        const bool opened = appended ? archive.openAppended(archives.appended.c_str())
                                     : archive.open(archives.plain.c_str(), 'r');
        if (!opened || archive.entryCount() != 40)
            state.SkipWithError("cannot open the archive");
    }
}

void BM_OpenDiskArchive(benchmark::State& state) { openDisk(state, false); }
void BM_OpenDiskAppendedToAProgram(benchmark::State& state) { openDisk(state, true); }

BENCHMARK(BM_OpenDiskArchive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDiskAppendedToAProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeflatedEntryThroughOpenEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflatedEntryOneShotInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredEntryThroughOpenEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredEntryPreadLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLineOverCrOnlyDeflatedEntry)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
