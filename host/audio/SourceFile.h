#pragma once
// host/audio: SourceFile
//
// PLATFORM:     the audio library's reading of song files: a path as the content names it, and a
//               byte range of the file (offset, length; length 0 = to the end); or a block of
//               memory the source keeps (a song inflated from the disk archive).
// BUILT ON:     host/os file calls (open with a shared lock, pread, fstat).
// LIMITATIONS:  content paths use '\' between folders; it is mapped to '/'. Names are otherwise
//               taken as they are: no case folding, no drive letters.
// LEAVES OUT:   URL sources.

#include "host/os/FileOwner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::audio {

// A content path with its '\' separators turned into '/'.
[[nodiscard]] std::string nativePath(const char* contentPath);

// A window [offset, offset + size) of an open file, read at positions relative to its start.
class SourceFile {
  public:
    // Opens `contentPath` and takes `length` bytes from `offset` (0: all bytes to the end). False
    // when the file cannot be opened, or the window lies outside it or is empty.
    [[nodiscard]] bool open(const char* contentPath, std::uint64_t offset, std::uint64_t length);
    // Takes `bytes` as the window. False when they are empty.
    [[nodiscard]] bool openMemory(std::vector<std::uint8_t> bytes);

    [[nodiscard]] std::uint64_t size() const { return size_; }
    // Reads up to `count` bytes at `position` within the window; the bytes read (short at its end),
    // or -1 on a read error.
    [[nodiscard]] std::int64_t read(void* buffer, std::uint64_t count, std::uint64_t position) const;
    // The whole window, for decoders that want the file in memory. False on a read error.
    [[nodiscard]] bool readAll(std::vector<std::uint8_t>& bytes) const;

  private:
    host::os::FileOwner file_;
    std::vector<std::uint8_t> memory_; // the window when no file is open
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
};

} // namespace host::audio
