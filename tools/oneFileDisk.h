#pragma once
// A disk released as one file: the player's bytes followed by a ZIP archive that holds the disk
// archive's entries and, under "music/", its songs. The offsets of the appended archive's central
// directory count from the start of the file, as those of a self-extracting archive do, so ZIP
// tools list and test it as they find it; the player and mdtool find its start through the end
// record (vfs::locateAppendedZip).

#include "vfs/ZipArchive.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

// A song file the one-file disk carries as the entry "music/<name>".
struct PackedSong {
    std::string name; // as the disk's song record names it ('\' or '/' between folders)
    std::filesystem::path source;
};

// Writes `out`: the player at `player`, then every entry of the open disk `archive` (`archiveName`
// for messages) with its compressed bytes as they are, except the songs `songs` replaces, then the
// songs, stored. The file appears whole or not at all, and is executable. False after a message.
[[nodiscard]] bool writeOneFileDisk(const std::filesystem::path& out, const std::filesystem::path& player,
                                    vfs::ZipArchive& archive, const std::string& archiveName,
                                    const std::vector<PackedSong>& songs);

} // namespace tools
