#include "app/archiveName.h"

#include "vfs/paths.h"

#include <cstring>

namespace app {

bool archiveNameFor(const char* programPath, char* out, std::uint32_t outSize) {
    if (!out || outSize == 0)
        return false;
    out[0] = 0;
    // Programs here carry no extension and are often started through PATH or as ./name: the
    // file name alone, with or without an extension, names the archive.
    if (!programPath || !vfs::getFileName(programPath, out, outSize) || out[0] == 0) {
        out[0] = 0;
        return false;
    }
    if (!vfs::replaceExtension(out, outSize, "mdp")) {
        out[0] = 0;
        return false;
    }
    return true;
}

} // namespace app
