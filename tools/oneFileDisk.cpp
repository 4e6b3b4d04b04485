/*
 * Builds a one-file disk by streaming bytes into one output file: first the player, then a ZIP
 * archive appended after it. OneFileWriter counts every byte it writes, so local header offsets
 * and the central directory offset are measured from the start of the file, including the player.
 * writeAll copies each disk-archive entry with its compressed bytes untouched, except entries that
 * a song replaces. It then writes each song stored, with a zero CRC that is patched once the copy
 * has computed it, and finally the central directory and end record. writeOneFileDisk does all
 * this in a ".partial" file and renames it only on success.
 */
#include "tools/oneFileDisk.h"

#include "content/musicFolder.h"
#include "tools/entryNames.h"
#include "tools/messages.h"
#include "vfs/Crc32.h"
#include "vfs/zipFormat.h"

#include <fstream>
#include <set>

namespace tools {

namespace {

namespace fs = std::filesystem;

// Method codes as ZIP headers record them; entries of the disk archive are mapped from vfs's own
// method values onto these two.
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
// A field of 0xFFFFFFFF, or an entry count of 0xFFFF, would mark the archive as ZIP64.
constexpr std::uint64_t kLargestField = UINT32_MAX - 1;
constexpr std::size_t kMaxEntries = 0xFFFE;
// Copies move at most 1 MiB at a time, so neither the player nor a large song is ever held whole
// in memory.
constexpr std::size_t kCopyPieceBytes = 1 << 20;

// What the central directory repeats of each entry written.
struct WrittenEntry {
    std::string name;
    std::uint16_t method;
    std::uint32_t crc;
    // Sizes are narrowed to 32 bits; writeAll's `fits` check keeps each entry's end at or below
    // kLargestField before any narrowing.
    std::uint32_t compressed;
    std::uint32_t uncompressed;
    // Offset of the entry's local header from the start of the file; it is narrowed to 32 bits
    // only in the central record, after the size checks.
    std::uint64_t headerOffset;
};

class OneFileWriter {
  public:
    // Opening truncates any existing file at `path`; opened() reports whether that worked.
    explicit OneFileWriter(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}

    [[nodiscard]] bool opened() const { return out_.is_open(); }

    // Copies `bytes` bytes of `in` from `offset`, computing their CRC-32 when `crc` is given.
    bool copy(std::ifstream& in, std::uint64_t offset, std::uint64_t bytes, vfs::Crc32* crc = nullptr) {
        // The buffer is the smaller of `bytes` and 1 MiB: a 300-byte entry gets 300 bytes, while a
        // 5 MiB song reuses a 1 MiB buffer five times. With `bytes` 0 the loop never runs and the
        // result is just the stream states.
        std::vector<char> piece(std::size_t(std::min<std::uint64_t>(bytes, kCopyPieceBytes)));
        in.seekg(std::streamoff(offset));
        while (in && bytes > 0) {
            const auto want = std::size_t(std::min<std::uint64_t>(bytes, piece.size()));
            in.read(piece.data(), std::streamsize(want));
            // A short read means the input ended before `bytes`; copy gives up at once, and
            // position_ counts only the pieces already written.
            if (std::size_t(in.gcount()) != want)
                return false;
            if (crc)
                crc->update(piece.data(), std::uint32_t(want));
            out_.write(piece.data(), std::streamsize(want));
            position_ += want;
            bytes -= want;
        }
        // Write failures are not checked per piece; they show here and again through good() after
        // close.
        return bool(in) && bool(out_);
    }

    // A local header for `entry`; its data follows.
    void header(const WrittenEntry& entry) {
        std::uint8_t fields[vfs::kZipLocalHeaderBytes];
        vfs::storeLe32(fields, vfs::kZipLocalSignature);
        vfs::putZipHeaderFields(fields + 4, entry.method, entry.crc, entry.compressed, entry.uncompressed,
                                std::uint32_t(entry.name.size()));
        put(fields, sizeof fields);
        put(entry.name.data(), entry.name.size());
    }

    // Rewrites the header of `entry` once its CRC is known.
    void patchHeader(const WrittenEntry& entry) {
        // The header is rewritten at its own offset with the same name length, so it has the same
        // size as before and overwrites exactly the old header without touching the data after it.
        // The position then returns to the end.
        const std::uint64_t end = position_;
        out_.seekp(std::streamoff(entry.headerOffset));
        position_ = entry.headerOffset;
        header(entry);
        out_.seekp(std::streamoff(end));
        position_ = end;
    }

    // The central directory and the end record, their offsets counted from the start of the file.
    void finish(const std::vector<WrittenEntry>& entries) {
        // The directory starts right after the last entry's data, counted from the start of the
        // file: with a 1,000,000-byte player and entries ending at 1,250,000, the end record
        // stores 1,250,000.
        const std::uint64_t directory = position_;
        for (const WrittenEntry& entry : entries) {
            std::uint8_t record[vfs::kZipCentralHeaderBytes];
            vfs::putZipCentralRecord(record, entry.method, entry.crc, entry.compressed, entry.uncompressed,
                                     std::uint32_t(entry.name.size()), std::uint32_t(entry.headerOffset));
            put(record, sizeof record);
            put(entry.name.data(), entry.name.size());
        }
        std::uint8_t end[vfs::kZipEndRecordBytes];
        // The directory's size is the number of bytes put since it began.
        vfs::putZipEndRecord(end, std::uint32_t(entries.size()), std::uint32_t(position_ - directory),
                             std::uint32_t(directory));
        put(end, sizeof end);
        // Flushed so that a failed write shows in good() before close.
        out_.flush();
    }

    [[nodiscard]] std::uint64_t position() const { return position_; }
    [[nodiscard]] bool good() const { return bool(out_); }
    void close() { out_.close(); }

  private:
    // Every header, name and record goes through put, so position_ always equals the bytes
    // written; the header offsets rely on that.
    void put(const void* data, std::size_t size) {
        out_.write(static_cast<const char*>(data), std::streamsize(size));
        position_ += size;
    }

    std::ofstream out_;
    std::uint64_t position_ = 0;
};

std::uint64_t fileBytes(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    // UINT64_MAX marks a size that could not be read; callers test for exactly that value.
    return error ? UINT64_MAX : std::uint64_t(size);
}

// Writes everything into `writer`; false after a message.
bool writeAll(OneFileWriter& writer, const fs::path& player, vfs::ZipArchive& archive,
              const std::string& archiveName, const std::vector<PackedSong>& songs) {
    std::ifstream playerIn(player, std::ios::binary);
    const std::uint64_t playerBytes = fileBytes(player);
    // The whole player is copied from offset 0; a failure to open it, size it or copy it all give
    // the same message.
    if (!playerIn || playerBytes == UINT64_MAX || !writer.copy(playerIn, 0, playerBytes)) {
        fail("cannot copy the player '%s'", pathText(player).c_str());
        return false;
    }

    std::set<std::string> replaced; // entry names the songs take, folded as the player looks them up
    for (const PackedSong& song : songs)
        replaced.insert(foldEntryName(content::archivedSongEntryName(song.name.c_str())));
    std::vector<WrittenEntry> written;
    // Refuses a 65,535th entry, or any entry ending past kLargestField, so no count, offset or
    // size reaches a ZIP64 marker. At position 4,294,000,000, an entry of 1,000,000 bytes would
    // end past 4,294,967,294 and is refused.
    const auto fits = [&](std::uint64_t bytes) {
        return written.size() < kMaxEntries && writer.position() + bytes <= kLargestField;
    };

    // The archive file is opened again to copy raw bytes; entry.dataOffset points into it.
    std::ifstream archiveIn(pathFromText(archiveName), std::ios::binary);
    for (std::uint32_t i = 0; i < archive.entryCount(); ++i) {
        const vfs::ZipEntry& entry = *archive.entryAt(i);
        const std::string name(entry.name.c_str(), entry.name.length());
        // An entry that a song replaces is dropped here, so only the song's copy of it is written
        // later.
        if (replaced.count(foldEntryName(name)))
            continue;
        if (entry.encryption == vfs::kZipEncrypted ||
            (entry.method != vfs::kZipMethodStored && entry.method != vfs::kZipMethodDeflated)) {
            fail("the entry '%s' of %s is %s; it cannot be packed", readable(name).c_str(),
                 archiveName.c_str(),
                 entry.encryption == vfs::kZipEncrypted ? "encrypted" : "of an unknown method");
            return false;
        }
        // The CRC and sizes are reused because the compressed bytes are copied as they are;
        // headerOffset is taken before the header is written.
        const WrittenEntry copied{name,
                                  entry.method == vfs::kZipMethodStored ? kMethodStored : kMethodDeflate,
                                  entry.crc.value(),
                                  std::uint32_t(entry.compressedSize),
                                  std::uint32_t(entry.uncompressedSize),
                                  writer.position()};
        // Checked before anything is written, so a refused entry leaves no partial header.
        if (!fits(vfs::kZipLocalHeaderBytes + name.size() + entry.compressedSize)) {
            fail("%s is too large for a one-file disk (4 GiB at most)", archiveName.c_str());
            return false;
        }
        writer.header(copied);
        if (!writer.copy(archiveIn, entry.dataOffset, entry.compressedSize)) {
            fail("cannot read the entry '%s' of %s", readable(name).c_str(), archiveName.c_str());
            return false;
        }
        written.push_back(copied);
    }

    std::set<std::string> packed;
    for (const PackedSong& song : songs) {
        std::string name = content::archivedSongEntryName(song.name.c_str());
        for (char& c : name)
            if (c == '\\')
                c = '/';
        // Songs whose folded names match are written once; later duplicates are skipped.
        if (!packed.insert(foldEntryName(name)).second)
            continue; // several songs may play one file
        std::ifstream in(song.source, std::ios::binary);
        const std::uint64_t bytes = fileBytes(song.source);
        if (!in || bytes == UINT64_MAX) {
            fail("cannot read the song '%s'", pathText(song.source).c_str());
            return false;
        }
        if (!fits(vfs::kZipLocalHeaderBytes + name.size() + bytes)) {
            fail("the songs are too large for a one-file disk (4 GiB at most)");
            return false;
        }
        // The CRC is 0 until the copy has read the song; patchHeader then writes the real value
        // into the header.
        WrittenEntry stored{
            name, kMethodStored, 0, std::uint32_t(bytes), std::uint32_t(bytes), writer.position()};
        writer.header(stored);
        vfs::Crc32 crc;
        crc.reset();
        if (!writer.copy(in, 0, bytes, &crc)) {
            fail("cannot read the song '%s'", pathText(song.source).c_str());
            return false;
        }
        stored.crc = crc.finish();
        writer.patchHeader(stored);
        written.push_back(stored);
    }
    // The directory needs one central record plus name per entry, and the end record; this check
    // keeps the directory offset and size within 32 bits too.
    std::uint64_t directoryBytes = vfs::kZipEndRecordBytes;
    for (const WrittenEntry& entry : written)
        directoryBytes += vfs::kZipCentralHeaderBytes + entry.name.size();
    if (writer.position() + directoryBytes > kLargestField) {
        fail("the disk is too large for a one-file disk (4 GiB at most)");
        return false;
    }
    writer.finish(written);
    return true;
}

} // namespace

bool writeOneFileDisk(const fs::path& out, const fs::path& player, vfs::ZipArchive& archive,
                      const std::string& archiveName, const std::vector<PackedSong>& songs) {
    std::error_code error;
    // Parent folders are made first, using "." when `out` has none; an error here surfaces when
    // the partial file fails to open.
    fs::create_directories(out.parent_path().empty() ? fs::path(".") : out.parent_path(), error);
    // Written beside its place, then renamed: a failure leaves no half-written disk behind.
    fs::path partial = out;
    // The suffix is appended to the full name, so "disk.exe" is written as "disk.exe.partial".
    partial += ".partial";
    OneFileWriter writer(partial);
    if (!writer.opened()) {
        fail("cannot write '%s'", pathText(partial).c_str());
        return false;
    }
    bool written = writeAll(writer, player, archive, archiveName, songs);
    // Closed before good() is checked, so data still buffered and failing on close counts as a
    // failure.
    writer.close();
    if (written && !writer.good()) {
        fail("cannot write '%s'", pathText(partial).c_str());
        written = false;
    }
    if (written) {
        // Execute bits are added for owner, group and others. rename then reuses `error`, clearing
        // it when the rename succeeds, so only a rename failure is reported.
        fs::permissions(partial, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, error);
        fs::rename(partial, out, error);
        if (error) {
            fail("cannot write '%s': %s", pathText(out).c_str(), error.message().c_str());
            written = false;
        }
    }
    if (!written)
        fs::remove(partial, error);
    return written;
}

} // namespace tools
