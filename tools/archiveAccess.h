#pragma once
// Opening archives for the subcommands, with a message that says why one cannot be opened.

#include "vfs/ZipArchive.h"
#include "vfs/entryBytes.h"

#include <cstdint>

namespace tools {

// Opens the archive file `path` with mode 'r' or 'w'; with 'r' also a disk released as one file
// (an archive appended to the player). On failure prints why (missing, not a regular file, not a
// ZIP archive, a one-file disk to be written) and answers false.
[[nodiscard]] bool openArchive(vfs::ZipArchive& archive, const char* path, char mode);

// A short name of an entry's method code: "stored", "deflate", "method14", "unknown".
[[nodiscard]] const char* methodName(std::int32_t methodCode);

} // namespace tools
