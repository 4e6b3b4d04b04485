/*
 * Keeps a text either in the object's 13 in-place bytes or in an allocator block whose address
 * sits inside those same bytes, with a flag bit telling which. reserve is the one place that
 * switches between the two forms, and every assign sizes the room through it before copying.
 * Copies fall back to clear() when assign fails, while moves hand over the raw bytes and zero the
 * source.
 */
#include "platform/LibString.h"

#include "platform/memory.h"

#include <cstdint>
#include <cstring>

namespace platform {

LibString::LibString(const char* text) {
    if (!assign(text))
        clear();
}

LibString::LibString(const LibString& other) {
    if (!assign(other))
        clear();
}

LibString& LibString::operator=(const LibString& other) {
    // On failure the old text is dropped too, so the target ends empty and not complete.
    if (!assign(other))
        clear();
    return *this;
}

LibString::LibString(LibString&& other) noexcept {
    take(other);
}

LibString& LibString::operator=(LibString&& other) noexcept {
    if (this != &other) {
        // The own block is freed first, since take overwrites the bytes that hold its address.
        clear();
        take(other);
    }
    return *this;
}

LibString::~LibString() {
    clear();
}

bool LibString::assign(const char* text) {
    if (!text)
        return assign("", 0);
    const std::size_t length = std::strlen(text);
    // The terminator needs length + 1 to fit a 32-bit byte count.
    if (length >= UINT32_MAX)
        return false;
    return assign(text, std::uint32_t(length));
}

bool LibString::assign(const char* text, std::uint32_t length) {
    if (!text)
        length = 0;
    if (length == UINT32_MAX)
        return false; // no room for the terminator
    char* room = data();
    const std::uint32_t roomBytes = capacity();
    const auto source = reinterpret_cast<std::uintptr_t>(text);
    const auto roomStart = reinterpret_cast<std::uintptr_t>(room);
    // Example: a 30-byte block holding a long text, assigned from data() + 6 with length 5: the
    // five bytes move to the front, reserve(6) copies them in place and frees the block, and byte
    // 5 is then terminated.
    if (length > 0 && source >= roomStart && source < roomStart + roomBytes) {
        // The source is this string's own text. Resizing keeps only the front of the room: move
        // the source there before a shrink, or after a growth (which may fail and change nothing).
        if (length + 1 <= roomBytes) {
            std::memmove(room, text, length);
            (void)reserve(length + 1); // does not allocate
        } else {
            // The offset, not the address, is kept, since the room may sit elsewhere once grown.
            const std::uintptr_t offset = source - roomStart;
            if (!reserve(length + 1))
                return false;
            std::memmove(data(), data() + offset, length);
        }
    } else {
        if (!reserve(length + 1))
            return false;
        if (length > 0)
            std::memcpy(data(), text, length);
    }
    data()[length] = 0;
    flags_ |= kComplete;
    return true;
}

bool LibString::assign(const LibString& other) {
    if (this == &other)
        return true;
    if (!assign(other.c_str(), other.length()))
        return false;
    // The inner assign marks the copy complete; this replaces that with the source's own flag.
    setComplete(other.isComplete());
    return true;
}

bool LibString::reserve(std::uint32_t bytes) {
    if (bytes == 0)
        bytes = 1;
    if (bytes <= kInPlaceBytes) {
        if (char* text = block()) {
            // Thirteen bytes are copied whatever the text's length, so a longer text is cut to 12
            // bytes and terminated.
            std::memcpy(bytes_, text, kInPlaceBytes); // overwrites the block's address, read above
            bytes_[kInPlaceBytes - 1] = 0;
            memFree(text);
            flags_ &= std::uint8_t(~kInBlock);
        }
        return true;
    }
    char* text = block();
    if (!text) {
        text = static_cast<char*>(memAlloc(bytes, kTagString));
        if (!text)
            return false;
        // The in-place text must reach the block before setBlock overwrites part of it with the
        // address.
        std::memcpy(text, bytes_, kInPlaceBytes);
        setBlock(text);
        flags_ |= kInBlock;
        return true;
    }
    const std::uint32_t size = memBlockSize(text);
    if (bytes > size) {
        if (!memGrow(text, bytes, kTagString))
            return false;
        setBlock(text);
    } else if (bytes < size) {
        (void)memShrink(text, bytes);
        // A text longer than the shrunk block is cut: its last byte becomes the terminator.
        text[bytes - 1] = 0;
    }
    return true;
}

void LibString::clear() {
    memFree(block());
    flags_ = 0;
    std::memset(bytes_, 0, sizeof bytes_);
}

const char* LibString::c_str() const {
    const char* text = block();
    return text ? text : bytes_;
}

char* LibString::data() {
    char* text = block();
    return text ? text : bytes_;
}

std::uint32_t LibString::capacity() const {
    const char* text = block();
    return text ? memBlockSize(text) : kInPlaceBytes;
}

std::uint32_t LibString::length() const {
    // Bounded by the room, in case a writer of data() left the text unterminated.
    return std::uint32_t(strnlen(c_str(), capacity()));
}

void LibString::setComplete(bool complete) {
    if (complete)
        flags_ |= kComplete;
    else
        flags_ &= std::uint8_t(~kComplete);
}

bool LibString::operator==(const LibString& other) const {
    const std::uint32_t n = length();
    return n == other.length() && std::memcmp(c_str(), other.c_str(), n) == 0;
}

bool LibString::operator==(const char* text) const {
    if (!text)
        return isEmpty();
    const std::uint32_t n = length();
    return std::strlen(text) == n && std::memcmp(c_str(), text, n) == 0;
}

char* LibString::block() const {
    if (isInPlace())
        return nullptr;
    char* text;
    std::memcpy(&text, bytes_ + kBlockSlot, sizeof text);
    return text;
}

void LibString::setBlock(char* text) {
    std::memcpy(bytes_ + kBlockSlot, &text, sizeof text);
}

void LibString::take(LibString& other) {
    flags_ = other.flags_;
    // The block address travels with the bytes; zeroing other's flags marks it in place, so its
    // destructor frees nothing.
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.flags_ = 0;
    std::memset(other.bytes_, 0, sizeof other.bytes_);
}

} // namespace platform
