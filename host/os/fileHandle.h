#pragma once
// host/os: fileHandle
//
// PLATFORM:     stands in for the Win32 file HANDLE as the shared headers pass it around.
// BUILT ON:     the platform's own value for an open file: a file descriptor on POSIX systems, a
//               HANDLE's value on Windows (where INVALID_HANDLE_VALUE is -1 as well).
// LIMITATIONS:  a plain value: it neither owns nor closes the file (FileOwner does).
// LEAVES OUT:   kinds of handles other than files.

#include <cstdint>

namespace host::os {

#if defined(_WIN32)
using FileHandle = std::intptr_t;
#else
using FileHandle = int;
#endif

// The value that stands for no file.
inline constexpr FileHandle kNoFile = -1;

} // namespace host::os
