#include "tools/archiveAccess.h"

#include "host/os/pathStatus.h"
#include "tools/messages.h"

#include <cstring>

namespace tools {

bool openArchive(vfs::ZipArchive& archive, const char* path, char mode) {
    // The file is looked at first: what is not a regular file is never opened (a named pipe
    // would block the open).
    const host::os::PathStatus status = host::os::queryPath(path);
    if (!status.exists) {
        fail("cannot open archive '%s': %s", path, std::strerror(status.error));
        return false;
    }
    if (!status.isRegularFile) {
        fail("cannot open archive '%s': not a regular file", path);
        return false;
    }
    if (mode != 'r' && !status.writable()) {
        fail("cannot open archive '%s' for writing: %s", path, std::strerror(status.writeError));
        return false;
    }
    if (archive.open(path, mode))
        return true;
    // A disk released as one file: the player with the archive appended. It is only read.
    if (archive.openError() == 0 && archive.openAppended(path)) {
        if (mode == 'r')
            return true;
        archive.close();
        fail("cannot change '%s': it is a disk released as one file; change the disk it was packed from "
             "and pack it again",
             path);
        return false;
    }
    fail("cannot open archive '%s': not a ZIP archive", path);
    return false;
}

const char* methodName(std::int32_t methodCode) {
    switch (methodCode) {
    case vfs::kZipMethodStored:
        return "stored";
    case vfs::kZipMethodDeflated:
        return "deflate";
    case vfs::kZipMethod14:
        return "method14";
    default:
        return "unknown";
    }
}

} // namespace tools
