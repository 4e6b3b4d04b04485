/*
 * Answers queryPath with POSIX calls: stat follows symbolic links and gives the kind, the size,
 * and the device and inode pair as identity, then access tests reading and writing for the real
 * user. Any failure up to stat leaves exists false, with the reason in error.
 */
#include "host/os/pathStatus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host::os {

namespace {

// 0 when the real user may access `path` in `mode`, else the reason.
int accessError(const char* path, int mode) {
    return ::access(path, mode) == 0 ? 0 : errno;
}

} // namespace

PathStatus queryPath(const char* path) {
    PathStatus status;
    if (!path) {
        status.error = EINVAL;
        return status;
    }
    struct stat information {};
    if (::stat(path, &information) != 0) {
        status.error = errno;
        return status;
    }
    status.exists = true;
    status.isRegularFile = S_ISREG(information.st_mode);
    status.isDirectory = S_ISDIR(information.st_mode);
    // A negative st_size is reported as 0.
    status.bytes = information.st_size > 0 ? std::uint64_t(information.st_size) : 0;
    status.identity = {std::uint64_t(information.st_dev), std::uint64_t(information.st_ino)};
    status.readError = accessError(path, R_OK);
    status.writeError = accessError(path, W_OK);
    return status;
}

} // namespace host::os
