#pragma once
// The growable array of pointers: filter lists of streams, the module registry.

#include "platform/RecordArray.h"

#include <cstdint>
#include <functional>

namespace platform {

// A DynArray of untyped pointers, equal when they are the same pointer; the pointed-to objects
// are not owned. The storage is a bare allocator block (tag 0x70) whose recorded size, divided
// by the size of a pointer, is the capacity.
class PtrArray final : public RecordArray<void*, std::equal_to<void*>, BlockSizeCapacity<void*>> {
    using Base = RecordArray<void*, std::equal_to<void*>, BlockSizeCapacity<void*>>;

  public:
    explicit PtrArray(std::uint32_t growthStep = 32) : Base(growthStep) {}

    // Unlike the record arrays, a larger n resizes the block in place to n pointers; false when
    // the allocator cannot.
    bool shrink(std::uint32_t n) override;

    // The pointer at `index` as a T*; no bounds check.
    template <typename T> [[nodiscard]] T* get(std::uint32_t index) const {
        return static_cast<T*>(*at(index));
    }
};

} // namespace platform
