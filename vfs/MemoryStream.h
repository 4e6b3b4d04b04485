#pragma once
// A stream over one contiguous block of memory: a caller's block, read-only or writable in place,
// or a block the stream allocates itself. The block never grows.

#include "vfs/Stream.h"

#include <cstddef>
#include <cstdint>

namespace vfs {

// Flags of MemoryStream::open.
enum MemoryOpenFlags : std::uint32_t {
    kMemAllocate = 0x08, // allocate a block when no address is given
    kMemOwn = 0x10,      // the stream owns the block and frees it on close
};

class MemoryStream final : public Stream {
  public:
    MemoryStream();
    ~MemoryStream() override;

    // Read-only view of a caller's block; false for a null address.
    bool openPointer(const void* address, std::size_t size);
    // mode 'r': read-only over the caller's block; 'c': a new owned writable block of `size`
    // bytes (no address, size > 0); 'w': writable, a new owned block with kMemAllocate and no
    // address, else the caller's block in place.
    bool open(void* address, std::size_t size, char mode, std::uint32_t flags);

    [[nodiscard]] std::uint32_t kind() const override { return kKindMemory; }
    // A stream over the same block, at its start; an owned block lives until its last user closes.
    [[nodiscard]] Stream* clone(std::uint32_t modeFlags) override;
    [[nodiscard]] bool isOpen() const override { return begin_ != nullptr; }
    [[nodiscard]] bool eof() const override { return endReached_; }
    void close() override;
    [[nodiscard]] std::uint64_t size() override { return std::uint64_t(end_ - begin_); }
    std::uint32_t rawRead(void* buffer, std::uint32_t count) override;
    std::uint32_t rawWrite(const void* buffer, std::uint32_t count) override;
    bool seek(std::int64_t offset, char whence) override;
    [[nodiscard]] std::uint64_t tell() const override { return std::uint64_t(current_ - begin_); }
    // The block cannot be cut: true only when nothing follows the position already.
    bool truncate() override { return begin_ != nullptr && current_ == end_; }
    [[nodiscard]] const void* mapView(std::uint64_t offset, std::uint64_t length) override;

    [[nodiscard]] const std::uint8_t* data() const { return begin_; }
    [[nodiscard]] bool isWritable() const { return writable_; }
    [[nodiscard]] bool ownsBlock() const { return owner_ != nullptr; }

  private:
    struct BlockOwner;
    bool adopt(std::uint8_t* block, std::size_t size, bool writable, BlockOwner* owner);
    // Copies up to `count` bytes between the block at the current position and the caller's
    // bytes (a null `to` or `from` stands for the block), cut at the end.
    std::uint32_t transfer(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count);

    std::uint8_t* begin_ = nullptr;
    std::uint8_t* current_ = nullptr;
    std::uint8_t* end_ = nullptr;
    bool endReached_ = false;
    bool writable_ = false;
    // Shared by the streams over an owned block: the owner and its clones.
    BlockOwner* owner_ = nullptr;
};

} // namespace vfs
