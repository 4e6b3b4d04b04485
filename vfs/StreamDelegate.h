#pragma once
// A bound call to the read or write operation of a stream or a filter: the link between the
// stages of a filter chain.

#include <cstdint>
#include <cstring>

namespace vfs {

class StreamDelegate {
  public:
    // Function called by invoke with the delegate itself and the caller's buffer and count.
    using Function = std::uint32_t (*)(const StreamDelegate& self, void* buffer, std::uint32_t count);

    // Function and target become null, storage zeroed.
    void clear() {
        function_ = nullptr;
        target_ = nullptr;
        std::memset(storage_, 0, sizeof storage_);
    }
    [[nodiscard]] bool isEmpty() const { return function_ == nullptr; }
    // Calls the bound operation; an empty delegate moves nothing.
    std::uint32_t invoke(void* buffer, std::uint32_t count) const {
        return function_ ? function_(*this, buffer, count) : 0;
    }
    void assign(const StreamDelegate& other) {
        function_ = other.function_;
        target_ = other.target_;
        std::memcpy(storage_, other.storage_, sizeof storage_);
    }
    // The bound member operation first (its 16 storage bytes), then the target.
    [[nodiscard]] bool equals(const StreamDelegate& other) const {
        return std::memcmp(storage_, other.storage_, sizeof storage_) == 0 && target_ == other.target_;
    }

    // Binds `member` of `target`, a read-like (void*, count) or write-like (const void*, count)
    // operation returning the bytes moved.
    template <typename Target, typename Buffer>
    void bind(Target* target, std::uint32_t (Target::*member)(Buffer, std::uint32_t)) {
        using Member = std::uint32_t (Target::*)(Buffer, std::uint32_t);
        static_assert(sizeof(Member) <= sizeof(storage_));
        clear();
        std::memcpy(storage_, &member, sizeof member);
        target_ = target;
        function_ = &call<Target, Buffer>;
    }

    [[nodiscard]] void* target() const { return target_; }

  private:
    template <typename Target, typename Buffer>
    static std::uint32_t call(const StreamDelegate& self, void* buffer, std::uint32_t count) {
        std::uint32_t (Target::*member)(Buffer, std::uint32_t);
        std::memcpy(&member, self.storage_, sizeof member);
        return (static_cast<Target*>(self.target_)->*member)(static_cast<Buffer>(buffer), count);
    }

    Function function_ = nullptr;
    void* target_ = nullptr;
    alignas(8) unsigned char storage_[16] = {};
};

} // namespace vfs
