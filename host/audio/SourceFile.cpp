/*
 * Gives decoders a byte window over a song, backed either by a file opened through the host/os
 * calls or by a vector the object owns. open() or openMemory() sets the window, and read() and
 * readAll() then serve positions relative to its start. read() picks the memory branch whenever
 * file_ is empty, so openMemory() clears it first.
 */
#include "host/audio/SourceFile.h"

#include "host/os/fileSystem.h"

#include <algorithm>
#include <cstring>

namespace host::audio {

std::string nativePath(const char* contentPath) {
    // A null path becomes the empty string, so nativePath(nullptr) returns "".
    std::string path = contentPath ? contentPath : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool SourceFile::open(const char* contentPath, std::uint64_t offset, std::uint64_t length) {
    if (!contentPath || !*contentPath)
        return false;
    host::os::FileOwner file = host::os::openFile(nativePath(contentPath).c_str(), {});
    std::uint64_t fileBytes = 0;
    // An offset equal to the file size fails, so a window never starts at the end: a 100-byte file
    // with offset 100 is rejected.
    if (!file || !host::os::fileSize(file.get(), fileBytes) || offset >= fileBytes)
        return false;
    const std::uint64_t available = fileBytes - offset;
    // The length is checked against the bytes after the offset: for a 100-byte file at offset 40,
    // length 60 is accepted and 61 rejected.
    if (length > available)
        return false;
    // Members change only after every check has passed, so a failed open leaves the previous
    // window as it was.
    file_ = std::move(file);
    offset_ = offset;
    // Length 0 takes the rest of the file: offset 40 of a 100-byte file gives a 60-byte window.
    size_ = length == 0 ? available : length;
    return true;
}

bool SourceFile::openMemory(std::vector<std::uint8_t> bytes) {
    if (bytes.empty())
        return false;
    // Drops any open file, because read() uses memory_ only when file_ is empty.
    file_ = {};
    memory_ = std::move(bytes);
    offset_ = 0;
    size_ = memory_.size();
    return true;
}

std::int64_t SourceFile::read(void* buffer, std::uint64_t count, std::uint64_t position) const {
    if (position >= size_)
        return 0;
    // Clamps to the window: with a 60-byte window, position 50 and count 20 give 10 bytes.
    count = std::min(count, size_ - position);
    if (!file_) {
        std::memcpy(buffer, memory_.data() + position, std::size_t(count));
        return std::int64_t(count);
    }
    std::uint64_t done = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        // Pieces of at most 1 << 30 bytes keep each count within the uint32_t handed to readAt.
        const auto piece = std::uint32_t(std::min<std::uint64_t>(count - done, 1u << 30));
        const host::os::FileTransfer transfer =
            host::os::readAt(file_.get(), bytes + done, piece, offset_ + position + done);
        done += transfer.bytes;
        if (transfer.error != 0)
            return -1;
        if (transfer.bytes < piece) // the file shrank under us
            break;
    }
    return std::int64_t(done);
}

bool SourceFile::readAll(std::vector<std::uint8_t>& bytes) const {
    // The buffer is sized to the whole window, then cut to what read() returned if the file turned
    // out shorter.
    bytes.resize(size_);
    const std::int64_t got = read(bytes.data(), size_, 0);
    if (got < 0)
        return false;
    bytes.resize(std::size_t(got));
    return true;
}

} // namespace host::audio
