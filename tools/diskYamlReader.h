#pragma once
// Reads a disk's YAML description (the format of docs/disk-format.md) into a disk description, the
// archive entries it names (images, frame lists, frames) and the song files. Every problem is
// reported with the file, line and column; reading goes on after one, so that a run reports them
// all.

#include "content/DiskArchiveWriter.h"
#include "content/DiskDescription.h"
#include "tools/diskLocations.h"

#include <string>
#include <vector>

namespace tools {

struct Diagnostic {
    std::string location; // "disk.yaml:12:7"
    std::string message;
};

// How the files a description names are treated.
enum class FileUse {
    Required,  // build: every named file must exist, and images must decode
    IfPresent, // check: the files that exist are read; what is missing is left to the checks
    Ignored,   // the description alone; no file is read
};

struct YamlDisk {
    content::DiskDescription disk;
    std::vector<content::ArchiveEntry> entries; // images, frame lists and frames, in order of first use
    std::vector<std::string> songSources;       // the file of each song
    RecordLocations locations;
    std::vector<Diagnostic> errors;
    [[nodiscard]] bool ok() const { return errors.empty(); }
};

[[nodiscard]] YamlDisk readDiskYaml(const std::string& path, FileUse files);

} // namespace tools
