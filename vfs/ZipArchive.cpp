#include "vfs/ZipArchive.h"

#include "platform/formatText.h"
#include "platform/memory.h"
#include "vfs/CodecFilter.h"
#include "vfs/Crc32.h"
#include "vfs/MemoryStream.h"
#include "vfs/ZipEntryStream.h"
#include "vfs/ZlibCodec.h"
#include "vfs/paths.h"
#include "vfs/zipFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vfs {

namespace {

// The one method this writer writes.
constexpr std::uint16_t kMethodDeflate = 8;

// Offsets within the 42 bytes of a central record that follow its signature.
constexpr std::uint32_t kRecordNameLength = 24;
constexpr std::uint32_t kRecordExtraLength = 26;
constexpr std::uint32_t kRecordCommentLength = 28;

// The largest size or offset a 32-bit field of the format holds: readers take 0xFFFFFFFF as the
// mark of a ZIP64 field.
constexpr std::uint64_t kLargestField = UINT32_MAX - 1;
// Entry counts of the end record are 16-bit, and 0xFFFF is the ZIP64 mark there.
constexpr std::uint32_t kMaxEntries = 0xFFFE;
// Bytes addFile moves from its source at a time.
constexpr std::uint32_t kCopyPieceBytes = 65536;
// Longest name addFile derives from a URL, in bytes.
constexpr std::uint32_t kMaxDerivedNameBytes = 255;

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool writeAll(Stream& stream, const void* buffer, std::uint32_t count) {
    return stream.channel().write(buffer, count) == count;
}

// Pushes the channel's pending bytes to the stream; true when they all arrived, that is when the
// stream's position is `expected`. A buffered write that fails shows only here.
bool flushedTo(Stream& stream, std::uint64_t expected) {
    stream.channel().sync(false, true);
    return stream.channel().tell() == expected;
}

// Copies exactly `bytes` from `source` into `destination`: a source that grows while it is read
// (the archive itself, a file another program appends to) yields what it held when measured.
// False when the source delivers fewer bytes or the destination takes fewer.
bool copyMeasured(Stream& destination, Stream& source, std::uint64_t bytes) {
    void* piece = platform::memAlloc(kCopyPieceBytes, platform::kTagRaw);
    if (!piece)
        return false;
    bool copied = true;
    while (copied && bytes > 0) {
        const auto want = std::uint32_t(std::min<std::uint64_t>(bytes, kCopyPieceBytes));
        const std::uint32_t got = source.channel().read(piece, want);
        copied = got == want && destination.channel().write(piece, got) == got;
        bytes -= got;
    }
    platform::memFree(piece);
    return copied;
}

// Overwrites everything from the stream's position to its end with zeros, for a stream that
// cannot be cut there (a block of memory): a reader searching backwards for the end record must
// not meet a stale one behind the new. True when all the zeros arrived.
bool clearToEnd(Stream& stream) {
    static constexpr std::uint8_t kZeros[4096] = {};
    const std::uint64_t end = stream.size();
    std::uint64_t position = stream.channel().tell();
    while (position < end) {
        const auto count = std::uint32_t(std::min<std::uint64_t>(end - position, sizeof kZeros));
        if (!writeAll(stream, kZeros, count))
            return false;
        position += count;
    }
    return flushedTo(stream, end);
}

} // namespace

// The central record of the entry addFile appends.
struct ZipArchive::NewRecord {
    std::uint32_t crc;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::uint32_t headerOffset;
    const char* name;
    std::uint32_t nameLength;
};

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive() {
    close();
}

// --- Opening and closing ---

bool ZipArchive::isArchive(Stream& stream) {
    if (stream.size() == 0)
        return true; // an empty file is an empty archive
    std::uint8_t signature[4];
    if (stream.peek32(signature) != 4)
        return false;
    // An archive without entries holds only its end record.
    return loadLe32(signature) == kZipLocalSignature || loadLe32(signature) == kZipEndSignature;
}

bool ZipArchive::canOpenMemory(const void* address, std::size_t size) {
    MemoryStream block;
    return block.openPointer(address, size) && isArchive(block);
}

bool ZipArchive::canOpen(const char* url) {
    UrlStream file;
    return url && openUrl(url, file, 'r') && isArchive(file);
}

bool ZipArchive::create(const char* url) {
    return open(url, 'c');
}

bool ZipArchive::attach(Stream& stream) {
    close();
    // The scan seeks over data and the entries are read from clones: a stream that cannot seek
    // cannot serve as an archive.
    if (!stream.isOpen() || !stream.isSeekable() || !stream.seekTo(0, 's') || !isArchive(stream))
        return false;
    archive_ = &stream;
    writable_ = true;
    return scanOpened();
}

bool ZipArchive::scanOpened() {
    if (!scan()) {
        close();
        return false;
    }
    for (std::uint32_t i = 0; i < entries_.count(); ++i)
        entries_.at(i)->openMarker = 0;
    return true;
}

bool ZipArchive::openMemory(void* address, std::size_t size, char mode) {
    close();
    own_.activate(own_.memoryBackEnd());
    if (!own_.memoryBackEnd().open(address, size, mode, 0))
        return false;
    if (!attach(own_)) {
        closeOwnStream();
        return false;
    }
    writable_ = mode != 'r';
    return true;
}

bool ZipArchive::openOwnStream(const char* url, char mode) {
    openError_ = 0;
    if (url && openUrl(url, own_, mode))
        return true;
    // The file's own open says why; names that never reach a file are not valid here.
    Stream& tried = own_.activeBackEnd();
    openError_ = url && &tried == &own_.nativeBackEnd() ? own_.nativeBackEnd().openError() : EINVAL;
    if (openError_ == 0)
        openError_ = EINVAL;
    return false;
}

bool ZipArchive::open(const char* url, char mode) {
    close();
    if (!openOwnStream(url, mode))
        return false;
    if (!attach(own_)) {
        closeOwnStream();
        return false;
    }
    writable_ = mode != 'r';
    return true;
}

bool ZipArchive::openAppended(const char* url) {
    close();
    if (!openOwnStream(url, 'r'))
        return false;
    ZipAppendedLocation location;
    if (!own_.isSeekable() || !locateAppendedZip(own_, own_.size(), location)) {
        closeOwnStream();
        return false;
    }
    archive_ = &own_;
    firstHeader_ = location.firstHeader;
    offsetShift_ = location.offsetShift;
    return scanOpened();
}

void ZipArchive::closeOwnStream() {
    // Read-ahead of this file must not reach the next one the stream opens.
    own_.channel().sync(true, true);
    own_.detachAllReaders();
    own_.detachAllWriters();
    own_.close();
}

void ZipArchive::close() {
    if (archive_ == &own_)
        closeOwnStream();
    archive_ = nullptr;
    entries_.clear();
    streamed_.clear();
    centralOffset_ = 0;
    firstHeader_ = 0;
    offsetShift_ = 0;
    writable_ = false;
}

// --- Reading ---

bool ZipArchive::scan() {
    entries_.clear();
    streamed_.clear();
    centralOffset_ = 0;
    if (!archive_)
        return false;
    if (walkLocalHeaders())
        return true;
    entries_.clear(); // a list of part of the archive would only mislead
    streamed_.clear();
    centralOffset_ = 0;
    return false;
}

bool ZipArchive::walkLocalHeaders() {
    Stream& stream = *archive_;
    const std::uint64_t fileSize = stream.size();
    if (fileSize == 0)
        return true;

    ZipEndRecord end;
    const ZipEndSearch endSearch = findZipEndRecord(stream, fileSize, end);
    if (endSearch == ZipEndSearch::Unsupported)
        return false;
    // Central offsets of an appended archive may count from its own start.
    if (endSearch == ZipEndSearch::Found)
        end.directoryOffset += std::uint32_t(offsetShift_);
    // Loaded when the first entry with a data descriptor needs it.
    ZipCentralIndex central(32);
    bool centralLoaded = false;

    std::uint64_t position = firstHeader_; // of the next signature
    if (!moveTo(stream, position))
        return false;
    for (;;) {
        std::uint8_t header[kZipLocalHeaderBytes];
        // A file that ends where a signature should be is cut short: not an archive.
        if (!readExactly(stream, header, 4))
            return false;
        const std::uint32_t signature = loadLe32(header);
        if (signature == kZipCentralSignature || signature == kZipEndSignature) {
            centralOffset_ = position;
            return true;
        }
        if (signature != kZipLocalSignature || !readExactly(stream, header + 4, kZipHeaderFieldBytes))
            return false;

        const std::uint16_t flags = loadLe16(header + 6);
        const std::uint32_t compressed = loadLe32(header + 18);
        const std::uint32_t uncompressed = loadLe32(header + 22);
        const std::uint16_t nameLength = loadLe16(header + 26);
        const std::uint16_t extraLength = loadLe16(header + 28);
        if (compressed == UINT32_MAX || uncompressed == UINT32_MAX)
            return false; // ZIP64 sizes

        const std::int32_t index = entries_.appendDefault();
        if (index < 0)
            return false;
        ZipEntry& entry = *entries_.at(std::uint32_t(index));
        entry.headerPosition = position + 4;
        entry.method = zipMethodCode(loadLe16(header + 8));
        entry.encryption = (flags & kZipFlagEncrypted) ? kZipEncrypted : 0;
        entry.crc.setValue(loadLe32(header + 14));
        entry.compressedSize = compressed;
        entry.uncompressedSize = uncompressed;

        if (!entry.name.reserve(std::uint32_t(nameLength) + 1))
            return false;
        const std::uint32_t got = nameLength ? stream.channel().read(entry.name.data(), nameLength) : 0;
        entry.name.data()[got] = 0;
        entry.name.setComplete(got == nameLength);
        if (got != nameLength)
            return false;

        entry.dataOffset = position + kZipLocalHeaderBytes + nameLength + extraLength;
        if (entry.dataOffset > fileSize)
            return false;

        const ZipCentralInfo* info = nullptr;
        if (flags & kZipFlagDescriptor) {
            // Streamed entries often carry no sizes in their local header; without the sizes the
            // walk cannot find where the data ends. The central directory has them.
            if (!centralLoaded && endSearch == ZipEndSearch::Found) {
                loadZipCentralIndex(stream, end, central);
                centralLoaded = true;
            }
            info = findZipCentralInfo(central, position - offsetShift_);
            if (info) {
                entry.crc.setValue(info->crc);
                entry.compressedSize = info->compressedSize;
                entry.uncompressedSize = info->uncompressedSize;
            } else if (entry.compressedSize == 0 && entry.method != kZipMethodStored) {
                return false; // compressed data is never empty: the end cannot be found
            }
        }

        std::uint64_t next = entry.dataOffset + entry.compressedSize;
        if (next > fileSize)
            return false; // the data would run past the end of the file
        if (flags & kZipFlagDescriptor) {
            StreamedEntry streamed{};
            streamed.entry = std::uint32_t(index);
            streamed.walkedBytes = entry.compressedSize;
            streamed.fromCentral = info != nullptr;
            if (streamed_.add(streamed) < 0)
                return false;
            // An optional signature, then CRC-32, compressed size and uncompressed size.
            std::uint8_t descriptor[16];
            if (!moveTo(stream, next))
                return false;
            const std::uint32_t descriptorGot = stream.channel().read(descriptor, sizeof descriptor);
            const std::uint32_t skip =
                descriptorGot >= 4 && loadLe32(descriptor) == kZipDescriptorSignature ? 4 : 0;
            if (descriptorGot < skip + 12)
                return false;
            if (!info) {
                entry.crc.setValue(loadLe32(descriptor + skip));
                entry.compressedSize = loadLe32(descriptor + skip + 4);
                entry.uncompressedSize = loadLe32(descriptor + skip + 8);
            }
            next += skip + 12;
        }
        position = next;
        if (!moveTo(stream, position))
            return false;
    }
}

std::int32_t ZipArchive::findEntry(const char* name) const {
    if (!name)
        return -1;
    const std::size_t length = std::strlen(name);
    for (std::uint32_t i = 0; i < entries_.count(); ++i) {
        const platform::LibString& entryName = entries_.at(i)->name;
        if (entryName.length() != length)
            continue;
        const char* text = entryName.c_str();
        std::size_t k = 0;
        for (; k < length; ++k) {
            // A backslash byte is always the whole character '\' in UTF-8.
            const char wanted = name[k] == '\\' ? '/' : name[k];
            if (foldAscii(wanted) != foldAscii(text[k]))
                break;
        }
        if (k == length)
            return std::int32_t(i);
    }
    return -1;
}

const ZipEntry* ZipArchive::entryAt(std::uint32_t index) const {
    return index < entries_.count() ? entries_.at(index) : nullptr;
}

std::uint64_t ZipArchive::dataBytesOf(const ZipEntry& entry) const {
    const std::int32_t index = indexOf(entry);
    if (index < 0 || streamed_.count() == 0)
        return UINT64_MAX;
    const StreamedEntry* first = streamed_.at(0);
    const StreamedEntry* last = first + streamed_.count();
    const StreamedEntry* found = std::lower_bound(
        first, last, std::uint32_t(index),
        [](const StreamedEntry& streamed, std::uint32_t wanted) { return streamed.entry < wanted; });
    return found != last && found->entry == std::uint32_t(index) ? found->walkedBytes : UINT64_MAX;
}

Stream* ZipArchive::openEntry(const ZipEntry& entry) {
    if (!archive_)
        return nullptr;
    // Bit 2: the clone reads through a direct channel; the entry stream buffers.
    Stream* clone = archive_->clone(archive_->modeFlags() | 0x20000004);
    if (!clone)
        return nullptr;
    auto* stream = new ZipEntryStream();
    if (!stream) {
        delete clone;
        return nullptr;
    }
    if (!stream->open(clone, entry, dataBytesOf(entry))) {
        delete stream;
        return nullptr;
    }
    return stream;
}

// --- Writing ---

bool ZipArchive::addMemory(const void* address, std::size_t size, const char* name, std::int32_t method,
                           std::uint32_t flags) {
    if (!address || size > std::size_t(INT32_MAX))
        return false; // the URL carries the size as a signed 32-bit decimal
    char url[kMemoryUrlBytes];
    platform::formatText(url, sizeof url, kMemoryUrlFormat,
                         std::uint64_t(reinterpret_cast<std::uintptr_t>(address)), int(size));
    return addFile(url, name, method, flags);
}

bool ZipArchive::readCentralRecords(platform::CentralRecordArray& records,
                                    platform::StringArray& names) const {
    Stream& stream = *archive_;
    std::uint64_t position = centralOffset_;
    for (std::uint32_t i = 0; i < entries_.count(); ++i) {
        std::uint8_t signature[4];
        if (!moveTo(stream, position) || !readExactly(stream, signature, 4) ||
            loadLe32(signature) != kZipCentralSignature)
            return false;
        platform::CentralRecord record;
        if (!readExactly(stream, record.bytes, platform::CentralRecord::kBytes))
            return false;
        const std::uint16_t nameLength = loadLe16(record.bytes + kRecordNameLength);
        const std::uint32_t skipped =
            loadLe16(record.bytes + kRecordExtraLength) + loadLe16(record.bytes + kRecordCommentLength);
        const std::int32_t slot = names.appendDefault();
        if (slot < 0)
            return false;
        platform::LibString& name = *names.at(std::uint32_t(slot));
        if (!name.reserve(std::uint32_t(nameLength) + 1) ||
            (nameLength > 0 && !readExactly(stream, name.data(), nameLength)))
            return false;
        name.data()[nameLength] = 0;
        name.setComplete(true);
        // Only the fixed bytes and the name are carried over, so the record must not announce an
        // extra field or a comment any more.
        storeLe16(record.bytes + kRecordExtraLength, 0);
        storeLe16(record.bytes + kRecordCommentLength, 0);
        if (records.add(record) < 0)
            return false;
        position += 4 + platform::CentralRecord::kBytes + nameLength + skipped;
    }
    return true;
}

bool ZipArchive::recordsKeepStreamedEntries(const platform::CentralRecordArray& records) const {
    if (streamed_.count() == 0)
        return true; // the next scan consults no central record
    ZipCentralIndex index(32);
    for (std::uint32_t i = 0; i < records.count(); ++i) {
        const std::uint8_t* record = records.at(i)->bytes;
        // The fields of the 42 bytes after the signature.
        const ZipCentralInfo info{loadLe32(record + 38), loadLe32(record + 12), loadLe32(record + 16),
                                  loadLe32(record + 20)};
        if (index.add(info) < 0)
            return false;
    }
    sortZipCentralIndex(index);
    for (std::uint32_t i = 0; i < streamed_.count(); ++i) {
        const StreamedEntry& streamed = *streamed_.at(i);
        const ZipEntry& entry = *entries_.at(streamed.entry);
        const ZipCentralInfo* info = findZipCentralInfo(index, entry.headerPosition - 4);
        if (!info) {
            // Without a record the next scan takes the descriptor where this one found it.
            if (streamed.fromCentral)
                return false;
            continue;
        }
        // Of several records for one header the scan may take any: all must agree.
        const ZipCentralInfo wanted{entry.headerPosition - 4, entry.crc.value(),
                                    std::uint32_t(entry.compressedSize),
                                    std::uint32_t(entry.uncompressedSize)};
        if (entry.compressedSize != streamed.walkedBytes)
            return false; // a record's size would move the walk off the descriptor
        for (const ZipCentralInfo* last = index.at(0) + index.count();
             info != last && info->headerOffset == wanted.headerOffset; ++info)
            if (!(*info == wanted))
                return false;
    }
    return true;
}

bool ZipArchive::writeCentralDirectory(const platform::CentralRecordArray& records,
                                       const platform::StringArray& names, const NewRecord* added) {
    Stream& stream = *archive_;
    if (!moveTo(stream, centralOffset_))
        return false;
    bool written = true;
    std::uint8_t signature[4];
    storeLe32(signature, kZipCentralSignature);
    for (std::uint32_t i = 0; i < records.count(); ++i) {
        const platform::CentralRecord& record = *records.at(i);
        // The name's room holds exactly the bytes the record announces.
        written = written && writeAll(stream, signature, 4) &&
                  writeAll(stream, record.bytes, platform::CentralRecord::kBytes) &&
                  writeAll(stream, names.at(i)->c_str(), loadLe16(record.bytes + kRecordNameLength));
    }
    std::uint32_t count = records.count();
    if (added) {
        std::uint8_t record[kZipCentralHeaderBytes];
        putZipCentralRecord(record, kMethodDeflate, added->crc, added->compressedSize,
                            added->uncompressedSize, added->nameLength, added->headerOffset);
        written = written && writeAll(stream, record, kZipCentralHeaderBytes) &&
                  writeAll(stream, added->name, added->nameLength);
        ++count;
    }
    const std::uint64_t directoryEnd = stream.channel().tell();
    // An offset or a size that does not fit its field would make the archive a ZIP64 one.
    written = written && centralOffset_ <= kLargestField && directoryEnd - centralOffset_ <= kLargestField;
    std::uint8_t endRecord[kZipEndRecordBytes];
    putZipEndRecord(endRecord, count, std::uint32_t(directoryEnd - centralOffset_),
                    std::uint32_t(centralOffset_));
    written = written && writeAll(stream, endRecord, kZipEndRecordBytes);
    // Everything must reach the file before it is cut after the end record; what a longer old
    // directory left behind would otherwise follow it. A block of memory that is too small shows
    // as a position short of the end.
    stream.channel().sync(true, true);
    written = written && stream.channel().tell() == directoryEnd + kZipEndRecordBytes;
    if (stream.truncate())
        return written;
    return written && clearToEnd(stream);
}

bool ZipArchive::addFile(const char* url, const char* name, std::int32_t method, std::uint32_t flags) {
    if ((method != kZipAddDeflated && method != kZipAddDefault) || flags != 0 || !url)
        return false;
    if (!archive_ || !writable_ || !archive_->isSeekable())
        return false;
    char derivedName[kMaxDerivedNameBytes + 1];
    if (!name) {
        if (!getFileName(url, derivedName, sizeof derivedName))
            return false;
        name = derivedName;
    }
    const std::size_t nameLength = std::strlen(name);
    if (nameLength == 0 || nameLength > 0xFFFF || findEntry(name) >= 0 || entries_.count() >= kMaxEntries)
        return false;
    // '/' separates directories in the format, and findEntry looks a backslash up as '/': an
    // entry stored with a backslash could never be found again.
    platform::LibString storedName;
    if (!storedName.assign(name, std::uint32_t(nameLength)))
        return false;
    for (char* c = storedName.data(); *c; ++c)
        if (*c == '\\')
            *c = '/';
    name = storedName.c_str();
    UrlStream source;
    if (!openUrl(url, source, 'r'))
        return false;
    // What the fields must hold and can be known now is checked before anything is written; the
    // compressed size, and so where the directory lands, only after the data.
    const std::uint64_t sourceBytes = source.size();
    if (sourceBytes > kLargestField || centralOffset_ > kLargestField - kZipLocalHeaderBytes - nameLength)
        return false;

    Stream& stream = *archive_;
    platform::CentralRecordArray records(32);
    platform::StringArray names(32);
    if (stream.size() != 0 && !readCentralRecords(records, names))
        return false;
    // Records that disagree with what the scan found would change how entries read once they are
    // the central directory the end record names.
    if (!recordsKeepStreamedEntries(records))
        return false;

    // From here on the file changes: a failure puts the old central directory back in place.
    const std::uint64_t headerOffset = centralOffset_;
    const std::uint64_t dataOffset = headerOffset + kZipLocalHeaderBytes + nameLength;
    std::uint8_t header[kZipLocalHeaderBytes];
    storeLe32(header, kZipLocalSignature);
    putZipHeaderFields(header + 4, kMethodDeflate, 0, 0, 0, std::uint32_t(nameLength));
    ZlibCodec codec;
    codec.setWindowBits(-15);
    Crc32 crc;
    CodecFilter deflater(&codec, &crc);
    // Attaching the deflater flushes the header and the name: the position then shows whether they
    // arrived.
    bool written = moveTo(stream, headerOffset) && writeAll(stream, header, kZipLocalHeaderBytes) &&
                   writeAll(stream, name, std::uint32_t(nameLength)) && stream.attachWriter(deflater) &&
                   stream.channel().tell() == dataOffset;
    written = written && copyMeasured(stream, source, sourceBytes);
    // Detaching writes the last compressed bytes and finishes the CRC; false when they did not all
    // reach the stream.
    if (deflater.host())
        written = stream.detach(deflater) && written;
    const auto uncompressed = std::uint32_t(sourceBytes);
    const std::uint64_t dataEnd = stream.channel().tell();
    written = written && dataEnd >= dataOffset && dataEnd <= kLargestField;
    if (!written) {
        (void)writeCentralDirectory(records, names, nullptr);
        return false;
    }

    const auto compressed = std::uint32_t(dataEnd - dataOffset);
    putZipHeaderFields(header + 4, kMethodDeflate, crc.value(), compressed, uncompressed,
                       std::uint32_t(nameLength));
    centralOffset_ = dataEnd;
    const NewRecord added{
        crc.value(), compressed, uncompressed, std::uint32_t(headerOffset), name, std::uint32_t(nameLength)};
    if (!moveTo(stream, headerOffset + 4) || !writeAll(stream, header + 4, kZipHeaderFieldBytes) ||
        !flushedTo(stream, headerOffset + 4 + kZipHeaderFieldBytes) ||
        !writeCentralDirectory(records, names, &added)) {
        centralOffset_ = headerOffset;
        (void)writeCentralDirectory(records, names, nullptr);
        return false;
    }

    const std::int32_t index = entries_.appendDefault();
    if (index < 0)
        return false; // the file holds the entry; the list will after the next open
    ZipEntry& entry = *entries_.at(std::uint32_t(index));
    if (!entry.name.assign(name, std::uint32_t(nameLength))) {
        entries_.removeAt(std::uint32_t(index));
        return false;
    }
    entry.method = kZipMethodDeflated;
    entry.encryption = 0;
    entry.compressedSize = compressed;
    entry.uncompressedSize = uncompressed;
    entry.crc.setValue(crc.value());
    entry.headerPosition = headerOffset + 4;
    entry.dataOffset = dataOffset;
    entry.openMarker = 0;
    return true;
}

Stream* ZipArchive::openEntryAt(std::int32_t index) {
    const ZipEntry* entry = index >= 0 ? entryAt(std::uint32_t(index)) : nullptr;
    return entry ? openEntry(*entry) : nullptr;
}

} // namespace vfs
