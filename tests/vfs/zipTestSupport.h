#pragma once
// Helpers of the ZIP tests: archives built byte by byte (so that tests control every field), a
// growable in-memory file to attach archives to.

#include "testFiles.h"
#include "testStreams.h"
#include "vfs/Stream.h"
#include "vfs/ZipArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vfs::testing {

inline void append16(std::string& out, std::uint32_t value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

inline void append32(std::string& out, std::uint32_t value) {
    append16(out, value & 0xFFFF);
    append16(out, value >> 16);
}

inline std::uint32_t read16(const std::string& bytes, std::size_t at) {
    return std::uint8_t(bytes[at]) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8;
}

inline std::uint32_t read32(const std::string& bytes, std::size_t at) {
    return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

inline std::uint32_t crcOf(const std::string& data) {
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

inline std::string rawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Bytes that do not compress, the same on every run.
inline std::string noise(std::size_t size, std::uint32_t seed = 1) {
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return out;
}

// Text that compresses well but not trivially.
inline std::string prose(std::size_t size) {
    std::string out;
    for (std::uint32_t i = 0; out.size() < size; ++i)
        out += "line " + std::to_string(i * 7919 % 1000) + " of the credits scroller\n";
    out.resize(size);
    return out;
}

struct BuiltEntry {
    std::string name{};
    std::string data{};
    std::uint16_t method = 0; // 0 stored, 8 deflated, other numbers stored as given
    std::uint16_t flags = 0;
    bool descriptor = false; // sizes after the data (flag bit 3)
    bool descriptorSignature = true;
    bool zeroLocalSizes = false; // with descriptor: local header without CRC and sizes
    std::string localExtra{};
    std::string centralExtra{};
    std::string comment{};
};

struct BuiltArchive {
    std::string bytes;
    std::vector<std::uint32_t> headerOffsets;
    std::uint32_t centralOffset = 0;
};

// Lays out local headers and data, the central directory and the end record.
inline BuiltArchive buildZip(const std::vector<BuiltEntry>& entries, const std::string& archiveComment = "") {
    BuiltArchive archive;
    std::string central;
    for (const BuiltEntry& entry : entries) {
        const std::string stored = entry.method == 8 ? rawDeflate(entry.data) : entry.data;
        const std::uint32_t crc = crcOf(entry.data);
        const std::uint16_t flags = std::uint16_t(entry.flags | (entry.descriptor ? 8 : 0));
        const std::uint32_t offset = std::uint32_t(archive.bytes.size());
        archive.headerOffsets.push_back(offset);
        auto fields = [&](std::string& out, bool zero, const std::string& extra) {
            append16(out, 20);
            append16(out, flags);
            append16(out, entry.method);
            append32(out, 0); // time and date
            append32(out, zero ? 0 : crc);
            append32(out, zero ? 0 : std::uint32_t(stored.size()));
            append32(out, zero ? 0 : std::uint32_t(entry.data.size()));
            append16(out, std::uint32_t(entry.name.size()));
            append16(out, std::uint32_t(extra.size()));
        };
        std::string& out = archive.bytes;
        append32(out, 0x04034b50);
        fields(out, entry.descriptor && entry.zeroLocalSizes, entry.localExtra);
        out += entry.name + entry.localExtra + stored;
        if (entry.descriptor) {
            if (entry.descriptorSignature)
                append32(out, 0x08074b50);
            append32(out, crc);
            append32(out, std::uint32_t(stored.size()));
            append32(out, std::uint32_t(entry.data.size()));
        }
        append32(central, 0x02014b50);
        append16(central, 20);
        fields(central, false, entry.centralExtra);
        append16(central, std::uint32_t(entry.comment.size()));
        append16(central, 0);
        append16(central, 0);
        append32(central, 0);
        append32(central, offset);
        central += entry.name + entry.centralExtra + entry.comment;
    }
    archive.centralOffset = std::uint32_t(archive.bytes.size());
    archive.bytes += central;
    append32(archive.bytes, 0x06054b50);
    append32(archive.bytes, 0);
    append16(archive.bytes, std::uint32_t(entries.size()));
    append16(archive.bytes, std::uint32_t(entries.size()));
    append32(archive.bytes, std::uint32_t(central.size()));
    append32(archive.bytes, archive.centralOffset);
    append16(archive.bytes, std::uint32_t(archiveComment.size()));
    archive.bytes += archiveComment;
    return archive;
}

// A seekable, writable file in memory that grows as it is written; clones share the bytes and
// the count of bytes read. A direct channel unless other mode flags are given.
class StringStream final : public Stream {
  public:
    explicit StringStream(std::string bytes = {}, bool cloneable = true,
                          std::uint32_t modeFlags = kModeDirectChannel)
        : StringStream(std::make_shared<Shared>(Shared{std::move(bytes), 0}), cloneable, modeFlags) {}
    ~StringStream() override { prepareReopen(); }

    std::uint32_t kind() const override { return 77; }
    Stream* clone(std::uint32_t) override {
        return cloneable_ ? new StringStream(shared_, true, kModeDirectChannel) : nullptr;
    }
    bool isOpen() const override { return true; }
    bool eof() const override { return eof_; }
    void close() override {}
    std::uint32_t rawRead(void* buffer, std::uint32_t count) override {
        std::string& bytes = shared_->bytes;
        const std::size_t left = position_ < bytes.size() ? bytes.size() - position_ : 0;
        eof_ = count > left;
        const std::size_t n = std::min<std::size_t>(count, left);
        bytes.copy(static_cast<char*>(buffer), n, position_);
        position_ += n;
        shared_->bytesRead += n;
        return std::uint32_t(n);
    }
    std::uint32_t rawWrite(const void* buffer, std::uint32_t count) override {
        ++rawWrites_;
        if (failingWrite_ != 0 && --failingWrite_ == 0)
            return 0; // as a write that meets a device error: nothing moves
        std::string& bytes = shared_->bytes;
        if (bytes.size() < position_ + count)
            bytes.resize(position_ + count);
        bytes.replace(position_, count, static_cast<const char*>(buffer), count);
        position_ += count;
        return count;
    }
    bool seek(std::int64_t offset, char whence) override {
        const std::int64_t base = whence == 's'   ? 0
                                  : whence == 'c' ? std::int64_t(position_)
                                                  : std::int64_t(shared_->bytes.size());
        if (whence != 's' && whence != 'c' && whence != 'e')
            return false;
        if (offset < -base)
            return false;
        position_ = std::size_t(base + offset);
        eof_ = false;
        return true;
    }
    std::uint64_t tell() const override { return position_; }
    bool truncate() override {
        shared_->bytes.resize(position_);
        return true;
    }

    const std::string& bytes() const { return shared_->bytes; }
    // Bytes delivered by raw reads of this stream and all its clones.
    std::uint64_t bytesRead() const { return shared_->bytesRead; }
    // Raw writes of this stream so far, failed ones included.
    std::uint32_t rawWrites() const { return rawWrites_; }
    // The n-th raw write from now (1: the next one) moves nothing; 0: none fails.
    void failRawWrite(std::uint32_t n) { failingWrite_ = n; }

  private:
    struct Shared {
        std::string bytes;
        std::uint64_t bytesRead;
    };
    StringStream(std::shared_ptr<Shared> shared, bool cloneable, std::uint32_t modeFlags)
        : Stream(modeFlags), shared_(std::move(shared)), cloneable_(cloneable) {
        stateFlags_ = kStateSeekable;
    }

    std::shared_ptr<Shared> shared_;
    bool cloneable_;
    std::size_t position_ = 0;
    bool eof_ = false;
    std::uint32_t rawWrites_ = 0;
    std::uint32_t failingWrite_ = 0;
};

// The whole data of entry `name`, read through openEntry.
inline std::string entryData(ZipArchive& archive, const char* name) {
    const std::int32_t index = archive.findEntry(name);
    if (index < 0)
        return "<missing>";
    std::unique_ptr<Stream> stream(archive.openEntry(*archive.entryAt(std::uint32_t(index))));
    if (!stream)
        return "<not opened>";
    std::string data = readAll(*stream, 777);
    stream->close();
    return data;
}

// Whether `bytes` are `original`, saying where they part when they do (archives are long and
// binary: printing them whole helps no one).
inline ::testing::AssertionResult sameBytes(const std::string& bytes, const std::string& original) {
    if (bytes == original)
        return ::testing::AssertionSuccess();
    const auto parted = std::mismatch(bytes.begin(), bytes.end(), original.begin(), original.end());
    return ::testing::AssertionFailure() << bytes.size() << " bytes where there were " << original.size()
                                         << ", different from offset " << (parted.first - bytes.begin());
}

} // namespace vfs::testing
