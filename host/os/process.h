#pragma once
// host/os: process
//
// PLATFORM:     stands in for the process queries of the Win32 kernel: GetCommandLineA,
//               GetModuleFileNameA, GetModuleHandleA(null), GetEnvironmentStrings,
//               GetCurrentDirectoryA and GetConsoleWindow.
// BUILT ON:     Linux (processLinux.cpp): /proc/self/cmdline, /proc/self/exe, getauxval(AT_ENTRY)
//               with dladdr; POSIX (processPosix.cpp): `environ`, getcwd and isatty; Windows
//               (processWindows.cpp): CommandLineToArgvW(GetCommandLineW()), GetModuleFileNameW,
//               the C runtime's _environ (in the process's code page, not UTF-8),
//               GetCurrentDirectoryW, GetModuleHandleW(null) and GetConsoleMode.
// LIMITATIONS:  the kernel keeps the arguments as a vector, not as one command-line text, so no
//               quoting is involved. Reading them needs /proc; without it the argument block is
//               empty. The executable's path is the kernel's resolved path (symbolic links
//               followed), not the name the program was started by.
// LEAVES OUT:   module handles in the Windows sense: executableBase is the address the executable
//               is loaded at, which serves only as an identifying value. A console window does not
//               exist either: consoleHandle is a marker saying whether a terminal is attached.

#include <cstddef>
#include <string>

namespace host::os {

// The process's arguments as the kernel holds them: each argument followed by a NUL byte, in
// order. Empty when they cannot be read.
[[nodiscard]] std::string argumentBlock() noexcept;

// Copies the executable's path into `buffer`, cut to `capacity` - 1 characters and always
// NUL-terminated (when capacity > 0). Returns the characters copied; 0 when unknown.
std::size_t executablePath(char* buffer, std::size_t capacity);

// The process's current environment vector ("NAME=value" strings ending with a null pointer).
// It belongs to the C library and changes with setenv and putenv: copy what must be kept.
[[nodiscard]] char** environmentVector();

// Copies the working directory's path into `buffer`, NUL-terminated. False when it cannot be
// known or does not fit in `capacity` bytes; the buffer's contents are then undefined.
[[nodiscard]] bool currentDirectory(char* buffer, std::size_t capacity);

// The address the executable is loaded at; null when it cannot be found.
[[nodiscard]] void* executableBase();

// A non-null marker when standard input or standard error is a terminal, else null. The marker
// is never dereferenced; it only stands where a console window handle would.
[[nodiscard]] void* consoleHandle();

// Makes standard output and standard error write bytes as given. Windows' C library translates
// "\n" to "\r\n" on them by default, which would change the bytes a tool writes out (and its
// messages); elsewhere they are byte streams already.
void useBinaryStandardStreams();

} // namespace host::os
