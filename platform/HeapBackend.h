#pragma once
// The allocator's heap: a private heap created without serialisation; the allocator's own lock
// serialises every call.

#include "host/os/PrivateHeap.h"

#include <cstddef>
#include <cstdint>

namespace platform {

class HeapBackend {
  public:
    void create();
    // Releases every block still allocated.
    void destroy();
    [[nodiscard]] bool isCreated() const { return created_; }

    [[nodiscard]] void* alloc(std::size_t bytes);
    bool free(void* block);
    [[nodiscard]] void* resizeInPlace(void* block, std::size_t bytes);
    // Null unless a block came back and (mayMove or it is the same block). The alignment is not
    // used: every heap block is aligned to host::os::PrivateHeap::kBlockAlignment.
    [[nodiscard]] void* resize(void* block, std::size_t bytes, bool mayMove, std::uint32_t alignment);

    [[nodiscard]] bool validate() const;
    bool compact();
    using Visitor = host::os::PrivateHeap::Visitor;
    void walk(Visitor visitor, void* user) const;
    // Total and available virtual memory, in bytes.
    void memoryStatus(std::uint64_t& total, std::uint64_t& available) const;

    [[nodiscard]] std::size_t blockCount() const { return heap_.blockCount(); }

  private:
    host::os::PrivateHeap heap_;
    bool created_ = false;
};

} // namespace platform
