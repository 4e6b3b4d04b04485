// Path queries on Windows: the file's own handle answers what it is and which file it is (so
// links are followed, as CreateFileW follows them); readable and writable are answered by trying
// an open for reading and one for writing.

#include "host/os/pathStatus.h"

#include "host/os/windowsText.h"

#include "host/os/windowsApi.h"

#include <cerrno>
#include <string>

namespace host::os {

namespace {

// Opens `path` with `access` (0: only to ask about it), sharing everything; directories too.
HANDLE openForQuery(const std::wstring& path, DWORD access) {
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// 0 when `path` can be opened with `access`, else the reason. A file held exclusively by someone
// else is still accessible: the answer is about permissions, not about who has it open now.
int accessError(const std::wstring& path, DWORD access) {
    const HANDLE file = openForQuery(path, access);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_SHARING_VIOLATION ? 0 : errnoFromWin32(error);
    }
    ::CloseHandle(file);
    return 0;
}

void setKind(PathStatus& status, DWORD attributes) {
    status.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.isRegularFile = !status.isDirectory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

} // namespace

PathStatus queryPath(const char* path) {
    PathStatus status;
    std::wstring widePath;
    if (!path || !widenUtf8(path, widePath)) {
        status.error = path ? errno : EINVAL;
        return status;
    }
    const HANDLE file = openForQuery(widePath, 0);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known = ::GetFileInformationByHandle(file, &information);
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        if (!known) {
            status.error = errnoFromWin32(error);
            return status;
        }
        status.exists = true;
        setKind(status, information.dwFileAttributes);
        status.bytes = (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
        status.identity = {information.dwVolumeSerialNumber,
                           (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    } else {
        // Some files cannot be opened even to ask about them (system files, access denied): their
        // attributes still say what they are, without an identity.
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        if (!::GetFileAttributesExW(widePath.c_str(), GetFileExInfoStandard, &attributes)) {
            status.error = pathErrnoFromWin32(widePath, ::GetLastError());
            return status;
        }
        status.exists = true;
        setKind(status, attributes.dwFileAttributes);
        status.bytes = (std::uint64_t(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    }
    status.readError = accessError(widePath, GENERIC_READ);
    status.writeError = accessError(widePath, GENERIC_WRITE);
    return status;
}

} // namespace host::os
