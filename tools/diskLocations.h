#pragma once
// Where each record of a disk description comes from, as text for messages: a position in a YAML
// file ("disk.yaml:12:7") or a byte offset in a configuration entry ("musicdisk.cfg byte 181").

#include "content/ConfigurationReader.h"
#include "content/diskChecks.h"

#include <string>
#include <vector>

namespace tools {

struct RecordLocations {
    struct Layer {
        std::string at;
        std::vector<std::string> intervals;
        std::vector<std::string> effects;
    };
    struct Scene {
        std::string at;
        std::vector<Layer> layers;
    };
    std::string disk; // the whole description
    std::vector<std::string> songs;
    std::vector<std::string> textures;
    std::vector<Scene> scenes;

    // The location of a place, falling back to the nearest enclosing record that has one.
    [[nodiscard]] std::string locate(const content::DiskPlace& place) const;
};

// Locations of the records of a configuration entry read from `source` (e.g. "disk.mdp"), as
// "<source>, musicdisk.cfg byte <offset>".
[[nodiscard]] RecordLocations locationsFromOffsets(const content::RecordOffsets& offsets,
                                                   const std::string& source);

// "<source>, musicdisk.cfg byte <offset>".
[[nodiscard]] std::string byteLocation(const std::string& source, std::uint64_t offset);

} // namespace tools
