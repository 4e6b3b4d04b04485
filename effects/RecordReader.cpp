#include "effects/RecordReader.h"

#include "platform/memory.h"
#include "vfs/Stream.h"
#include "vfs/StreamChannel.h"

#include <cstdio>
#include <cstring>

namespace effects {

namespace {

// What readString gathered.
struct StringRead {
    char* block = nullptr;      // tag 0x30, always terminated; null when memory ran out
    std::uint32_t consumed = 0; // bytes taken from the stream, the zero included
    bool terminated = false;    // a zero byte ended it (not the end of the data)
};

// Reads bytes up to and including the first zero, or to the end of the data, into a block of
// exactly the bytes gathered (plus a terminator when the data ended first). The string grows by
// doubling a scratch block, so a long string costs no more than a copy of itself.
StringRead readString(vfs::StreamChannel& channel) {
    StringRead result;
    std::uint32_t capacity = 64;
    char* scratch = static_cast<char*>(platform::memAlloc(capacity, platform::kTagString));
    if (!scratch)
        return result;
    std::uint32_t length = 0;
    for (;;) {
        char byte;
        if (channel.read(&byte, 1) != 1)
            break;
        ++result.consumed;
        if (length + 1 == capacity) { // keep room for a terminator
            if (capacity > 0x7FFFFFFFu || !platform::memGrow(scratch, capacity * 2, platform::kTagString)) {
                platform::memFree(scratch);
                return result;
            }
            capacity *= 2;
        }
        scratch[length++] = byte;
        if (byte == '\0') {
            result.terminated = true;
            break;
        }
    }
    if (!result.terminated)
        scratch[length++] = '\0';
    result.block = static_cast<char*>(platform::memAlloc(length, platform::kTagString));
    if (result.block)
        std::memcpy(result.block, scratch, length);
    platform::memFree(scratch);
    return result;
}

} // namespace

char* ReadCString(vfs::Stream& stream) {
    return readString(stream.channel()).block;
}

RecordReader::RecordReader(vfs::Stream& stream, const char* entryName)
    : stream_(stream), entryName_(entryName) {}

bool RecordReader::read(void* buffer, std::uint32_t count, const char* what) {
    if (failed_) {
        std::memset(buffer, 0, count);
        return false;
    }
    const std::uint64_t start = offset_;
    const std::uint32_t delivered = stream_.channel().read(buffer, count);
    offset_ += delivered;
    if (delivered >= count)
        return true;
    std::memset(static_cast<std::uint8_t*>(buffer) + delivered, 0, count - delivered);
    failAt(start, "%s runs past the end of the data", what);
    return false;
}

std::int32_t RecordReader::readInt32(const char* what) {
    std::uint8_t bytes[4];
    read(bytes, sizeof bytes, what);
    // Little-endian in the file whatever the machine's order.
    return std::int32_t(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                        std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

float RecordReader::readFloat(const char* what) {
    const std::uint32_t bits = std::uint32_t(readInt32(what));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool RecordReader::readFlag(const char* what) {
    std::uint8_t byte = 0;
    read(&byte, 1, what);
    return byte != 0;
}

char* RecordReader::readCString(const char* what) {
    if (failed_) {
        char* empty = static_cast<char*>(platform::memAlloc(1, platform::kTagString));
        if (empty)
            empty[0] = '\0';
        return empty;
    }
    const std::uint64_t start = offset_;
    const StringRead string = readString(stream_.channel());
    offset_ += string.consumed;
    if (!string.block)
        failAt(start, "there is not enough memory for %s", what);
    else if (!string.terminated)
        failAt(start, "%s runs past the end of the data", what);
    return string.block;
}

void RecordReader::fail(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    failWithOffset(offset_, format, arguments);
    va_end(arguments);
}

void RecordReader::failAt(std::uint64_t offset, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    failWithOffset(offset, format, arguments);
    va_end(arguments);
}

void RecordReader::failWithOffset(std::uint64_t offset, const char* format, std::va_list arguments) {
    if (failed_)
        return;
    failed_ = true;
    const char* entry = entryName_ ? entryName_ : "?";
    int used;
    if (place_[0] != '\0')
        used = std::snprintf(error_, sizeof error_, "%s, %s, byte offset %llu: ", entry, place_,
                             static_cast<unsigned long long>(offset));
    else
        used = std::snprintf(error_, sizeof error_, "%s, byte offset %llu: ", entry,
                             static_cast<unsigned long long>(offset));
    if (used < 0)
        used = 0;
    if (std::size_t(used) < sizeof error_)
        std::vsnprintf(error_ + used, sizeof error_ - std::size_t(used), format, arguments);
}

void RecordReader::setPlace(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(place_, sizeof place_, format, arguments);
    va_end(arguments);
}

} // namespace effects
