/*
 * Serves reads, writes, seeks and views over one fixed block, tracked by begin, current and end
 * pointers that adopt() sets and close() clears. A block the stream allocates, or one handed over
 * with kMemOwn, gets a shared BlockOwner whose count rises with each clone and falls at each
 * close; the last close frees the block. Reads and writes both go through transfer(), which copies
 * at the current position, cuts the count at the end and reports what moved.
 */
#include "vfs/MemoryStream.h"

#include <atomic>
#include <cstring>
#include <new>

namespace vfs {

// An owned block with the number of streams over it; the last to close frees it.
struct MemoryStream::BlockOwner : platform::HeapObject {
    explicit BlockOwner(void* block) : block(block) {}
    void* block;
    // Starts at 1 for the stream that creates the owner.
    std::atomic<std::uint32_t> users{1};

    // Relaxed order is enough here: the caller already holds a user, so the block cannot be freed
    // meanwhile.
    void addUser() { users.fetch_add(1, std::memory_order_relaxed); }
    void dropUser() {
        // fetch_sub returns the count before the drop, so 1 means this was the last user; acq_rel
        // orders the other users' accesses before the free.
        if (users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            platform::memFree(block);
            delete this;
        }
    }
};

// Starts closed but with the same state flags that close() restores.
MemoryStream::MemoryStream() : Stream(kModeDirectChannel) { stateFlags_ = kStateSeekable | kStateMappable; }

MemoryStream::~MemoryStream() { prepareReopen(); }

// Puts the position at the block's start; returns false only for a null block, since isOpen()
// tests begin_. The owner passed in brings one user with it: a new owner starts at 1, and clone()
// adds one before calling.
bool MemoryStream::adopt(std::uint8_t* block, std::size_t size, bool writable, BlockOwner* owner) {
    begin_ = current_ = block;
    end_ = block + size;
    endReached_ = false;
    writable_ = writable;
    owner_ = owner;
    return isOpen();
}

bool MemoryStream::openPointer(const void* address, std::size_t size) {
    prepareReopen();
    if (!address)
        return false;
    // The const is cast away only to store the pointer; writable_ stays false, so rawWrite()
    // refuses every write.
    return adopt(static_cast<std::uint8_t*>(const_cast<void*>(address)), size, false, nullptr);
}

bool MemoryStream::open(void* address, std::size_t size, char mode, std::uint32_t flags) {
    prepareReopen();
    bool writable = false;
    bool allocate = false;
    switch (mode) {
    case 'r':
        if (!address)
            return false;
        break;
    case 'c':
        if (address || size == 0)
            return false;
        writable = allocate = true;
        break;
    case 'w':
        writable = true;
        // With no address, 'w' allocates only when kMemAllocate is set; without it the open fails.
        if (!address && (flags & kMemAllocate)) {
            if (size == 0)
                return false;
            allocate = true;
        } else if (!address) {
            return false;
        }
        break;
    default:
        return false;
    }
    if (allocate) {
        // memAlloc takes a 32-bit size, so a larger block is refused rather than cut short.
        if (size > UINT32_MAX)
            return false;
        address = platform::memAlloc(std::uint32_t(size), platform::kTagRaw);
        if (!address)
            return false;
    }
    BlockOwner* owner = nullptr;
    // kMemOwn on a caller's block makes the last close free it, as with an allocated one.
    if (allocate || (flags & kMemOwn)) {
        owner = new BlockOwner(address);
        if (!owner) {
            if (allocate)
                platform::memFree(address);
            return false;
        }
    }
    return adopt(static_cast<std::uint8_t*>(address), size, writable, owner);
}

Stream* MemoryStream::clone(std::uint32_t modeFlags) {
    if (!isOpen())
        return nullptr;
    auto* copy = new MemoryStream();
    if (!copy)
        return nullptr;
    // Adding the user before adopt() keeps the count equal to the number of streams holding the
    // owner.
    if (owner_)
        owner_->addUser();
    copy->adopt(begin_, std::size_t(end_ - begin_), writable_, owner_);
    copy->modeFlags_ = (modeFlags | kModeDirectChannel) & 63; // always a direct channel
    return copy;
}

void MemoryStream::close() {
    // Only this stream's user is dropped; a clone keeps its own pointers and the block stays while
    // it is open.
    if (owner_)
        owner_->dropUser();
    begin_ = current_ = end_ = nullptr;
    endReached_ = false;
    writable_ = false;
    owner_ = nullptr;
    modeFlags_ = 0;
    stateFlags_ = kStateSeekable | kStateMappable;
}

std::uint32_t MemoryStream::transfer(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count) {
    // Example: 10 bytes left and count 16 sets endReached_ and copies 10; a count of exactly 10
    // copies all without setting it.
    if (count > std::size_t(end_ - current_)) {
        endReached_ = true;
        count = std::uint32_t(end_ - current_);
    }
    if (count > 0)
        std::memcpy(to ? to : current_, from ? from : current_, count);
    current_ += count;
    reportTransfer(count);
    return count;
}

std::uint32_t MemoryStream::rawRead(void* buffer, std::uint32_t count) {
    if (!begin_ || count == 0)
        return 0;
    // A null `from` makes the block the source.
    return transfer(static_cast<std::uint8_t*>(buffer), nullptr, count);
}

std::uint32_t MemoryStream::rawWrite(const void* buffer, std::uint32_t count) {
    if (!begin_ || !writable_ || count == 0)
        return 0;
    // A null `to` makes the block the destination.
    return transfer(nullptr, static_cast<const std::uint8_t*>(buffer), count);
}

bool MemoryStream::seek(std::int64_t offset, char whence) {
    if (!begin_)
        return false;
    // Offsets are signed 64-bit: the target is checked in offsets from the block's start, so no
    // pointer outside the block is ever formed.
    std::int64_t base;
    switch (whence) {
    case 's':
        base = 0;
        break;
    case 'c':
        base = current_ - begin_;
        break;
    case 'e':
        base = end_ - begin_;
        break;
    default:
        return false;
    }
    const std::int64_t length = end_ - begin_;
    // Example: a 100-byte block at position 30 with whence 'c' accepts offsets from -30 to 70,
    // landing between 0 and 100.
    if (offset < -base || offset > length - base)
        return false;
    const std::int64_t target = base + offset;
    current_ = begin_ + target;
    // Landing exactly on the end sets endReached_; any other target clears it.
    endReached_ = target == length;
    return true;
}

const void* MemoryStream::mapView(std::uint64_t offset, std::uint64_t /*length*/) {
    // An offset equal to the size is allowed and returns the end pointer; the length is not
    // checked.
    if (!begin_ || offset > std::uint64_t(end_ - begin_))
        return nullptr;
    return begin_ + offset;
}

} // namespace vfs
