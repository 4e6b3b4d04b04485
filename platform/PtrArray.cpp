/*
 * Shrinks through the record array, or grows the pointer block in place when n exceeds the
 * capacity.
 */
#include "platform/PtrArray.h"

namespace platform {

bool PtrArray::shrink(std::uint32_t n) {
    if (n <= capacity())
        return Base::shrink(n);
    if (n > kMaxElements)
        return false;
    void* block = elements_;
    if (!memGrow(&block, bytesFor(n), kTagArrayStorage | kTagInPlaceOnly))
        return false;
    // No capacity is written: the block's recorded size, divided by the size of a pointer, now
    // gives n.
    elements_ = static_cast<void**>(block);
    return true;
}

} // namespace platform
