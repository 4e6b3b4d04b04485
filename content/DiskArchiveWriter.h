#pragma once
// Builds a disk's archive: the configuration entry written from a description, followed by the
// images, frame lists and frames the description names, all deflated.

#include "content/DiskDescription.h"
#include "content/diskChecks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// An archive entry besides the configuration: an image, a frame list or a frame.
struct ArchiveEntry {
    std::string name; // as effects and texture names refer to it; '\' is stored as '/'
    std::vector<std::uint8_t> bytes;
};

enum class ContentChecks {
    Run,  // refuse a disk with any problem of checkDisk or a name that no entry answers
    Skip, // write the content as given, e.g. a deliberately faulty disk for a reader's tests
};

struct [[nodiscard]] DiskArchiveResult {
    std::vector<DiskProblem> problems; // empty when the archive was written
    [[nodiscard]] bool ok() const { return problems.empty(); }
};

// Writes the archive file at `path` (created or emptied) holding musicdisk.cfg and `entries` in
// order. Nothing is written when the entries or, unless skipped, the content have problems; a
// file left incomplete by a failed write is removed. With checks, every texture name, frame-list
// name and frame named in a frame list must be one of `entries` (found as the player finds them:
// ASCII letter case aside, '\' as '/'), and frame-list lines must fit the player's 79-byte lines.
DiskArchiveResult writeDiskArchive(const std::string& path, const DiskDescription& disk,
                                   const std::vector<ArchiveEntry>& entries,
                                   ContentChecks checks = ContentChecks::Run);

// The text of a frame-list entry: each name on its own line, ended by CR LF.
[[nodiscard]] std::vector<std::uint8_t> frameListBytes(const std::vector<std::string>& frameNames);

} // namespace content
