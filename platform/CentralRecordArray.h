#pragma once
// Central directory records carried over while an archive is rewritten.

#include "platform/RecordArray.h"

#include <cstdint>

namespace platform {

// The 42 bytes of a ZIP central directory record that follow its signature, exactly as in the
// file (little-endian fields, no padding). Records are equal when all 42 bytes are.
struct CentralRecord {
    static constexpr std::uint32_t kBytes = 42;

    std::uint8_t bytes[kBytes];

    bool operator==(const CentralRecord&) const = default;
};

static_assert(sizeof(CentralRecord) == CentralRecord::kBytes);

using CentralRecordArray = RecordArray<CentralRecord>;

} // namespace platform
