/*
 * Converts between UTF-8 and UTF-16 with the system's converters and turns Win32 error codes into
 * errno values. Both conversions run in two passes: the first asks the converter for the size, the
 * second fills a buffer of exactly that size. pathErrnoFromWin32 relies on errnoFromWin32 for
 * every code except the two not-found codes, which it settles by probing the path's ancestors on
 * disk. errnoFromLastError uses the same table and also stores the result in errno.
 */
#include "host/os/windowsText.h"

#include "host/os/windowsApi.h"

#include <cerrno>
#include <climits>
#include <new>

namespace host::os {

bool widenUtf8(const char* text, std::wstring& wide) {
    if (!text) {
        errno = EINVAL;
        return false;
    }
    wide.clear();
    // Empty text succeeds at once with an empty result.
    if (*text == '\0')
        return true;
    // -1: the length includes the terminating NUL, which the string keeps on its own.
    const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    // With MB_ERR_INVALID_CHARS the size query fails on malformed UTF-8, which is reported as
    // EINVAL.
    if (units <= 0) {
        errno = EINVAL;
        return false;
    }
    try {
        wide.resize(std::size_t(units));
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    // The second pass must write exactly the number of units the first pass counted; any other
    // count is treated as invalid text.
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(), units) != units) {
        errno = EINVAL;
        return false;
    }
    wide.pop_back(); // the NUL
    return true;
}

std::string narrowToUtf8(const wchar_t* text, std::size_t count) noexcept {
    // Counts above INT_MAX cannot be passed to the int-sized Win32 call, so they give the empty
    // result, like null or empty input.
    if (!text || count == 0 || count > std::size_t(INT_MAX))
        return {};
    const int units = int(count);
    // The count is explicit, so no terminator is converted; the first call returns the byte count
    // and the second writes exactly that many bytes.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    try {
        std::string narrow(std::size_t(bytes), '\0');
        if (::WideCharToMultiByte(CP_UTF8, 0, text, units, narrow.data(), bytes, nullptr, nullptr) != bytes)
            return {};
        return narrow;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// For example, ERROR_PATH_NOT_FOUND gives ENOENT and ERROR_DIRECTORY gives EISDIR; any code not
// listed falls to the default and becomes EIO.
int errnoFromWin32(std::uint32_t code) {
    switch (code) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_MOD_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        // Share modes play the part of the POSIX build's locks, whose conflict is EWOULDBLOCK.
        return EWOULDBLOCK;
    case ERROR_USER_MAPPED_FILE:
    case ERROR_BUSY:
    case ERROR_PIPE_BUSY:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIRECTORY:
        return EISDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
        return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NO_UNICODE_TRANSLATION:
        return EINVAL;
    case ERROR_OPERATION_ABORTED:
        return ECANCELED;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return ENOSYS;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    default:
        return EIO;
    }
}

int pathErrnoFromWin32(const std::wstring& path, std::uint32_t code) {
    // Only the two not-found codes need the ancestor walk; every other code takes the plain
    // mapping.
    if (code != ERROR_PATH_NOT_FOUND && code != ERROR_FILE_NOT_FOUND)
        return errnoFromWin32(code);
    std::wstring ancestor = path;
    // The cut > 0 test stops at a leading separator, so no empty ancestor is probed, and each pass
    // shortens the string, so the loop ends.
    for (std::size_t cut = ancestor.find_last_of(L"\\/"); cut != std::wstring::npos && cut > 0;
         cut = ancestor.find_last_of(L"\\/")) {
        ancestor.resize(cut);
        if (ancestor.back() == L':')
            break; // a drive's root: it is a directory
        const DWORD attributes = ::GetFileAttributesW(ancestor.c_str());
        // The nearest existing ancestor decides. For "C:\dir\file.txt\below", "C:\dir\file.txt"
        // exists and is a file, so the result is ENOTDIR; if it were a directory the path is
        // simply missing.
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ENOENT : ENOTDIR;
    }
    // No ancestor was found before a drive root or the start of the path.
    return ENOENT;
}

int errnoFromLastError() {
    // GetLastError is read before anything else can overwrite it.
    const int error = errnoFromWin32(::GetLastError());
    errno = error;
    return error;
}

} // namespace host::os
