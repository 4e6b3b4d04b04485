#pragma once
// A ZIP archive: read by walking its local headers from the start of the file, entries looked up
// by name and read through ZipEntryStreams; new entries are appended deflated, rewriting the
// central directory and the end record behind them.

#include "platform/CentralRecordArray.h"
#include "platform/PtrArray.h"
#include "platform/RecordArray.h"
#include "platform/StringArray.h"
#include "vfs/Archive.h"
#include "vfs/UrlStream.h"
#include "vfs/ZipEntry.h"

#include <cstddef>
#include <cstdint>

namespace vfs {

// Method arguments of addFile and addMemory; both mean deflate.
inline constexpr std::int32_t kZipAddDeflated = 1;
inline constexpr std::int32_t kZipAddDefault = -3;

class ZipArchive final : public Archive {
  public:
    // Empty: no archive stream, no entries.
    ZipArchive();
    ~ZipArchive() override;

    // An empty stream is an empty archive; otherwise the stream must begin (at its current
    // position) with a local header, or with the end record of an archive without entries.
    [[nodiscard]] bool isArchive(Stream& stream) override;
    [[nodiscard]] bool canOpenMemory(const void* address, std::size_t size) override;
    [[nodiscard]] bool canOpen(const char* url) override;
    // Opens `url` with mode 'c': an empty (new or emptied) file is an empty archive.
    [[nodiscard]] bool create(const char* url) override;
    // Closes, then reads the archive in `stream` from its start. The stream must be open and
    // seekable, and stays its owner's; it is assumed writable for addFile.
    [[nodiscard]] bool attach(Stream& stream) override;
    // Opens a memory block through the archive's own URL stream: mode as MemoryStream::open.
    [[nodiscard]] bool openMemory(void* address, std::size_t size, char mode) override;
    // Opens `url` through the archive's own URL stream with mode 'r', 'w' or 'c'.
    [[nodiscard]] bool open(const char* url, char mode) override;
    // Opens `url` read-only as an archive that follows other bytes in the file: a program with its
    // disk appended, found through the end record (zipFormat.h, locateAppendedZip). Its central
    // directory's offsets may count from the start of the file or from the archive's own start.
    // Entry offsets (ZipEntry) are file offsets either way.
    [[nodiscard]] bool openAppended(const char* url);
    // File offset of the first local header: 0 unless the archive was opened with openAppended.
    [[nodiscard]] std::uint64_t firstHeaderOffset() const { return firstHeader_; }
    // Why the last open or create failed: the errno value with which the file's own open failed,
    // or 0 when the file opened but holds no archive this reader takes (and after a success).
    [[nodiscard]] int openError() const { return openError_; }
    // Closes the archive's own stream (a stream given to attach is left to its owner) and forgets
    // the entries.
    void close() override;
    // Adds the block through a memory-block URL; a null name takes the URL's last component.
    [[nodiscard]] bool addMemory(const void* address, std::size_t size, const char* name, std::int32_t method,
                                 std::uint32_t flags) override;
    // Appends the file `url` names as a deflated entry (method kZipAddDeflated or kZipAddDefault,
    // flags 0) and rewrites the central directory and the end record after it. A null name takes
    // the URL's last path component (at most 255 bytes); backslashes are stored as '/'. Fails, writing
    // nothing, for another method or flags, an empty or existing name, an unreadable source, an archive
    // opened read-only, or one that would outgrow the 32-bit fields of the format (0xFFFFFFFF, the
    // ZIP64 mark, included). The entry holds the source's bytes up to the size measured when it was
    // opened. A write that fails part-way, or compressed data that would outgrow the fields, fails
    // and leaves the archive as it was where the file can still be written.
    [[nodiscard]] bool addFile(const char* url, const char* name, std::int32_t method,
                               std::uint32_t flags) override;
    // A ZipEntryStream over a clone of the archive stream; null when the archive stream cannot be
    // cloned or the entry's data cannot be reached. The caller closes it, then deletes it; it
    // does not depend on this archive object.
    [[nodiscard]] Stream* openEntry(const ZipEntry& entry) override;
    [[nodiscard]] bool extractEntry(const ZipEntry&, const char*, std::uint32_t) override { return false; }
    [[nodiscard]] void* loadEntry(const ZipEntry&) override { return nullptr; }
    [[nodiscard]] bool renameEntry(const ZipEntry&, const char*) override { return false; }
    [[nodiscard]] bool removeEntry(const ZipEntry&) override { return false; }
    // Walks the local headers of the archive stream and lists the entries. False for anything
    // that is not a whole archive this class reads: an unknown signature or the end of the file
    // where a header is expected, data beyond the end of the file, a ZIP64 or multi-disk archive.
    [[nodiscard]] bool scan() override;

    // The index of the entry named `name`, or -1. ASCII letters match either case, a backslash
    // matches a '/', and names of different byte lengths never match.
    [[nodiscard]] std::int32_t findEntry(const char* name) const;
    // Null when index is not below entryCount().
    [[nodiscard]] const ZipEntry* entryAt(std::uint32_t index) const;
    [[nodiscard]] std::uint32_t entryCount() const { return entries_.count(); }
    // The index of an entry record of this archive, or -1.
    [[nodiscard]] std::int32_t indexOf(const ZipEntry& entry) const { return entries_.indexOf(&entry); }

    // The entry at `index` (as findEntry gives it) opened as a stream, or null for -1 and failures.
    [[nodiscard]] Stream* openEntryAt(std::int32_t index);

    // The stream the archive reads and writes, or null.
    [[nodiscard]] Stream* stream() const { return archive_; }
    // File offset of the central directory; new entries are written there.
    [[nodiscard]] std::uint64_t centralDirectoryOffset() const { return centralOffset_; }

  private:
    struct NewRecord;
    // How the scan found the CRC and sizes of an entry whose local header leaves them to a data
    // descriptor. An add rewrites the central directory, which the next scan consults for such
    // entries: it must give them what this scan gave them.
    struct StreamedEntry {
        std::uint32_t entry;       // index in the entry list
        std::uint64_t walkedBytes; // compressed bytes the walk stepped over to the descriptor
        bool fromCentral;          // a central record, not the descriptor, gave CRC and sizes

        bool operator==(const StreamedEntry&) const = default;
    };
    // Flushes, detaches the filters of and closes the archive's own URL stream.
    void closeOwnStream();
    // The first scan of a newly opened archive: its entries, none of them opened yet; on failure
    // the archive is closed.
    [[nodiscard]] bool scanOpened();
    // Opens the archive's own URL stream; on failure keeps why in openError_.
    [[nodiscard]] bool openOwnStream(const char* url, char mode);
    // The body of scan: lists the entries from the first local header on.
    [[nodiscard]] bool walkLocalHeaders();
    [[nodiscard]] bool readCentralRecords(platform::CentralRecordArray& records,
                                          platform::StringArray& names) const;
    // Bytes of data the scan stepped over for an entry of this archive whose sizes come from a
    // data descriptor; UINT64_MAX for other entries.
    [[nodiscard]] std::uint64_t dataBytesOf(const ZipEntry& entry) const;
    // True when the records, as the only central directory, give every streamed entry the CRC and
    // sizes it has now and lead the walk over the same bytes.
    [[nodiscard]] bool recordsKeepStreamedEntries(const platform::CentralRecordArray& records) const;
    bool writeCentralDirectory(const platform::CentralRecordArray& records,
                               const platform::StringArray& names, const NewRecord* added);

    Stream* archive_ = nullptr;       // own_ or a stream given to attach (not owned); null when closed
    EntryArray entries_{32};          // in file order
    platform::RecordArray<StreamedEntry> streamed_{32}; // in file order
    platform::PtrArray spare_{32};    // not used by this system
    UrlStream own_;                   // what open, create and openMemory open
    std::uint64_t centralOffset_ = 0; // 0 for an empty archive
    std::uint64_t firstHeader_ = 0;   // where the walk starts: see openAppended
    std::uint64_t offsetShift_ = 0;   // added to central directory offsets: see ZipAppendedLocation
    bool writable_ = false;           // opened with a mode that writes, or attached
    int openError_ = 0;               // see openError
};

} // namespace vfs
