#pragma once
// The growable array of value elements ("records"): strings, string pairs, archive entries.

#include "platform/DynArray.h"
#include "platform/memory.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// Elements whose bytes may move to a new address without their constructors running: trivially
// copyable types, and classes that declare `static constexpr bool kTriviallyRelocatable = true`
// because they hold no pointer into themselves and nothing records their address. Storage of such
// elements grows with memGrow; other elements are move-constructed into new storage.
template <typename T>
concept TriviallyRelocatable = std::is_trivially_copyable_v<T> || requires {
    requires T::kTriviallyRelocatable;
};

// Elements whose copy can fail for want of memory (a string in a block) offer
// `bool assign(const T&)`, which leaves the element unchanged on failure; others are copied with
// their copy assignment.
template <typename T>
concept ReportsCopyFailure = requires(T& to, const T& from) {
    { to.assign(from) } -> std::same_as<bool>;
};

template <typename T> [[nodiscard]] bool copyElement(T& to, const T& from) {
    if constexpr (ReportsCopyFailure<T>) {
        return to.assign(from);
    } else {
        to = from;
        return true;
    }
}

// Where an array's capacity is kept. The storage is one allocator block (tag 0x70) holding a
// header of kHeaderBytes, then the elements.
//
// HeaderCapacity: a 32-bit capacity in a header of alignof(T) bytes (at least 4): arrays of records.
template <typename T> struct HeaderCapacity {
    static constexpr std::uint32_t kHeaderBytes = alignof(T) > 4 ? std::uint32_t(alignof(T)) : 4;
    static std::uint32_t capacity(const std::uint8_t* block) {
        std::uint32_t capacity;
        std::memcpy(&capacity, block, sizeof capacity);
        return capacity;
    }
    static void setCapacity(std::uint8_t* block, std::uint32_t capacity) {
        std::memcpy(block, &capacity, sizeof capacity);
    }
};

// BlockSizeCapacity: no header; the capacity is the block's recorded size divided by the element
// size, so growing or shrinking the block is all it takes: the pointer array.
template <typename T> struct BlockSizeCapacity {
    static constexpr std::uint32_t kHeaderBytes = 0;
    static std::uint32_t capacity(const std::uint8_t* block) {
        return memBlockSize(block) / std::uint32_t(sizeof(T));
    }
    static void setCapacity(std::uint8_t*, std::uint32_t) {}
};

// A DynArray of values of T, equal when Equality says so, in one allocator block (tag 0x70) whose
// capacity the Storage policy keeps.
// Elements are default-constructed when they enter the array and destroyed when they leave it;
// inserting, removing and moving shift them with move assignment.
// A new family is a one-liner: `using EntryArray = RecordArray<ZipEntry, SameName>;`.
template <typename T, typename Equality = std::equal_to<T>, typename Storage = HeaderCapacity<T>>
class RecordArray : public DynArray<T> {
    static_assert(alignof(T) <= kMemAlignment, "allocator blocks are aligned to kMemAlignment");
    static_assert(std::is_default_constructible_v<T>, "new elements are default elements");
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>,
                  "shifting and relocating elements must not fail");

  public:
    explicit RecordArray(std::uint32_t growthStep = 32) : DynArray<T>(growthStep) {}
    // A deep copy; empty when memory runs out (assign() reports that).
    RecordArray(const RecordArray& other) : DynArray<T>(other.growthStep()) { (void)appendAll(other); }
    RecordArray(RecordArray&& other) noexcept : DynArray<T>(other.growthStep()) { take(other); }
    // A deep copy; empty when memory runs out (assign() reports that).
    RecordArray& operator=(const RecordArray& other) {
        if (!assign(other))
            clear();
        return *this;
    }
    RecordArray& operator=(RecordArray&& other) noexcept {
        if (this != &other) {
            clear();
            this->setGrowthStep(other.growthStep());
            take(other);
        }
        return *this;
    }
    ~RecordArray() override { clear(); }

    [[nodiscard]] std::uint32_t count() const override { return count_; }

    [[nodiscard]] std::uint32_t capacity() const override {
        return elements_ ? Storage::capacity(block()) : 0;
    }

    bool shrink(std::uint32_t n) override {
        const std::uint32_t current = capacity();
        if (n == current)
            return true;
        if (n == 0) {
            clear();
            return true;
        }
        if (n > current)
            return false;
        if (count_ > n) {
            std::destroy(elements_ + n, elements_ + count_);
            count_ = n;
        }
        (void)memShrink(block(), bytesFor(n));
        setCapacity(n);
        return true;
    }

    [[nodiscard]] bool reserve(std::uint32_t n, bool setCount) override {
        if (n > kMaxElements)
            return false;
        if (n > capacity() && !relocate(n))
            return false;
        if (setCount) {
            if (n > count_)
                std::uninitialized_value_construct(elements_ + count_, elements_ + n);
            else
                std::destroy(elements_ + n, elements_ + count_);
            count_ = n;
        }
        return true;
    }

    void clear() override {
        std::destroy(elements_, elements_ + count_);
        if (elements_)
            memFree(block());
        elements_ = nullptr;
        count_ = 0;
    }

    [[nodiscard]] std::int32_t appendAll(const DynArray<T>& other) override {
        const std::uint32_t first = count_;
        const std::uint32_t n = other.count(); // read before growing: other may be this array
        if (n == 0)
            return std::int32_t(first);
        if (!makeRoom(n))
            return -1;
        for (std::uint32_t i = 0; i < n; ++i) {
            new (elements_ + count_) T();
            ++count_;
            // When other is this array its elements stay below `first`.
            if (!copyElement(elements_[first + i], *other.at(i))) {
                std::destroy(elements_ + first, elements_ + count_);
                count_ = first;
                return -1;
            }
        }
        return std::int32_t(first);
    }

    [[nodiscard]] std::int32_t add(const T& element) override {
        const std::int32_t aliased = indexOf(&element); // growing moves the array's own elements
        if (!makeRoom(1))
            return -1;
        const T& source = aliased < 0 ? element : elements_[aliased];
        new (elements_ + count_) T();
        if (!copyElement(elements_[count_], source)) {
            elements_[count_].~T();
            return -1;
        }
        return std::int32_t(count_++);
    }

    [[nodiscard]] std::int32_t appendDefault() override {
        if (!makeRoom(1))
            return -1;
        new (elements_ + count_) T();
        return std::int32_t(count_++);
    }

    [[nodiscard]] bool insertAll(std::uint32_t index, const DynArray<T>& other) override {
        if (index > count_)
            return false;
        const bool self = &other == this;
        const std::uint32_t n = other.count();
        if (!insertDefaults(index, n))
            return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            // This array's own elements from `index` on now sit n places higher.
            const T& source = self ? elements_[i < index ? i : i + n] : *other.at(i);
            if (!copyElement(elements_[index + i], source)) {
                removeRange(index, n);
                return false;
            }
        }
        return true;
    }

    [[nodiscard]] bool insert(std::uint32_t index, const T& element) override {
        if (index > count_)
            return false;
        const std::int32_t aliased = indexOf(&element);
        if (!insertDefaults(index, 1))
            return false;
        const T& source =
            aliased < 0 ? element : elements_[std::uint32_t(aliased) >= index ? aliased + 1 : aliased];
        if (!copyElement(elements_[index], source)) {
            removeRange(index, 1);
            return false;
        }
        return true;
    }

    [[nodiscard]] bool insertDefault(std::uint32_t index) override { return insertDefaults(index, 1); }

    [[nodiscard]] bool insertDefaults(std::uint32_t index, std::uint32_t n) override {
        if (index > count_)
            return false;
        if (n == 0)
            return true;
        if (!makeRoom(n))
            return false;
        std::uninitialized_value_construct(elements_ + count_, elements_ + count_ + n);
        std::rotate(elements_ + index, elements_ + count_, elements_ + count_ + n);
        count_ += n;
        return true;
    }

    bool remove(const T& element) override {
        const std::int32_t found = find(element);
        return found >= 0 && removeRange(std::uint32_t(found), 1);
    }

    bool removeAll(const T& element) override {
        const std::int32_t first = find(element);
        if (first < 0)
            return false;
        // The compaction below overwrites elements; a key that is one of them is moved aside first.
        const std::int32_t aliased = indexOf(&element);
        T saved;
        if (aliased >= 0)
            saved = std::move(elements_[aliased]);
        const T& key = aliased >= 0 ? saved : element;
        std::uint32_t kept = std::uint32_t(first);
        for (std::uint32_t i = kept + 1; i < count_; ++i) {
            if (std::int32_t(i) == aliased || equal_(elements_[i], key))
                continue;
            elements_[kept++] = std::move(elements_[i]);
        }
        std::destroy(elements_ + kept, elements_ + count_);
        count_ = kept;
        return true;
    }

    bool removeAt(std::uint32_t index) override { return removeRange(index, 1); }

    bool removeRange(std::uint32_t index, std::uint32_t n) override {
        if (std::uint64_t(index) + n > count_)
            return false;
        std::move(elements_ + index + n, elements_ + count_, elements_ + index);
        std::destroy(elements_ + count_ - n, elements_ + count_);
        count_ -= n;
        return true;
    }

    [[nodiscard]] bool contains(const T& element) const override { return find(element) >= 0; }

    [[nodiscard]] std::int32_t indexOf(const T* elementAddress) const override {
        // Compared as integers: the address may belong to another object altogether.
        const auto address = reinterpret_cast<std::uintptr_t>(elementAddress);
        const auto first = reinterpret_cast<std::uintptr_t>(elements_);
        if (!elements_ || address < first || address >= first + std::uintptr_t(count_) * sizeof(T))
            return -1;
        if ((address - first) % sizeof(T) != 0)
            return -1;
        return std::int32_t((address - first) / sizeof(T));
    }

    bool moveTo(const T& element, std::uint32_t index) override {
        if (index >= count_)
            return false;
        const std::int32_t found = find(element);
        if (found < 0)
            return false;
        const std::uint32_t from = std::uint32_t(found);
        if (from < index)
            std::rotate(elements_ + from, elements_ + from + 1, elements_ + index + 1);
        else if (from > index)
            std::rotate(elements_ + index, elements_ + from, elements_ + from + 1);
        return true;
    }

    bool moveToEnd(const T& element) override { return count_ > 0 && moveTo(element, count_ - 1); }

    bool swap(const T& elementA, const T& elementB) override {
        const std::int32_t a = find(elementA);
        const std::int32_t b = find(elementB);
        return a >= 0 && b >= 0 && swapAt(std::uint32_t(a), std::uint32_t(b));
    }

    bool swapAt(std::uint32_t i, std::uint32_t j) override {
        if (i >= count_ || j >= count_)
            return false;
        if (i != j) {
            using std::swap;
            swap(elements_[i], elements_[j]);
        }
        return true;
    }

    [[nodiscard]] const T* at(std::uint32_t index) const override { return elements_ + index; }
    [[nodiscard]] T* at(std::uint32_t index) override { return elements_ + index; }

    [[nodiscard]] bool assign(const DynArray<T>& other) override {
        if (&other == this)
            return true;
        RecordArray copy(other.growthStep());
        if (copy.appendAll(other) < 0)
            return false;
        *this = std::move(copy);
        return true;
    }

  protected:
    // Bytes in front of the first element.
    static constexpr std::uint32_t kHeaderBytes = Storage::kHeaderBytes;
    // Indices must fit an int32 and the block's size a uint32.
    static constexpr std::uint32_t kMaxElements =
        std::uint32_t(std::min<std::uint64_t>(INT32_MAX, (UINT32_MAX - kHeaderBytes) / sizeof(T)));

    static std::uint32_t bytesFor(std::uint32_t elements) {
        return kHeaderBytes + elements * std::uint32_t(sizeof(T));
    }

    std::uint8_t* block() const { return reinterpret_cast<std::uint8_t*>(elements_) - kHeaderBytes; }

    void setCapacity(std::uint32_t capacity) { Storage::setCapacity(block(), capacity); }

    void take(RecordArray& other) {
        elements_ = std::exchange(other.elements_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }

    std::int32_t find(const T& element) const {
        for (std::uint32_t i = 0; i < count_; ++i)
            if (equal_(elements_[i], element))
                return std::int32_t(i);
        return -1;
    }

    // Room for `added` more elements, growing by the growth step when needed.
    bool makeRoom(std::uint32_t added) {
        const std::uint64_t needed = std::uint64_t(count_) + added;
        if (needed <= capacity())
            return true;
        const std::uint32_t grown = this->grownCapacity(needed, kMaxElements);
        return grown != 0 && relocate(grown);
    }

    // Moves the elements into storage for `newCapacity` (more than now) elements.
    bool relocate(std::uint32_t newCapacity) {
        if constexpr (TriviallyRelocatable<T>) {
            void* storage = elements_ ? block() : nullptr;
            if (!memGrow(&storage, bytesFor(newCapacity), kTagArrayStorage))
                return false;
            elements_ = reinterpret_cast<T*>(static_cast<std::uint8_t*>(storage) + kHeaderBytes);
        } else {
            auto* storage = static_cast<std::uint8_t*>(memAlloc(bytesFor(newCapacity), kTagArrayStorage));
            if (!storage)
                return false;
            T* moved = reinterpret_cast<T*>(storage + kHeaderBytes);
            if (elements_) {
                std::uninitialized_move(elements_, elements_ + count_, moved);
                std::destroy(elements_, elements_ + count_);
                memFree(block());
            }
            elements_ = moved;
        }
        setCapacity(newCapacity);
        return true;
    }

    T* elements_ = nullptr; // null while there is no storage
    std::uint32_t count_ = 0;
    [[no_unique_address]] Equality equal_;
};

} // namespace platform
