#pragma once
// The one allocator of the system. Every block carries a header with its size and tag, so a
// block's size can be read back from its address alone; blocks are aligned for any object.

#include <cstddef>
#include <cstdint>

namespace platform {

// Allocation tags. Bits 0 and 3 steer the allocator; the others are stored, not interpreted.
enum MemTag : std::uint16_t {
    kTagRaw = 0x00,          // I/O buffers and library-internal buffers
    kTagZeroFill = 0x01,     // zero the new bytes
    kTagInPlaceOnly = 0x08,  // memGrow: never move the block
    kTagObject = 0x10,       // single objects
    kTagString = 0x30,       // character strings and arrays
    kTagArrayStorage = 0x70, // storage of the library's growable arrays
};

// Alignment of every user pointer, in bytes: enough for any object.
inline constexpr std::size_t kMemAlignment = 16;

// A new block of `size` bytes, or null (also for size 0).
[[nodiscard]] void* memAlloc(std::uint32_t size, std::uint16_t tag);
// Frees a block of memAlloc; null is ignored.
void memFree(void* pointer);
// A copy of the zero-terminated `text` in a string block (tag 0x30), or null.
[[nodiscard]] char* memCopyString(const char* text);
// Enlarges the block `*pointer` to `newSize` bytes, moving it unless the tag has kTagInPlaceOnly;
// a null block is allocated. Fails for a null `pointer`, a smaller size, or no memory (the old
// block is then intact). Bits 0 and 3 of `tag` are read; the block keeps its stored tag.
[[nodiscard]] bool memGrow(void** pointer, std::uint32_t newSize, std::uint16_t tag);
// Shrinks a block in place; fails for null, size 0 or a larger size.
bool memShrink(void* pointer, std::uint32_t newSize);

template <typename T> [[nodiscard]] bool memGrow(T*& pointer, std::uint32_t newSize, std::uint16_t tag) {
    void* block = pointer;
    if (!memGrow(&block, newSize, tag))
        return false;
    pointer = static_cast<T*>(block);
    return true;
}

// The recorded size of a block in bytes, or 0 when `pointer` is null or not an allocator block.
[[nodiscard]] std::uint32_t memBlockSize(const void* pointer);
// The stored tag of a block (bit 0x80 cleared), or 0.
[[nodiscard]] std::uint16_t memBlockTag(const void* pointer);

struct MemStatistics {
    std::uint32_t allocations = 0; // successful memAlloc calls (and null-block memGrow calls)
    std::uint32_t frees = 0;       // memFree calls that released a block
    std::uint32_t liveBlocks = 0;  // blocks the heap holds now
};
[[nodiscard]] MemStatistics memStatistics();

// Start-up and shutdown, called by the library's static lifetime object. Start-up runs once
// (a second call does nothing); after shutdown every block is released and memAlloc gives null.
void memStartup();
void memShutdown();
[[nodiscard]] bool memIsRunning();

// Base for the system's objects: `new` takes their storage from the allocator (tag 0x10) and
// yields null instead of throwing when memory runs out.
struct HeapObject {
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer) noexcept { memFree(pointer); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
};

} // namespace platform
