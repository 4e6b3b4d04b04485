#include "vfs/Crc32.h"

#include <zlib.h>

namespace vfs {

void Crc32::update(const void* data, std::uint32_t length) {
    if (length == 0)
        return;
    // zlib's crc32() takes and returns finished values, the register's complement; value_ holds
    // the register itself until finish().
    value_ = ~std::uint32_t(crc32(~value_ & 0xFFFFFFFFul, static_cast<const Bytef*>(data), length));
}

} // namespace vfs
