#pragma once
// Writes a disk description as YAML in the format of docs/disk-format.md, such that reading it
// back gives the same description: floats with enough digits to come back bit for bit, every
// texture index that a name cannot say as a number, the texture table as an explicit list.

#include "content/DiskDescription.h"

#include <string>
#include <vector>

namespace tools {

struct YamlText {
    std::string text;
    std::vector<std::string> problems; // what the YAML cannot hold (a name that is not UTF-8)
    [[nodiscard]] bool ok() const { return problems.empty(); }
};

// Fields at their defaults are left out; `source` names where the description came from, for the
// header comment.
[[nodiscard]] YamlText writeDiskYaml(const content::DiskDescription& disk, const std::string& source);

} // namespace tools
