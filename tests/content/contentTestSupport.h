#pragma once
// Helpers of the content writer's tests: expected bytes laid out by hand, field by field, with
// floats given by their bit patterns so that the expectation does not share the writer's encoding.

#include <cstdint>
#include <string>
#include <vector>

namespace content::testing {

class Bytes {
  public:
    Bytes& u8(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    // A little-endian 32-bit field: an integer, a colour or the bits of a float.
    Bytes& le32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(std::uint8_t(value >> shift));
        return *this;
    }
    // The text's bytes and the zero byte that ends it.
    Bytes& text(const std::string& value) {
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        bytes_.push_back(0);
        return *this;
    }
    Bytes& append(const std::vector<std::uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Bit patterns of the floats the tests use.
inline constexpr std::uint32_t kMinusOne = 0xBF800000;
inline constexpr std::uint32_t kMinusHalf = 0xBF000000;
inline constexpr std::uint32_t kQuarter = 0x3E800000;
inline constexpr std::uint32_t kHalf = 0x3F000000;
inline constexpr std::uint32_t kThreeQuarters = 0x3F400000;
inline constexpr std::uint32_t kOne = 0x3F800000;
inline constexpr std::uint32_t kTwo = 0x40000000;

} // namespace content::testing
