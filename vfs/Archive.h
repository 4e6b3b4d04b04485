#pragma once
// The interface of an archive of named entries: open one from a URL, a memory block or a stream,
// look entries up, read them as streams, add new ones. ZipArchive is the one implementation.
// Operations an archive does not support answer false, null or 0.

#include "platform/memory.h"

#include <cstddef>
#include <cstdint>

namespace vfs {

class Stream;
struct ZipEntry;

class Archive : public platform::HeapObject {
  public:
    Archive() = default;
    virtual ~Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // True when `stream`, at its current position, holds an archive this class reads.
    [[nodiscard]] virtual bool isArchive(Stream& stream) = 0;
    // True when the `size` bytes at `address` hold an archive this class reads.
    [[nodiscard]] virtual bool canOpenMemory(const void* address, std::size_t size);
    // True when the file `url` names holds an archive this class reads.
    [[nodiscard]] virtual bool canOpen(const char* url);
    // Creates (or empties) the file `url` names as an empty archive.
    [[nodiscard]] virtual bool create(const char* url);
    // Reads the archive in `stream`, which stays its owner's.
    [[nodiscard]] virtual bool attach(Stream& stream);
    // Opens the archive held by a memory block; mode as for files ('r', 'w', 'c').
    [[nodiscard]] virtual bool openMemory(void* address, std::size_t size, char mode);
    [[nodiscard]] virtual bool open(const char* url, char mode);
    virtual void close();
    // Adds the `size` bytes at `address` as the entry `name`.
    [[nodiscard]] virtual bool addMemory(const void* address, std::size_t size, const char* name,
                                         std::int32_t method, std::uint32_t flags);
    // Adds the file `url` names as the entry `name` (null: the URL's last path component).
    [[nodiscard]] virtual bool addFile(const char* url, const char* name, std::int32_t method,
                                       std::uint32_t flags) = 0;
    // A new stream over the entry's data; the caller closes it, then deletes it. Null on failure.
    [[nodiscard]] virtual Stream* openEntry(const ZipEntry& entry) = 0;
    // Writes the entry's data to the file `url` names. No archive of this system supports it.
    [[nodiscard]] virtual bool extractEntry(const ZipEntry& entry, const char* url, std::uint32_t flags) = 0;
    // The whole entry in one allocator block (its recorded size is the entry's size), or null.
    [[nodiscard]] virtual void* loadEntry(const ZipEntry& entry) = 0;
    // Gives the entry a new name. No archive of this system supports it.
    [[nodiscard]] virtual bool renameEntry(const ZipEntry& entry, const char* newName) = 0;
    // Removes the entry from the archive. No archive of this system supports it.
    [[nodiscard]] virtual bool removeEntry(const ZipEntry& entry) = 0;
    // Asked during long operations on the archive; false asks the operation to stop. Nothing in
    // this system calls it, and the base answers true (go on).
    [[nodiscard]] virtual bool reportProgress(const ZipEntry* entry, std::uint32_t entryIndex,
                                              std::uint32_t entryCount, std::uint64_t bytesDone,
                                              std::uint64_t bytesTotal, std::uint32_t operation,
                                              void* context);
    // Reads the archive's table of entries from the attached stream.
    [[nodiscard]] virtual bool scan() = 0;
};

} // namespace vfs
