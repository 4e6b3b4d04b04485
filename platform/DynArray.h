#pragma once
// The library's growable arrays share this interface: one abstract class per element type, one
// implementation per element family (RecordArray for values, PtrArray for pointers).

#include <bit>
#include <cstdint>

namespace platform {

// A growable array of elements kept by value. Elements are equal as the implementation defines.
// Storage grows to (count + added) rounded up to the growth step and shrinks only through
// shrink() and clear(). Element addresses from at() become invalid after any operation that
// changes the storage. Failed allocations leave the array as it was and answer -1 or false.
template <typename T> class DynArray {
  public:
    using Element = T;

    virtual ~DynArray() = default;

    [[nodiscard]] virtual std::uint32_t count() const = 0;
    // Elements the storage holds.
    [[nodiscard]] virtual std::uint32_t capacity() const = 0;
    // n = capacity: true; n = 0: clear(); n below the capacity: destroys the elements from n on and
    // shrinks the storage to n elements; a larger n: false (PtrArray grows its block in place).
    virtual bool shrink(std::uint32_t n) = 0;
    // Grows the storage to n elements when it holds fewer; with setCount the array then holds
    // exactly n elements (new ones default, those from n on destroyed).
    [[nodiscard]] virtual bool reserve(std::uint32_t n, bool setCount) = 0;
    // Destroys all elements and frees the storage.
    virtual void clear() = 0;
    // Copies all of other's elements to the end; the index of the first copy (the old count), or -1.
    [[nodiscard]] virtual std::int32_t appendAll(const DynArray& other) = 0;
    // Appends a copy; its index, or -1.
    [[nodiscard]] virtual std::int32_t add(const T& element) = 0;
    // Appends a default element; its index, or -1.
    [[nodiscard]] virtual std::int32_t appendDefault() = 0;
    // Copies all of other's elements to `index` (at most count), shifting the later ones up.
    [[nodiscard]] virtual bool insertAll(std::uint32_t index, const DynArray& other) = 0;
    [[nodiscard]] virtual bool insert(std::uint32_t index, const T& element) = 0;
    [[nodiscard]] virtual bool insertDefault(std::uint32_t index) = 0;
    // Inserts n default elements at `index` (at most count).
    [[nodiscard]] virtual bool insertDefaults(std::uint32_t index, std::uint32_t n) = 0;
    // Removes the first equal element.
    virtual bool remove(const T& element) = 0;
    // Removes every equal element; true if any was removed.
    virtual bool removeAll(const T& element) = 0;
    virtual bool removeAt(std::uint32_t index) = 0;
    // Removes n elements from `index`; false, changing nothing, when they are not all there.
    virtual bool removeRange(std::uint32_t index, std::uint32_t n) = 0;
    [[nodiscard]] virtual bool contains(const T& element) const = 0;
    // The index of the element at `elementAddress`, or -1 when that is not one of this array's.
    [[nodiscard]] virtual std::int32_t indexOf(const T* elementAddress) const = 0;
    // Moves the first equal element to `index`, shifting those between; false if it is absent or
    // index >= count.
    virtual bool moveTo(const T& element, std::uint32_t index) = 0;
    virtual bool moveToEnd(const T& element) = 0;
    // Swaps the places of the first elements equal to a and to b; false if either is absent.
    virtual bool swap(const T& elementA, const T& elementB) = 0;
    // False when either index is out of range.
    virtual bool swapAt(std::uint32_t i, std::uint32_t j) = 0;
    // The element's address; no bounds check.
    [[nodiscard]] virtual const T* at(std::uint32_t index) const = 0;
    [[nodiscard]] virtual T* at(std::uint32_t index) = 0;
    // Becomes a copy of other, growth step included; on failure the array is unchanged.
    [[nodiscard]] virtual bool assign(const DynArray& other) = 0;

    // Elements the storage grows by: a power of two.
    [[nodiscard]] std::uint32_t growthStep() const { return growthStep_; }

  protected:
    // A step that is not a power of two is rounded up to one (0 counts as 1), since capacities are
    // rounded with a mask.
    explicit DynArray(std::uint32_t growthStep) : growthStep_(normalisedStep(growthStep)) {}
    DynArray(const DynArray&) = default;
    DynArray& operator=(const DynArray&) = default;

    void setGrowthStep(std::uint32_t growthStep) { growthStep_ = normalisedStep(growthStep); }

    // The capacity for `needed` elements: rounded up to the growth step, limited to `maxElements`;
    // 0 when `needed` is more than `maxElements`.
    [[nodiscard]] std::uint32_t grownCapacity(std::uint64_t needed, std::uint32_t maxElements) const {
        if (needed > maxElements)
            return 0;
        const std::uint64_t step = growthStep_;
        const std::uint64_t rounded = (needed + step - 1) & ~(step - 1);
        return rounded > maxElements ? maxElements : std::uint32_t(rounded);
    }

  private:
    static std::uint32_t normalisedStep(std::uint32_t step) {
        if (step <= 1)
            return 1;
        if (step > (1u << 31))
            return 1u << 31;
        return std::bit_ceil(step);
    }

    std::uint32_t growthStep_;
};

} // namespace platform
