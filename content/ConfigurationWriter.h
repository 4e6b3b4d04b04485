#pragma once
// Writes a disk's configuration entry: the bytes the player reads front to back when it starts.
// The writer stores what it is given, faithfully, including content the player would reject; check
// a description with checkDisk (content/diskChecks.h) first to catch mistakes.

#include "content/DiskDescription.h"

#include <cstdint>
#include <vector>

namespace content {

// The name of the configuration entry in the disk's archive.
inline constexpr const char* kConfigurationEntryName = "musicdisk.cfg";

// The whole configuration entry: little-endian fields without padding, strings followed by one
// zero byte, flags as 1 or 0.
[[nodiscard]] std::vector<std::uint8_t> writeConfiguration(const DiskDescription& disk);

// One effect record as it stands inside a layer: the type code, then the record body.
[[nodiscard]] std::vector<std::uint8_t> writeEffectRecord(const EffectRecord& effect);

} // namespace content
