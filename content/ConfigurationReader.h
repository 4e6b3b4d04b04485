#pragma once
// Reads the bytes of a configuration entry back into a DiskDescription: the inverse of
// ConfigurationWriter, for the authoring tool (dump and check). It reads the fields in the order
// the player reads them, never trusts a count to size anything, and stops at the first field that
// runs past the end of the data or at an effect type it cannot read past, saying where.
//
// The description holds flags as bools and lists as vectors, so a few byte sequences the player
// accepts cannot be written back as they are: a flag byte other than 0 and 1, a negative count
// (read as none, written back as 0), bytes after the last scene (never read). Each is reported as
// a loss with its offset; every other byte sequence the reader accepts is written back exactly.

#include "content/DiskDescription.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace content {

struct ConfigurationIssue {
    std::uint64_t offset = 0; // bytes from the start of the entry to the field concerned
    std::string where;        // the place in the disk: "song 1", "scene 2, layer 0, effect 3 (ButtonEffect)"
    std::string what;
};

// Byte offsets of the records read, in the shape of the description, so that a problem found
// later in the description can be placed in the bytes.
struct RecordOffsets {
    struct Layer {
        std::uint64_t at = 0;
        std::vector<std::uint64_t> intervals;
        std::vector<std::uint64_t> effects; // of the type code
    };
    struct Scene {
        std::uint64_t at = 0;
        std::vector<Layer> layers;
    };
    std::vector<std::uint64_t> songs;
    std::vector<std::uint64_t> textures;
    std::vector<Scene> scenes;
};

struct ConfigurationRead {
    DiskDescription disk; // everything read before an error
    RecordOffsets offsets;
    std::optional<ConfigurationIssue> error; // reading stopped here
    std::vector<ConfigurationIssue> losses;  // where writing `disk` back would give other bytes
    [[nodiscard]] bool ok() const { return !error; }
};

[[nodiscard]] ConfigurationRead readConfiguration(std::span<const std::uint8_t> bytes);

// A record of the type code's class with every field at its default; a raw record with no body
// for a code outside 0 to 10.
[[nodiscard]] EffectRecord defaultEffectRecord(std::int32_t typeCode);

} // namespace content
