#include "vfs/UrlStream.h"

#include "vfs/paths.h"

#include <atomic>
#include <cstring>

namespace vfs {

namespace {

enum class UrlKind { NativePath, PlainPath, MemoryBlock, ArchiveUrl, Network };

struct Scheme {
    const char* prefix;
    UrlKind kind;
};

// Searched in this order; the first prefix that matches decides.
constexpr Scheme kSchemes[] = {
    {"http://", UrlKind::Network},      {"ftp://", UrlKind::Network},      {"file://", UrlKind::NativePath},
    {"qvmem://", UrlKind::MemoryBlock}, {"qvarc://", UrlKind::ArchiveUrl},
};

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// True when `url` starts with `prefix` over the prefix's full length, ASCII letters folded.
bool startsWithFolded(const char* url, const char* prefix) {
    for (; *prefix; ++url, ++prefix)
        if (foldAscii(*url) != foldAscii(*prefix)) // also stops at the end of a shorter url
            return false;
    return true;
}

UrlKind classify(const char* url, std::size_t& prefixLength) {
    for (const Scheme& scheme : kSchemes)
        if (startsWithFolded(url, scheme.prefix)) {
            prefixLength = std::strlen(scheme.prefix);
            return scheme.kind;
        }
    prefixLength = 0;
    return UrlKind::PlainPath;
}

std::atomic<ZipArchive*> gDefaultArchive{nullptr};

// Characters of each part of a memory URL: enough for "0x" and 16 hexadecimal digits.
constexpr std::size_t kMemoryPartChars = 32;

// Reads one part of a memory URL: "0x" or "0X" and 1 to 16 hexadecimal digits, or 1 to 19 decimal
// digits (both fit 64 bits without wrapping), and nothing else. Anything else is refused, so that
// a malformed URL never turns into some other address or size.
bool parseMemoryPart(const char* text, std::size_t length, std::uint64_t& value) {
    if (length == 0 || length > kMemoryPartChars)
        return false;
    char part[kMemoryPartChars + 1];
    std::memcpy(part, text, length);
    part[length] = '\0';
    if (part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        const std::size_t digits = std::strspn(part + 2, "0123456789abcdefABCDEF");
        if (digits == 0 || digits > 16 || 2 + digits != length)
            return false;
        value = parseHex(part + 2);
        return true;
    }
    const std::size_t digits = std::strspn(part, "0123456789");
    if (digits != length || digits > 19)
        return false;
    value = parseDecimal64(part);
    return true;
}

// The address and size of "ADDR:SIZE" (the text after the scheme); false when malformed.
bool parseMemoryUrl(const char* rest, std::uint64_t& address, std::uint64_t& size) {
    const char* colon = std::strchr(rest, ':');
    if (!colon)
        return false;
    if (!parseMemoryPart(rest, std::size_t(colon - rest), address) ||
        !parseMemoryPart(colon + 1, std::strlen(colon + 1), size))
        return false;
    return address + size >= address; // a block must not wrap around the address space
}

// Bytes the stream's own channel holds belong to the file open so far: they are written there and
// the read-ahead is dropped, so that none of them reach the file opened next.
void settleChannel(UrlStream& stream) {
    stream.channel().sync(true, true);
}

} // namespace

// --- UrlStream ---

UrlStream::UrlStream() : Stream(0), active_(&memory_), native_(kModeDirectChannel) {
    stateFlags_ = kStateCanAsync | kStateSeekable | kStateMappable;
}

UrlStream::~UrlStream() {
    // Flushes and closes the active back end; the members then close themselves as they go.
    prepareReopen();
}

void UrlStream::activate(Stream& backEnd) {
    if (&backEnd == &memory_ || &backEnd == &packed_ || &backEnd == &native_)
        active_ = &backEnd;
}

Stream* UrlStream::clone(std::uint32_t modeFlags) {
    return active_->clone((modeFlags & 0x3F) | active_->modeFlags() | 0x20000000);
}

void UrlStream::close() {
    // Pending writes of this stream's own channel still belong to the file: a caller that closes
    // without syncing first must not lose them. Its read-ahead goes too, so that none of it is
    // delivered after a reopen.
    channel().sync(true, true);
    active_->channel().sync(false, true);
    active_->detachAllReaders();
    active_->detachAllWriters();
    active_->close();
}

std::uint32_t UrlStream::rawRead(void* buffer, std::uint32_t count) {
    return active_->channel().read(buffer, count);
}

std::uint32_t UrlStream::rawWrite(const void* buffer, std::uint32_t count) {
    return active_->channel().write(buffer, count);
}

bool UrlStream::truncate() {
    active_->channel().sync(true, true);
    return active_->truncate();
}

const void* UrlStream::mapView(std::uint64_t offset, std::uint64_t length) {
    if ((active_->stateFlags() & kStateMappable) == 0)
        return nullptr;
    return active_->mapView(offset, length);
}

// --- openUrl ---

bool openUrl(const char* url, UrlStream& stream, char mode) {
    if (!url)
        return false;
    std::size_t prefixLength = 0;
    const UrlKind kind = classify(url, prefixLength);
    if (kind == UrlKind::ArchiveUrl || kind == UrlKind::Network)
        return false;
    const char* rest = url + prefixLength;

    switch (kind) {
    case UrlKind::NativePath: {
        // All slashes after the prefix collapse; on this platform the last one stays, so that
        // "file:///tmp/x" names the absolute path "/tmp/x".
        // A drive letter after them ("file:///C:/x") begins the path itself.
        const char* path = rest;
        while (*path == '/')
            ++path;
        const bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':';
        if (path != rest && !drive)
            --path;
        settleChannel(stream);
        stream.activate(stream.nativeBackEnd());
        return stream.nativeBackEnd().open(path, mode, 0);
    }
    case UrlKind::PlainPath:
        settleChannel(stream);
        stream.activate(stream.packedBackEnd());
        if (stream.packedBackEnd().openFromArchive(defaultArchive(), url, mode))
            return true;
        stream.activate(stream.nativeBackEnd());
        return stream.nativeBackEnd().open(url, mode, 0);
    case UrlKind::MemoryBlock: {
        std::uint64_t address = 0;
        std::uint64_t size = 0;
        if (!parseMemoryUrl(rest, address, size))
            return false;
        settleChannel(stream);
        stream.activate(stream.memoryBackEnd());
        // The memory stream refuses a null address for 'r' and 'w', and never owns a caller's block.
        return stream.memoryBackEnd().open(reinterpret_cast<void*>(std::uintptr_t(address)),
                                           std::size_t(size), mode, 0);
    }
    default:
        return false;
    }
}

ZipArchive* defaultArchive() {
    return gDefaultArchive.load(std::memory_order_acquire);
}

void setDefaultArchive(ZipArchive* archive) {
    gDefaultArchive.store(archive, std::memory_order_release);
}

} // namespace vfs
