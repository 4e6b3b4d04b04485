#include "tools/archiveAccess.h"

#include "tools/messages.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

bool openArchive(vfs::ZipArchive& archive, const char* path, char mode) {
    // The archive's open answers only true or false: look at the file first to say why.
    struct stat status {};
    if (::stat(path, &status) != 0) {
        fail("cannot open archive '%s': %s", path, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        fail("cannot open archive '%s': not a regular file", path);
        return false;
    }
    if (mode != 'r' && ::access(path, W_OK) != 0) {
        fail("cannot open archive '%s' for writing: %s", path, std::strerror(errno));
        return false;
    }
    if (!archive.open(path, mode)) {
        fail("cannot open archive '%s': not a ZIP archive", path);
        return false;
    }
    return true;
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
