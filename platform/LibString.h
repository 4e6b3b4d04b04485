#pragma once
// The library's string: short texts inside the object, longer ones in an allocator block.

#include <cstdint>

namespace platform {

// A zero-terminated UTF-8 text kept by value; copies are deep, never shared. Texts of up to 12
// bytes (13 with the terminator) live in place; longer ones in an allocator block (tag 0x30) of
// exactly the bytes asked for. The complete flag is the owner's to set: it marks a value that
// was read in full (an archive entry's name, for one).
// Holds no pointer into itself, so arrays may move it bitwise.
class LibString {
  public:
    static constexpr bool kTriviallyRelocatable = true;
    // Room in place, in bytes, terminator included.
    static constexpr std::uint32_t kInPlaceBytes = 13;

    // Empty, in place, not complete.
    LibString() = default;
    // A copy of `text` (null: empty), complete; empty and not complete when memory runs out.
    explicit LibString(const char* text);
    // Deep copies; when memory runs out the result is empty and not complete (assign() reports it).
    LibString(const LibString& other);
    LibString& operator=(const LibString& other);
    LibString(LibString&& other) noexcept;
    LibString& operator=(LibString&& other) noexcept;
    ~LibString();

    // Copies `text` (null: empty) and sets the complete flag. The source may lie inside this
    // string. False when memory runs out; the string is then unchanged.
    [[nodiscard]] bool assign(const char* text);
    // As above with the first `length` bytes of `text`, which need no terminator.
    [[nodiscard]] bool assign(const char* text, std::uint32_t length);
    // Copies text and complete flag; false when memory runs out, the string then unchanged.
    [[nodiscard]] bool assign(const LibString& other);
    // Sizes the room to `bytes` bytes, terminator included: in place for 13 or fewer (freeing a
    // block), otherwise a block of exactly `bytes`. The room's contents are kept as far as they
    // fit; a text that no longer fits is cut and terminated. False when memory runs out; the
    // string is then unchanged.
    [[nodiscard]] bool reserve(std::uint32_t bytes);
    // Empty, in place, not complete; frees the block.
    void clear();

    [[nodiscard]] const char* c_str() const;
    // The room, capacity() bytes, for filling in; the writer keeps the text zero-terminated.
    [[nodiscard]] char* data();
    // Bytes in the room, terminator included.
    [[nodiscard]] std::uint32_t capacity() const;
    // Bytes before the terminator.
    [[nodiscard]] std::uint32_t length() const;
    [[nodiscard]] bool isEmpty() const { return c_str()[0] == 0; }
    [[nodiscard]] bool isInPlace() const { return (flags_ & kInBlock) == 0; }
    [[nodiscard]] bool isComplete() const { return (flags_ & kComplete) != 0; }
    void setComplete(bool complete);

    // Equal when the lengths are equal and all bytes match.
    [[nodiscard]] bool operator==(const LibString& other) const;
    // Null compares equal to an empty string.
    [[nodiscard]] bool operator==(const char* text) const;

  private:
    enum : std::uint8_t { kInBlock = 0x01, kComplete = 0x02 };
    // Offset of the block's address within bytes_ (offset 8 of the object).
    static constexpr std::uint32_t kBlockSlot = 7;

    [[nodiscard]] char* block() const;
    void setBlock(char* block);
    // Takes other's contents and leaves it empty.
    void take(LibString& other);

    std::uint8_t flags_ = 0;
    // In place: the text (13 bytes). In a block: the block's address at kBlockSlot.
    char bytes_[15] = {};
};

static_assert(sizeof(LibString) == 16);

} // namespace platform
