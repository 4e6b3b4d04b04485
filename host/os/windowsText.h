#pragma once
// host/os: windowsText (inside host/os, Windows files only)
//
// What every Windows file of host/os needs: UTF-8 paths turned into the UTF-16 the wide Win32
// calls take, UTF-16 answers turned back, and Win32 error codes turned into the errno values the
// host/os headers promise. No system header here: the error code is a plain number.

#include <cstdint>
#include <string>

namespace host::os {

// `text` (UTF-8, NUL-terminated) as UTF-16 in `wide`. False, with errno EINVAL, for null or text
// that is not valid UTF-8; ENOMEM when no memory is left.
[[nodiscard]] bool widenUtf8(const char* text, std::wstring& wide);

// `count` UTF-16 units as UTF-8; empty when they cannot be converted or no memory is left.
[[nodiscard]] std::string narrowToUtf8(const wchar_t* text, std::size_t count) noexcept;

// The errno value standing for a Win32 error code (GetLastError's).
[[nodiscard]] int errnoFromWin32(std::uint32_t code);

// The errno value for a Win32 error met on `path` (UTF-16). Windows calls a path that goes on
// through a file ("file.txt\below", "file.txt\") a missing path; the POSIX systems, and the
// messages built on host/os, call it ENOTDIR: the nearest ancestor that exists tells which.
[[nodiscard]] int pathErrnoFromWin32(const std::wstring& path, std::uint32_t code);

// errno set from the calling thread's last Win32 error; returns the value set.
int errnoFromLastError();

} // namespace host::os
