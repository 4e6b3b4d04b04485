#pragma once
// An archive entry read whole into memory, checked against its recorded size and CRC-32.

#include "vfs/ZipArchive.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vfs {

// The whole of entry `index`, inflated; nothing when it cannot be read completely (an encrypted
// entry, an unknown method, damaged data) or its recorded size is above `limit` bytes.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readEntryBytes(ZipArchive& archive, std::int32_t index,
                                                                      std::uint64_t limit = UINT32_MAX);

} // namespace vfs
