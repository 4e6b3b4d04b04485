#include "platform/PtrArray.h"

#include "platform/memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// The block's size must fit a uint32.
constexpr std::uint32_t kMaxElements = UINT32_MAX / sizeof(void*);

std::uint32_t bytesFor(std::uint32_t elements) {
    return elements * std::uint32_t(sizeof(void*));
}

} // namespace

PtrArray::PtrArray(std::uint32_t growthStep) : DynArray<void*>(growthStep) {}

PtrArray::PtrArray(const PtrArray& other) : DynArray<void*>(other.growthStep()) {
    (void)appendAll(other);
}

PtrArray& PtrArray::operator=(const PtrArray& other) {
    if (!assign(other))
        clear();
    return *this;
}

PtrArray::PtrArray(PtrArray&& other) noexcept
    : DynArray<void*>(other.growthStep()), elements_(std::exchange(other.elements_, nullptr)),
      count_(std::exchange(other.count_, 0)) {}

PtrArray& PtrArray::operator=(PtrArray&& other) noexcept {
    if (this != &other) {
        clear();
        setGrowthStep(other.growthStep());
        elements_ = std::exchange(other.elements_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

PtrArray::~PtrArray() {
    clear();
}

std::uint32_t PtrArray::count() const {
    return count_;
}

std::uint32_t PtrArray::capacity() const {
    return memBlockSize(elements_) / std::uint32_t(sizeof(void*));
}

bool PtrArray::shrink(std::uint32_t n) {
    const std::uint32_t current = capacity();
    if (n == current)
        return true;
    if (n == 0) {
        clear();
        return true;
    }
    if (n > current) {
        if (n > kMaxElements)
            return false;
        void* block = elements_;
        if (!memGrow(&block, bytesFor(n), kTagArrayStorage | kTagInPlaceOnly))
            return false;
        elements_ = static_cast<void**>(block);
        return true;
    }
    (void)memShrink(elements_, bytesFor(n));
    count_ = std::min(count_, n);
    return true;
}

bool PtrArray::reserve(std::uint32_t n, bool setCount) {
    if (n > kMaxElements)
        return false;
    if (n > capacity() && !growTo(n))
        return false;
    if (setCount) {
        if (n > count_)
            std::fill(elements_ + count_, elements_ + n, nullptr);
        count_ = n;
    }
    return true;
}

void PtrArray::clear() {
    memFree(elements_);
    elements_ = nullptr;
    count_ = 0;
}

std::int32_t PtrArray::appendAll(const DynArray<void*>& other) {
    const std::uint32_t first = count_;
    const std::uint32_t n = other.count(); // read before growing: other may be this array
    if (n == 0)
        return std::int32_t(first);
    if (!makeRoom(n))
        return -1;
    for (std::uint32_t i = 0; i < n; ++i)
        elements_[first + i] = *other.at(i);
    count_ += n;
    return std::int32_t(first);
}

std::int32_t PtrArray::add(void* const& element) {
    void* const value = element; // `element` may live in the storage that grows
    if (!makeRoom(1))
        return -1;
    elements_[count_] = value;
    return std::int32_t(count_++);
}

std::int32_t PtrArray::appendDefault() {
    return add(nullptr);
}

bool PtrArray::insertAll(std::uint32_t index, const DynArray<void*>& other) {
    if (index > count_)
        return false;
    const bool self = &other == this;
    const std::uint32_t n = other.count();
    if (!insertDefaults(index, n))
        return false;
    for (std::uint32_t i = 0; i < n; ++i) // this array's own pointers from `index` on moved up by n
        elements_[index + i] = self ? elements_[i < index ? i : i + n] : *other.at(i);
    return true;
}

bool PtrArray::insert(std::uint32_t index, void* const& element) {
    void* const value = element;
    if (!insertDefaults(index, 1))
        return false;
    elements_[index] = value;
    return true;
}

bool PtrArray::insertDefault(std::uint32_t index) {
    return insertDefaults(index, 1);
}

bool PtrArray::insertDefaults(std::uint32_t index, std::uint32_t n) {
    if (index > count_)
        return false;
    if (n == 0)
        return true;
    if (!makeRoom(n))
        return false;
    std::memmove(elements_ + index + n, elements_ + index, (count_ - index) * sizeof(void*));
    std::fill(elements_ + index, elements_ + index + n, nullptr);
    count_ += n;
    return true;
}

bool PtrArray::remove(void* const& element) {
    const std::int32_t found = find(element);
    return found >= 0 && removeRange(std::uint32_t(found), 1);
}

bool PtrArray::removeAll(void* const& element) {
    void* const key = element; // the compaction may overwrite `element` itself
    const std::int32_t first = find(key);
    if (first < 0)
        return false;
    std::uint32_t kept = std::uint32_t(first);
    for (std::uint32_t i = kept + 1; i < count_; ++i)
        if (elements_[i] != key)
            elements_[kept++] = elements_[i];
    count_ = kept;
    return true;
}

bool PtrArray::removeAt(std::uint32_t index) {
    return removeRange(index, 1);
}

bool PtrArray::removeRange(std::uint32_t index, std::uint32_t n) {
    if (std::uint64_t(index) + n > count_)
        return false;
    if (n == 0)
        return true;
    std::memmove(elements_ + index, elements_ + index + n, (count_ - index - n) * sizeof(void*));
    count_ -= n;
    return true;
}

bool PtrArray::contains(void* const& element) const {
    return find(element) >= 0;
}

std::int32_t PtrArray::indexOf(void* const* elementAddress) const {
    // Compared as integers: the address may belong to another object altogether.
    const auto address = reinterpret_cast<std::uintptr_t>(elementAddress);
    const auto first = reinterpret_cast<std::uintptr_t>(elements_);
    if (!elements_ || address < first || address >= first + std::uintptr_t(count_) * sizeof(void*))
        return -1;
    if ((address - first) % sizeof(void*) != 0)
        return -1;
    return std::int32_t((address - first) / sizeof(void*));
}

bool PtrArray::moveTo(void* const& element, std::uint32_t index) {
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

bool PtrArray::moveToEnd(void* const& element) {
    return count_ > 0 && moveTo(element, count_ - 1);
}

bool PtrArray::swap(void* const& elementA, void* const& elementB) {
    const std::int32_t a = find(elementA);
    const std::int32_t b = find(elementB);
    return a >= 0 && b >= 0 && swapAt(std::uint32_t(a), std::uint32_t(b));
}

bool PtrArray::swapAt(std::uint32_t i, std::uint32_t j) {
    if (i >= count_ || j >= count_)
        return false;
    std::swap(elements_[i], elements_[j]);
    return true;
}

bool PtrArray::assign(const DynArray<void*>& other) {
    if (&other == this)
        return true;
    // Copy into new storage first, so that a failure leaves this array as it was.
    PtrArray copy(other.growthStep());
    if (copy.appendAll(other) < 0)
        return false;
    *this = std::move(copy);
    return true;
}

std::int32_t PtrArray::find(void* element) const {
    for (std::uint32_t i = 0; i < count_; ++i)
        if (elements_[i] == element)
            return std::int32_t(i);
    return -1;
}

bool PtrArray::makeRoom(std::uint32_t added) {
    const std::uint64_t needed = std::uint64_t(count_) + added;
    if (needed <= capacity())
        return true;
    const std::uint32_t grown = grownCapacity(needed, kMaxElements);
    return grown != 0 && growTo(grown);
}

bool PtrArray::growTo(std::uint32_t newCapacity) {
    void* block = elements_;
    if (!memGrow(&block, bytesFor(newCapacity), kTagArrayStorage))
        return false;
    elements_ = static_cast<void**>(block);
    return true;
}

} // namespace platform
