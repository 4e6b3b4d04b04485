#pragma once
// host/os: PrivateHeap
//
// PLATFORM:     stands in for a private Win32 heap (HeapCreate, HeapAlloc, HeapReAlloc, HeapFree,
//               HeapValidate, HeapCompact, HeapWalk, HeapDestroy) and GlobalMemoryStatusEx.
// BUILT ON:     the C allocator (malloc, realloc); Linux (PrivateHeapLinux.cpp): the C library's
//               malloc_usable_size and malloc_trim, and sysinfo; Windows (PrivateHeapWindows.cpp):
//               _msize, _heapmin and GlobalMemoryStatusEx.
// LIMITATIONS:  like a heap made with HEAP_NO_SERIALIZE it does no locking of its own: its owner
//               serialises every call. Blocks are kept in an intrusive list so that destroying the
//               heap releases every block still allocated, as HeapDestroy does. Resizing in place
//               never moves a block: it succeeds only where the C allocator's block already has
//               room. The walk reports blocks in use only; the C allocator keeps its free lists.

#include <cstddef>
#include <cstdint>

namespace host::os {

class PrivateHeap {
  public:
    // Every block's address is a multiple of this.
    static constexpr std::size_t kBlockAlignment = 16;

    PrivateHeap() = default;
    ~PrivateHeap() { destroy(); }
    PrivateHeap(const PrivateHeap&) = delete;
    PrivateHeap& operator=(const PrivateHeap&) = delete;

    // Releases every block still allocated. The heap stays usable afterwards.
    void destroy();

    // A new block of at least `bytes` bytes, or null.
    [[nodiscard]] void* alloc(std::size_t bytes);
    // False when `block` is null.
    bool free(void* block);
    // Resizes without moving: the same block, or null when it has no room to grow where it is.
    [[nodiscard]] void* resizeInPlace(void* block, std::size_t bytes);
    // Resizes, moving the contents when needed; null on failure (the old block is intact).
    [[nodiscard]] void* resize(void* block, std::size_t bytes);

    // Checks the block list's links and recorded sizes.
    [[nodiscard]] bool validate() const;
    // Returns unused memory of the C allocator to the system.
    bool compact();

    // Calls `visitor` for each block in use until it returns false.
    using Visitor = bool (*)(void* data, std::size_t bytes, bool inUse, void* user);
    void walk(Visitor visitor, void* user) const;

    [[nodiscard]] std::size_t blockCount() const { return blockCount_; }

  private:
    struct Node;
    // Bytes the C allocator really holds for `allocation`, at least what was asked for.
    static std::size_t usableBytes(void* allocation);
    // Hands the C allocator's unused memory back to the system.
    static void trimAllocator();
    static Node* nodeOf(void* block);
    static void* dataOf(Node* node);
    void link(Node* node);
    void unlink(Node* node);

    Node* first_ = nullptr;
    std::size_t blockCount_ = 0;
};

// Total and available virtual memory of the machine (RAM plus swap), in bytes.
struct MemoryStatus {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
};
MemoryStatus queryMemoryStatus();

} // namespace host::os
