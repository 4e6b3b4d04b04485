// File size limits on Windows: the system has none for a process, so none can be set.

#include "tests/support/fileSizeLimit.h"

namespace testsupport {

bool fileSizeLimitsExist() {
    return false;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t) {}

ScopedFileSizeLimit::~ScopedFileSizeLimit() = default;

bool limitFileSizeForGood(std::uint64_t) {
    return false;
}

} // namespace testsupport
