/*
 * Copies one ZIP entry record into another, building every copy that allocates before anything is
 * changed.
 */
#include "vfs/ZipEntry.h"

#include <utility>

namespace vfs {

bool ZipEntry::assign(const ZipEntry& other) {
    if (this == &other)
        return true;
    // Name and properties go into locals first, so if either copy fails the early return leaves
    // this entry untouched.
    platform::LibString newName;
    platform::StringPairArray newProperties(other.properties.growthStep());
    if (!newName.assign(other.name) || !newProperties.assign(other.properties))
        return false;
    name = std::move(newName);
    properties = std::move(newProperties);
    method = other.method;
    encryption = other.encryption;
    compressedSize = other.compressedSize;
    uncompressedSize = other.uncompressedSize;
    crc = other.crc;
    headerPosition = other.headerPosition;
    dataOffset = other.dataOffset;
    openMarker = other.openMarker;
    return true;
}

} // namespace vfs
