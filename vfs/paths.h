#pragma once
// Small helpers on 8-bit path strings (a separator is '\' or '/') and the number parsers of the
// memory-block URL.

#include <cstdint>

namespace vfs {

// The name between the last separator and the last '.' after it: "C:\disk\player.exe" gives
// "player". At most outSize - 1 characters are copied, always terminated. A path without a
// separator, or without a '.' after the last one, yields "" and false; outSize 0 fails without
// writing.
bool getBaseName(const char* path, char* out, std::uint32_t outSize);

// Replaces the text after the last '.' of `path` (directory part included) with `extension`, or
// appends '.' and `extension` when there is no '.'. `capacity` is the size in bytes of the buffer
// holding `path`. On failure (too small) `path` is unchanged.
bool replaceExtension(char* path, std::uint32_t capacity, const char* extension);

// The text after the last separator (the whole path if there is none), at most outSize - 1
// characters; `out` may overlap `path`. False only for outSize 0 or a null argument.
bool getFileName(const char* path, char* out, std::uint32_t outSize);

// Optional '-', then decimal digits up to the first other character; the low 32 bits of the value.
[[nodiscard]] std::int32_t parseDecimal(const char* text);
// As parseDecimal, accumulated and returned in 64 bits (two's complement for a '-').
[[nodiscard]] std::uint64_t parseDecimal64(const char* text);
// An optional "0x" or "0X", then hexadecimal digits of either case up to the first other character.
// 64 bits, so that a memory-block URL can carry any address of this platform.
[[nodiscard]] std::uint64_t parseHex(const char* text);

} // namespace vfs
