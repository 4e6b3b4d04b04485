#pragma once
// Name/value pairs of strings: the properties of an archive entry.

#include "platform/LibString.h"
#include "platform/RecordArray.h"

#include <utility>

namespace platform {

// Equal when both the names and the values are equal.
struct StringPair {
    static constexpr bool kTriviallyRelocatable = true;

    LibString name;
    LibString value;

    // Copies both strings or, when memory runs out, neither.
    [[nodiscard]] bool assign(const StringPair& other) {
        LibString newName;
        LibString newValue;
        if (!newName.assign(other.name) || !newValue.assign(other.value))
            return false;
        name = std::move(newName);
        value = std::move(newValue);
        return true;
    }

    bool operator==(const StringPair&) const = default;
};

using StringPairArray = RecordArray<StringPair>;

} // namespace platform
