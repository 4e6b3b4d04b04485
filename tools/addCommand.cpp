// mdtool add ARCHIVE FILE [NAME]

#include "host/os/fileSystem.h"
#include "host/os/pathStatus.h"
#include "tools/archiveAccess.h"
#include "tools/commands.h"
#include "tools/messages.h"
#include "vfs/paths.h"

#include <cerrno>
#include <cstring>

namespace tools {

namespace {

// Entry names are at most 255 bytes, as the archive's writer takes them.
constexpr std::uint32_t kNameBytes = 256;

// Opens the archive for appending, creating it when there is no such file (`created` tells).
bool openOrCreate(vfs::ZipArchive& archive, const char* path, bool& created) {
    const host::os::PathStatus status = host::os::queryPath(path);
    created = !status.exists && status.error == ENOENT;
    if (!created)
        return openArchive(archive, path, 'w');
    if (archive.create(path))
        return true;
    const int error = archive.openError();
    fail("cannot create archive '%s': %s", path, error ? std::strerror(error) : "not a ZIP archive");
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
    const host::os::PathStatus status = host::os::queryPath(file);
    if (!status.exists)
        return fail("cannot read '%s': %s", file, std::strerror(status.error));
    if (!status.readable())
        return fail("cannot read '%s': %s", file, std::strerror(status.readError));
    if (!status.isRegularFile)
        return fail("cannot read '%s': not a regular file", file);
    // 0xFFFFFFFF itself marks a ZIP64 size: the largest entry is one byte less.
    if (status.bytes >= 0xFFFFFFFF)
        return fail("cannot add '%s': %lld bytes, and a ZIP archive without extensions holds at most "
                    "4294967294 bytes in an entry",
                    file, static_cast<long long>(status.bytes));
    // The writer would read the archive while it writes over its end.
    const host::os::PathStatus archiveStatus = host::os::queryPath(path);
    if (archiveStatus.exists && archiveStatus.identity == status.identity)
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
            host::os::removeFile(path);
        return fail("cannot add '%s' to archive '%s' as '%s'", file, path, name);
    }
    return 0;
}

} // namespace tools
