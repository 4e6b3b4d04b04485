#pragma once
// An array of strings, equal when their texts are equal.

#include "platform/LibString.h"
#include "platform/RecordArray.h"

namespace platform {

using StringArray = RecordArray<LibString>;

} // namespace platform
