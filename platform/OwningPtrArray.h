#pragma once
// A growable array of pointers that owns what they point to: scenes, layers, effects, intervals,
// texture references. Each element is disposed of once, by the array's Disposal, when it leaves
// the array (removeAt, clear, destruction) unless take() hands it back first.

#include "platform/PtrArray.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace platform {

// Disposal of objects made with new.
template <typename T> struct DeleteDisposal {
    static void dispose(T* object) {
        static_assert(sizeof(T) > 0, "deleting an incomplete type");
        delete object;
    }
};

// Disposal of references handed out by a creation call: each is given back with Release().
template <typename T> struct ReleaseDisposal {
    static void dispose(T* object) { object->Release(); }
};

// Owns the T* it holds (null elements are held and skipped at disposal). The storage is a
// PtrArray; Disposal is a type with `static void dispose(T*)`.
//
// Order: clear() and the destructor dispose of the elements first to last, each while the array
// still holds all of them, then free the storage. Teardown orders (layers in scene order, effects
// in layer order) rely on this.
template <typename T, typename Disposal = DeleteDisposal<T>> class OwningPtrArray {
  public:
    explicit OwningPtrArray(std::uint32_t growthStep = 32) : elements_(growthStep) {}
    OwningPtrArray(OwningPtrArray&& other) noexcept : elements_(std::move(other.elements_)) {}
    OwningPtrArray& operator=(OwningPtrArray&& other) noexcept {
        if (this != &other) {
            clear();
            elements_ = std::move(other.elements_);
        }
        return *this;
    }
    OwningPtrArray(const OwningPtrArray&) = delete;
    OwningPtrArray& operator=(const OwningPtrArray&) = delete;
    ~OwningPtrArray() { clear(); }

    [[nodiscard]] std::uint32_t count() const { return elements_.count(); }

    // The element at `index`; no bounds check. U may name a base of T, so that the call reads as
    // PtrArray's get<U>.
    template <typename U = T> [[nodiscard]] U* get(std::uint32_t index) const {
        static_assert(std::is_base_of_v<U, T> || std::is_same_v<U, T>);
        return static_cast<T*>(*elements_.at(index));
    }

    // Takes ownership of `element` and appends it: its index, or -1 when memory runs out, in which
    // case `element` has been disposed of already.
    std::int32_t add(T* element) {
        const std::int32_t index = elements_.add(element);
        if (index < 0)
            dispose(element);
        return index;
    }
    // Disposes of the element at `index` and closes the gap; false when there is none.
    bool removeAt(std::uint32_t index) {
        if (index >= count())
            return false;
        T* element = get(index);
        (void)elements_.removeAt(index);
        dispose(element);
        return true;
    }
    // Removes the element at `index` and hands it to the caller undisposed; null when there is none.
    [[nodiscard]] T* take(std::uint32_t index) {
        if (index >= count())
            return nullptr;
        T* element = get(index);
        (void)elements_.removeAt(index);
        return element;
    }
    // Disposes of every element, first to last, and frees the storage.
    void clear() {
        for (std::uint32_t i = 0; i < elements_.count(); ++i)
            dispose(get(i));
        elements_.clear();
    }

  private:
    static void dispose(T* element) {
        if (element)
            Disposal::dispose(element);
    }

    PtrArray elements_;
};

} // namespace platform
