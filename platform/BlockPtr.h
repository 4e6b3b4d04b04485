#pragma once
// The owner of one allocator block: the block is freed with memFree when the owner goes, is reset
// or is assigned another owner's block. Move-only, like the block itself.

#include "platform/memory.h"

#include <cstddef>
#include <type_traits>

namespace platform {

// Owns a block of memAlloc (or of a call that returns one, such as memCopyString) seen as T*.
// Null owns nothing. The block keeps its tag and recorded size: the owner only frees it.
template <typename T = void> class BlockPtr {
  public:
    BlockPtr() = default;
    // Takes the block; null is allowed.
    explicit BlockPtr(T* block) noexcept : block_(block) {}
    BlockPtr(BlockPtr&& other) noexcept : block_(other.release()) {}
    BlockPtr& operator=(BlockPtr&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    BlockPtr(const BlockPtr&) = delete;
    BlockPtr& operator=(const BlockPtr&) = delete;
    ~BlockPtr() { memFree(block_); }

    [[nodiscard]] T* get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

    // Element `index` of a block holding an array of T; no bounds check.
    template <typename U = T>
    requires(!std::is_void_v<U>) [[nodiscard]] U& operator[](std::size_t index) const {
        return block_[index];
    }

    // Frees the block held and takes `block` instead. Taking the block already held keeps it.
    void reset(T* block = nullptr) {
        T* old = block_;
        block_ = block;
        if (old != block)
            memFree(old);
    }
    // Gives the block up without freeing it: the caller frees it.
    [[nodiscard]] T* release() {
        T* block = block_;
        block_ = nullptr;
        return block;
    }

  private:
    T* block_ = nullptr;
};

} // namespace platform
