#pragma once
// Opening archives for the subcommands, with a message that says why one cannot be opened.

#include "vfs/ZipArchive.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tools {

// Opens the archive file `path` with mode 'r' or 'w'. On failure prints why (missing, not a
// regular file, not a ZIP archive) and answers false.
[[nodiscard]] bool openArchive(vfs::ZipArchive& archive, const char* path, char mode);

// A short name of an entry's method code: "stored", "deflate", "method14", "unknown".
[[nodiscard]] const char* methodName(std::int32_t methodCode);

// The whole of entry `index`, inflated; nothing when it cannot be read completely (an encrypted
// entry, an unknown method, damaged data).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readEntryBytes(vfs::ZipArchive& archive,
                                                                      std::int32_t index);

} // namespace tools
