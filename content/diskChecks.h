#pragma once
// Checks of a disk description that catch an author's mistakes before the disk is written: content
// the player would misread, read differently from what was meant, or fail on.

#include "content/DiskDescription.h"

#include <string>
#include <vector>

namespace content {

// The record a problem belongs to, as indices into the description, so that a tool can point at
// the record's source (a line of a YAML file, a byte offset). Indices that do not apply are -1.
struct DiskPlace {
    enum class Kind { Disk, Song, Texture, Scene, Layer, Interval, Effect };
    Kind kind = Kind::Disk;
    int scene = -1;
    int layer = -1;
    int index = -1; // of the song, texture, interval or effect
};

struct DiskProblem {
    std::string where; // e.g. "song 1", "scene 2, layer 0, effect 3 (ButtonEffect)", "entry 'a.png'"
    std::string what;
    DiskPlace place{}; // Disk for problems of the archive's entries
    // The player copes as its rules say (an empty song name, a texture index outside the table):
    // most likely an authoring slip, not a fault.
    bool warning = false;
    // The player refuses the record and stops loading the disk (a count beyond its limit).
    bool playerStops = false;
};

// Every problem found, in file order; empty when the description is sound. Checked: strings
// without zero bytes, lists that fit a 32-bit count, module flags only on modules, texture names
// listed once and texture indices among them (or kNoTexture), intervals that can be reached,
// known type codes, the effect fields the player divides by or sizes buffers with (beyond the
// limits of effects/contentLimits.h the player refuses the disk), and signals above the highest
// the player keeps (warnings).
[[nodiscard]] std::vector<DiskProblem> checkDisk(const DiskDescription& disk);

// The class name of an effect type code, or "unknown effect".
[[nodiscard]] const char* effectClassName(std::int32_t typeCode);

// True when two names are the same except for the case of ASCII letters.
[[nodiscard]] bool equalIgnoringAsciiCase(const std::string& a, const std::string& b);

} // namespace content
