#pragma once
// The name of the disk's archive, formed from argument 0 of the process.

#include <cstdint>

namespace app {

// The file name of `programPath` (no directory) with its extension replaced by "mdp", or ".mdp"
// appended when it has none: "./mydisk", "mydisk" and "/opt/x/mydisk" give "mydisk.mdp",
// "C:\disk\player.exe" gives "player.mdp". The result is relative to the working directory.
// `out` needs strlen(programPath) + 6 bytes (the path library keeps one spare); false (out empty) when it is smaller or the path
// names no file.
bool archiveNameFor(const char* programPath, char* out, std::uint32_t outSize);

} // namespace app
