#pragma once
// The CRC-32 of ZIP and zlib (reflected polynomial 0xEDB88320), computed with zlib's crc32().

#include "vfs/Checksum.h"

#include <cstdint>

namespace vfs {

class Crc32 final : public Checksum {
  public:
    // Holds no pointer into itself: archive entries that embed one may move by copying bytes.
    static constexpr bool kTriviallyRelocatable = true;

    // A new Crc32 holds the value 0; reset() starts a computation.
    Crc32() = default;
    explicit Crc32(std::uint32_t value) : value_(value) {}

    void reset() override { value_ = 0xFFFFFFFF; }
    void update(const void* data, std::uint32_t length) override;
    // The register's complement: the CRC of the bytes since reset().
    std::uint32_t finish() override {
        value_ = ~value_;
        return value_;
    }
    [[nodiscard]] std::uint32_t value() const override { return value_; }
    // Sets the value directly, e.g. a CRC read from an archive header.
    void setValue(std::uint32_t value) { value_ = value; }

  private:
    std::uint32_t value_ = 0;
};

} // namespace vfs
