/*
 * Takes 8-bit path strings apart by scanning for the last separator or the last '.', and copies
 * the pieces out through copyCut, which cuts to the output size and allows overlap. The number
 * parsers take as many digits as they find and stop quietly at the first other character. They
 * accumulate in unsigned 64-bit arithmetic, so long inputs wrap instead of failing, and
 * parseDecimal keeps only the low 32 bits of parseDecimal64.
 */
#include "vfs/paths.h"

#include <cstring>

namespace vfs {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The position of the last separator of `path`, or null.
const char* lastSeparator(const char* path) {
    const char* found = nullptr;
    for (const char* p = path; *p; ++p)
        if (isSeparator(*p))
            found = p;
    return found;
}

// Copies `length` characters of `text` into `out`, cut to outSize - 1, and terminates. memmove:
// the text may lie inside `out`.
void copyCut(char* out, std::uint32_t outSize, const char* text, std::size_t length) {
    // Callers check outSize != 0 first; with outSize 0, outSize - 1 would wrap to the largest
    // value.
    if (length > outSize - 1)
        length = outSize - 1;
    std::memmove(out, text, length);
    out[length] = '\0';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool getBaseName(const char* path, char* out, std::uint32_t outSize) {
    if (!out || outSize == 0)
        return false;
    out[0] = '\0';
    if (!path)
        return false;
    const char* separator = lastSeparator(path);
    if (!separator)
        return false;
    // The search starts after the separator, so a '.' in a directory name is ignored:
    // "C:\d.x\player" gives false.
    const char* dot = std::strrchr(separator + 1, '.');
    if (!dot)
        return false;
    // For "C:\disk\player.exe" the separator is at 7 and the dot at 14, so 14 - 7 - 1 = 6
    // characters: "player".
    copyCut(out, outSize, separator + 1, std::size_t(dot - separator - 1));
    return true;
}

bool replaceExtension(char* path, std::uint32_t capacity, const char* extension) {
    if (!path || !extension)
        return false;
    const std::size_t pathLength = std::strlen(path);
    const std::size_t extensionLength = std::strlen(extension);
    if (const char* dot = std::strrchr(path, '.')) {
        const std::size_t dotIndex = std::size_t(dot - path);
        // The result takes dotIndex + 1 + extensionLength + 1 bytes. "a.txt" with "bin" needs 6,
        // so capacity 6 passes, since 5 < 6.
        if (dotIndex + 1 + extensionLength >= capacity)
            return false;
        std::memcpy(path + dotIndex + 1, extension, extensionLength + 1);
        return true;
    }
    // One byte more than the result needs, as the text asks for.
    if (pathLength + extensionLength + 2 >= capacity)
        return false;
    path[pathLength] = '.';
    std::memcpy(path + pathLength + 1, extension, extensionLength + 1);
    return true;
}

bool getFileName(const char* path, char* out, std::uint32_t outSize) {
    if (!path || !out || outSize == 0)
        return false;
    const char* separator = lastSeparator(path);
    const char* name = separator ? separator + 1 : path;
    copyCut(out, outSize, name, std::strlen(name));
    return true;
}

std::uint64_t parseDecimal64(const char* text) {
    if (!text)
        return 0;
    const bool negative = *text == '-';
    if (negative)
        ++text;
    std::uint64_t value = 0; // unsigned: overflow wraps instead of being undefined
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + std::uint64_t(*text - '0');
    // Negation in unsigned arithmetic: "-5" gives 2^64 - 5, which is -5 in two's complement.
    return negative ? std::uint64_t(0) - value : value;
}

std::int32_t parseDecimal(const char* text) {
    // "4294967297" gives 1, and "-1" gives all ones, which reads as -1.
    return std::int32_t(std::uint32_t(parseDecimal64(text)));
}

std::uint64_t parseHex(const char* text) {
    if (!text)
        return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    std::uint64_t value = 0;
    // Shifting left drops the high digits beyond 16, and "0x1fZ" stops at 'Z' with 31.
    for (int digit; (digit = hexDigit(*text)) >= 0; ++text)
        value = (value << 4) | std::uint64_t(digit);
    return value;
}

} // namespace vfs
