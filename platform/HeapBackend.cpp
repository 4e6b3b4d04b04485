/*
 * Wraps a private heap so that each heap call first checks whether create has run: before create
 * or after destroy, allocation and resizing answer null, free, validate and compact answer false,
 * and walk visits nothing. Memory status comes from the operating system whether or not the heap
 * exists.
 */
#include "platform/HeapBackend.h"

namespace platform {

void HeapBackend::create() { created_ = true; }

void HeapBackend::destroy() {
    heap_.destroy();
    created_ = false;
}

void* HeapBackend::alloc(std::size_t bytes) { return created_ ? heap_.alloc(bytes) : nullptr; }

bool HeapBackend::free(void* block) { return created_ && heap_.free(block); }

void* HeapBackend::resizeInPlace(void* block, std::size_t bytes) {
    return created_ ? heap_.resizeInPlace(block, bytes) : nullptr;
}

void* HeapBackend::resize(void* block, std::size_t bytes, bool mayMove, std::uint32_t /*alignment*/) {
    if (!created_)
        return nullptr;
    void* result = mayMove ? heap_.resize(block, bytes) : heap_.resizeInPlace(block, bytes);
    // A resize that was not allowed to move but came back at another address is answered with
    // null, so such a caller never receives a moved block.
    if (!result || (!mayMove && result != block))
        return nullptr;
    return result;
}

bool HeapBackend::validate() const { return created_ && heap_.validate(); }

bool HeapBackend::compact() { return created_ && heap_.compact(); }

void HeapBackend::walk(Visitor visitor, void* user) const {
    if (created_)
        heap_.walk(visitor, user);
}

void HeapBackend::memoryStatus(std::uint64_t& total, std::uint64_t& available) const {
    const host::os::MemoryStatus status = host::os::queryMemoryStatus();
    total = status.totalBytes;
    available = status.availableBytes;
}

} // namespace platform
