#pragma once
// The growable array of pointers: filter lists of streams, the module registry.

#include "platform/DynArray.h"

#include <cstdint>

namespace platform {

// A DynArray of untyped pointers, equal when they are the same pointer; the pointed-to objects
// are not owned. The storage is a bare allocator block (tag 0x70) whose recorded size, divided
// by the size of a pointer, is the capacity.
class PtrArray final : public DynArray<void*> {
  public:
    explicit PtrArray(std::uint32_t growthStep = 32);
    // Copies the pointer values; empty when memory runs out (assign() reports that).
    PtrArray(const PtrArray& other);
    PtrArray& operator=(const PtrArray& other);
    PtrArray(PtrArray&& other) noexcept;
    PtrArray& operator=(PtrArray&& other) noexcept;
    ~PtrArray() override;

    [[nodiscard]] std::uint32_t count() const override;
    [[nodiscard]] std::uint32_t capacity() const override;
    // A larger n resizes the block in place to n pointers; false when the allocator cannot.
    bool shrink(std::uint32_t n) override;
    [[nodiscard]] bool reserve(std::uint32_t n, bool setCount) override;
    void clear() override;
    [[nodiscard]] std::int32_t appendAll(const DynArray<void*>& other) override;
    [[nodiscard]] std::int32_t add(void* const& element) override;
    [[nodiscard]] std::int32_t appendDefault() override;
    [[nodiscard]] bool insertAll(std::uint32_t index, const DynArray<void*>& other) override;
    [[nodiscard]] bool insert(std::uint32_t index, void* const& element) override;
    [[nodiscard]] bool insertDefault(std::uint32_t index) override;
    [[nodiscard]] bool insertDefaults(std::uint32_t index, std::uint32_t n) override;
    bool remove(void* const& element) override;
    bool removeAll(void* const& element) override;
    bool removeAt(std::uint32_t index) override;
    bool removeRange(std::uint32_t index, std::uint32_t n) override;
    [[nodiscard]] bool contains(void* const& element) const override;
    [[nodiscard]] std::int32_t indexOf(void* const* elementAddress) const override;
    bool moveTo(void* const& element, std::uint32_t index) override;
    bool moveToEnd(void* const& element) override;
    bool swap(void* const& elementA, void* const& elementB) override;
    bool swapAt(std::uint32_t i, std::uint32_t j) override;
    [[nodiscard]] void* const* at(std::uint32_t index) const override { return elements_ + index; }
    [[nodiscard]] void** at(std::uint32_t index) override { return elements_ + index; }
    [[nodiscard]] bool assign(const DynArray<void*>& other) override;

    // The pointer at `index` as a T*; no bounds check.
    template <typename T> [[nodiscard]] T* get(std::uint32_t index) const {
        return static_cast<T*>(*at(index));
    }

  private:
    [[nodiscard]] std::int32_t find(void* element) const;
    [[nodiscard]] bool makeRoom(std::uint32_t added);
    [[nodiscard]] bool growTo(std::uint32_t newCapacity);

    void** elements_ = nullptr; // the allocator block; null while there is no storage
    std::uint32_t count_ = 0;
};

} // namespace platform
