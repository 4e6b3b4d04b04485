// mdtool add ARCHIVE FILE [NAME]

#include "tools/archiveAccess.h"
#include "tools/commands.h"
#include "tools/messages.h"
#include "vfs/paths.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

namespace {

// Entry names are at most 255 bytes, as the archive's writer takes them.
constexpr std::uint32_t kNameBytes = 256;

// Opens the archive for appending, creating it when there is no such file (`created` tells).
bool openOrCreate(vfs::ZipArchive& archive, const char* path, bool& created) {
    struct stat status {};
    created = ::stat(path, &status) != 0 && errno == ENOENT;
    if (!created)
        return openArchive(archive, path, 'w');
    if (archive.create(path))
        return true;
    fail("cannot create archive '%s': %s", path, std::strerror(errno));
    return false;
}

} // namespace

int addEntry(Arguments arguments) {
    const char* path = arguments[0];
    const char* file = arguments[1];
    char name[kNameBytes];
    if (arguments.size() > 2) {
        if (std::strlen(arguments[2]) >= kNameBytes)
            return fail("entry name '%s' is longer than %u bytes", arguments[2], kNameBytes - 1);
        std::strcpy(name, arguments[2]);
    } else {
        (void)vfs::getFileName(file, name, sizeof name);
    }
    if (name[0] == '\0')
        return fail("no entry name for '%s'", file);

    // The source is checked here so that the message can say what is wrong with it.
    struct stat status {};
    if (::stat(file, &status) != 0 || ::access(file, R_OK) != 0)
        return fail("cannot read '%s': %s", file, std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return fail("cannot read '%s': not a regular file", file);
    // 0xFFFFFFFF itself marks a ZIP64 size: the largest entry is one byte less.
    if (status.st_size >= 0xFFFFFFFF)
        return fail("cannot add '%s': %lld bytes, and a ZIP archive without extensions holds at most "
                    "4294967294 bytes in an entry",
                    file, static_cast<long long>(status.st_size));
    // The writer would read the archive while it writes over its end.
    struct stat archiveStatus {};
    if (::stat(path, &archiveStatus) == 0 && archiveStatus.st_dev == status.st_dev &&
        archiveStatus.st_ino == status.st_ino)
        return fail("cannot add '%s' to archive '%s': it is the archive itself", file, path);

    vfs::ZipArchive archive;
    bool created = false;
    if (!openOrCreate(archive, path, created))
        return 1;
    if (archive.findEntry(name) >= 0)
        return fail("archive '%s' already has an entry '%s'", path, name);
    const bool added = archive.addFile(file, name, vfs::kZipAddDeflated, 0);
    archive.close();
    if (!added) {
        if (created) // leave no empty archive behind
            ::unlink(path);
        return fail("cannot add '%s' to archive '%s' as '%s'", file, path, name);
    }
    return 0;
}

} // namespace tools
