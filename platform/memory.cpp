#include "platform/memory.h"

#include "platform/AllocLock.h"
#include "platform/HeapBackend.h"

#include <cstring>
#include <new>

namespace platform {

// Pulls in the library's static lifetime object (lifetime.cpp) wherever the allocator is linked,
// so that start-up and shutdown happen at static initialisation and exit.
extern const int kLibraryLifetime;
[[gnu::used]] static const int* const kLibraryLifetimeLink = &kLibraryLifetime;

namespace {

// Block layout, offsets from the heap block's start:
//   0  signature "QVmm"          4  u16 user offset       6  u16 tag
//   8  u32 user size             12 u32 user alignment    16 u32 reserved
//   user - 2: u16 back-link (distance from the block start to this word)
//   user: the user data, at the first multiple of kMemAlignment past the header.
// Heap blocks are aligned to kMemAlignment, so the user offset stays valid when a block moves.
struct BlockHeader {
    std::uint8_t signature[4];
    std::uint16_t userOffset;
    std::uint16_t tag;
    std::uint32_t size;
    std::uint32_t alignment;
    std::uint32_t reserved;
};

constexpr std::uint8_t kSignature[4] = {0x51, 0x56, 0x6D, 0x6D};
constexpr std::size_t kHeaderBytes = sizeof(BlockHeader) + 2; // fields and back-link
constexpr std::size_t kUserOffset = (kHeaderBytes + kMemAlignment - 1) / kMemAlignment * kMemAlignment;
static_assert(host::os::PrivateHeap::kBlockAlignment % kMemAlignment == 0);
static_assert(kUserOffset == 32);

enum class State { Uninitialised, Running, ShutDown };

struct Allocator {
    State state = State::Uninitialised;
    AllocLock* lock = nullptr; // null: run unlocked
    HeapBackend heap;
    std::uint32_t allocations = 0;
    std::uint32_t frees = 0;
};

// Constant-initialised, so it exists before any static constructor runs, and never destroyed
// (memShutdown releases its heap), so a call during late static destruction finds it intact.
union AllocatorStorage {
    constexpr AllocatorStorage() : allocator{} {}
    ~AllocatorStorage() {}
    Allocator allocator;
};
constinit AllocatorStorage gStorage;

Allocator& allocator() { return gStorage.allocator; }

void acquire(Allocator& a) {
    if (a.lock)
        a.lock->acquire();
}

void release(Allocator& a) {
    if (a.lock)
        a.lock->release();
}

// Null unless `pointer` is the user data of a block with a valid signature.
BlockHeader* headerOf(const void* pointer) {
    if (!pointer)
        return nullptr;
    const auto* user = static_cast<const std::uint8_t*>(pointer);
    std::uint16_t backLink;
    std::memcpy(&backLink, user - 2, sizeof backLink);
    if (backLink != kUserOffset - 2)
        return nullptr;
    auto* header = reinterpret_cast<BlockHeader*>(const_cast<std::uint8_t*>(user) - backLink - 2);
    if (std::memcmp(header->signature, kSignature, sizeof kSignature) != 0)
        return nullptr;
    return header;
}

void* initialiseBlock(void* block, std::uint32_t size, std::uint16_t tag) {
    auto* header = static_cast<BlockHeader*>(block);
    std::memcpy(header->signature, kSignature, sizeof kSignature);
    header->userOffset = kUserOffset;
    header->tag = tag & 0xFF7F;
    header->size = size;
    header->alignment = kMemAlignment;
    header->reserved = 0;
    auto* user = static_cast<std::uint8_t*>(block) + kUserOffset;
    const std::uint16_t backLink = kUserOffset - 2;
    std::memcpy(user - 2, &backLink, sizeof backLink);
    return user;
}

// Lazily starts an allocator that was never started (an allocation made before the lifetime
// object's constructor); a shut-down allocator stays down.
bool ensureRunning(Allocator& a) {
    if (a.state == State::Uninitialised)
        memStartup();
    return a.state == State::Running;
}

} // namespace

void memStartup() {
    Allocator& a = allocator();
    if (a.state != State::Uninitialised)
        return;
    a.heap.create();
    a.allocations = 0;
    a.frees = 0;
    a.state = State::Running;
    // The lock is itself an allocator block; this first allocation runs unlocked.
    void* place = memAlloc(sizeof(AllocLock), kTagObject);
    if (place)
        a.lock = new (place) AllocLock();
}

void memShutdown() {
    Allocator& a = allocator();
    if (a.state != State::Running)
        return;
    if (AllocLock* lock = a.lock) {
        a.lock = nullptr;
        lock->~AllocLock();
        memFree(lock);
    }
    a.heap.destroy();
    a.state = State::ShutDown;
}

bool memIsRunning() { return allocator().state == State::Running; }

void* memAlloc(std::uint32_t size, std::uint16_t tag) {
    if (size == 0)
        return nullptr;
    Allocator& a = allocator();
    if (!ensureRunning(a))
        return nullptr;
    acquire(a);
    void* block = a.heap.alloc(std::size_t(size) + kUserOffset);
    if (!block) {
        release(a);
        return nullptr;
    }
    void* user = initialiseBlock(block, size, tag);
    if (tag & kTagZeroFill)
        std::memset(user, 0, size);
    ++a.allocations;
    release(a);
    return user;
}

char* memCopyString(const char* text) {
    const std::size_t bytes = std::strlen(text) + 1;
    if (bytes > UINT32_MAX)
        return nullptr;
    auto* copy = static_cast<char*>(memAlloc(std::uint32_t(bytes), kTagString));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

void memFree(void* pointer) {
    if (!pointer)
        return;
    Allocator& a = allocator();
    if (a.state != State::Running)
        return; // a shut-down heap has already released every block
    BlockHeader* header = headerOf(pointer);
    acquire(a);
    if (header && a.heap.free(header))
        ++a.frees;
    release(a);
}

bool memGrow(void** pointer, std::uint32_t newSize, std::uint16_t tag) {
    if (!pointer)
        return false;
    if (!*pointer) {
        *pointer = memAlloc(newSize, tag);
        return *pointer != nullptr;
    }
    BlockHeader* header = headerOf(*pointer);
    if (!header)
        return false;
    if (newSize < header->size)
        return false;
    if (newSize == header->size)
        return true;

    Allocator& a = allocator();
    if (a.state != State::Running)
        return false;
    acquire(a);
    const bool mayMove = (tag & kTagInPlaceOnly) == 0;
    void* block = a.heap.resize(header, std::size_t(newSize) + kUserOffset, mayMove, header->alignment);
    if (!block) {
        release(a);
        return false;
    }
    header = static_cast<BlockHeader*>(block);
    auto* user = static_cast<std::uint8_t*>(block) + header->userOffset;
    const std::uint32_t oldSize = header->size;
    header->size = newSize;
    if (tag & kTagZeroFill)
        std::memset(user + oldSize, 0, newSize - oldSize);
    release(a);
    *pointer = user;
    return true;
}

bool memShrink(void* pointer, std::uint32_t newSize) {
    if (!pointer || newSize == 0)
        return false;
    BlockHeader* header = headerOf(pointer);
    if (!header || newSize > header->size)
        return false;
    if (newSize == header->size)
        return true;
    Allocator& a = allocator();
    if (a.state != State::Running)
        return false;
    acquire(a);
    (void)a.heap.resizeInPlace(header, std::size_t(newSize) + kUserOffset);
    header->size = newSize;
    release(a);
    return true;
}

std::uint32_t memBlockSize(const void* pointer) {
    const BlockHeader* header = headerOf(pointer);
    return header ? header->size : 0;
}

std::uint16_t memBlockTag(const void* pointer) {
    const BlockHeader* header = headerOf(pointer);
    return header ? header->tag : 0;
}

MemStatistics memStatistics() {
    Allocator& a = allocator();
    acquire(a);
    MemStatistics statistics{a.allocations, a.frees, std::uint32_t(a.heap.blockCount())};
    release(a);
    return statistics;
}

void* HeapObject::operator new(std::size_t size) noexcept {
    if (size > UINT32_MAX)
        return nullptr;
    return memAlloc(std::uint32_t(size), kTagObject);
}

} // namespace platform
