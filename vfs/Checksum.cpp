/*
 * Formats the checksum value as fixed-width hexadecimal text.
 */
#include "vfs/Checksum.h"

#include "platform/formatText.h"

namespace vfs {

void Checksum::format(char* buffer, std::uint32_t bufferSize) {
    platform::formatText(buffer, bufferSize, "%08x", value());
}

} // namespace vfs
