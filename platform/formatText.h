#pragma once
// The library's own small text formatter. It writes into a caller's buffer of known capacity,
// never overflows it and always terminates the text. Its directives are not printf's:
//   %%            a '%'
//   %c            low byte of an int (no padding)
//   %X %x %b      unsigned int in upper-case hex, lower-case hex, binary
//   %H            std::uint64_t in upper-case hex (addresses: "0x%016H")
//   %d %ud        int, signed or unsigned; %h %uh: the same for a long long
//   %f %g         a double, converted to float, as fixed point with 8 truncated digits
//   %s            a zero-terminated string
// Flags before the conversion: ',' groups decimal digits in threes, '-' left-justifies, a leading
// '0' pads with zeros (before any sign), digits give the width and after '.' the precision (the
// number of fraction digits kept by f and g). Any other character ends the directive and is dropped.

#include <cstdarg>
#include <cstdint>

namespace platform {

// Formats into `buffer` of `capacity` bytes (terminator included) and returns the characters
// produced, terminator not counted. A null `buffer` only counts, with unlimited capacity; a
// capacity of 0 with a buffer writes nothing and returns 0.
std::uint32_t formatText(char* buffer, std::uint32_t capacity, const char* format, ...);
std::uint32_t formatTextV(char* buffer, std::uint32_t capacity, const char* format, std::va_list arguments);

} // namespace platform
