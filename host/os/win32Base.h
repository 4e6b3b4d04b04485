#pragma once
// The Win32 scalar types and RECT that several host/ stand-ins share (graphics, window), so that a
// rectangle or a flag word passes between them without conversion.

#include <cstdint>

namespace host::os {

using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;

// A rectangle in pixels, top-down; right and bottom are exclusive.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

} // namespace host::os
