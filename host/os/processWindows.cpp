// The process queries on Windows: the command line split as the C runtime splits it
// (CommandLineToArgvW), the module file name, the C runtime's environment, the current directory
// and the console. Text comes from the wide calls and is handed on as UTF-8.

#include "host/os/process.h"

#include "host/os/windowsText.h"

#include "host/os/windowsApi.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

namespace host::os {

namespace {

// The terminal marker's address; its value is never read.
char gConsoleMarker;

// The longest path the wide calls return, in UTF-16 units (with the \\?\ prefix).
constexpr DWORD kLongestPathUnits = 32768;

// Copies `text` into `buffer`, cut to capacity - 1 bytes and NUL-terminated; the bytes copied.
std::size_t copyCut(const std::string& text, char* buffer, std::size_t capacity) {
    const std::size_t copied = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return copied;
}

bool isConsole(DWORD standardHandle) {
    DWORD mode = 0;
    const HANDLE handle = ::GetStdHandle(standardHandle);
    return handle && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

} // namespace

std::string argumentBlock() noexcept {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::string block;
    try {
        for (int i = 0; i < count; ++i) {
            // An empty argument ("") stays an argument: only its terminator is added.
            block += narrowToUtf8(arguments[i], std::wcslen(arguments[i]));
            block += '\0';
        }
    } catch (const std::bad_alloc&) {
        block.clear();
    }
    ::LocalFree(arguments);
    return block;
}

std::size_t executablePath(char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0)
        return 0;
    buffer[0] = '\0';
    std::wstring path;
    try {
        path.resize(kLongestPathUnits);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // A result equal to the size means the name was cut: unknown rather than wrong.
    const DWORD units = ::GetModuleFileNameW(nullptr, path.data(), kLongestPathUnits);
    if (units == 0 || units >= kLongestPathUnits)
        return 0;
    const std::string narrow = narrowToUtf8(path.data(), units);
    if (narrow.empty())
        return 0;
    return copyCut(narrow, buffer, capacity);
}

char** environmentVector() {
    // The C runtime's narrow copy, which _putenv keeps up to date (in the process's code page).
    return _environ;
}

bool currentDirectory(char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0)
        return false;
    std::wstring path;
    try {
        path.resize(kLongestPathUnits);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const DWORD units = ::GetCurrentDirectoryW(kLongestPathUnits, path.data());
    if (units == 0 || units >= kLongestPathUnits)
        return false;
    const std::string narrow = narrowToUtf8(path.data(), units);
    if (narrow.empty() || narrow.size() >= capacity)
        return false;
    copyCut(narrow, buffer, capacity);
    return true;
}

void* executableBase() {
    return ::GetModuleHandleW(nullptr);
}

void useBinaryStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void* consoleHandle() {
    if (isConsole(STD_INPUT_HANDLE) || isConsole(STD_ERROR_HANDLE))
        return &gConsoleMarker;
    return nullptr;
}

} // namespace host::os
