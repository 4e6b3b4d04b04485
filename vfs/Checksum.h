#pragma once
// An observer of the uncompressed bytes that pass through a codec: it sees every byte once and
// yields one 32-bit value at the end.

#include "platform/memory.h"

#include <cstdint>

namespace vfs {

class Checksum : public platform::HeapObject {
  public:
    virtual ~Checksum() = default;

    // Starts a new computation.
    virtual void reset() = 0;
    virtual void update(const void* data, std::uint32_t length) = 0;
    // Completes the computation and returns the final value (value() answers it from then on).
    virtual std::uint32_t finish() = 0;
    // The value as it stands: the running state before finish(), the result after it.
    [[nodiscard]] virtual std::uint32_t value() const = 0;
    // Writes value() as 8 lower-case hexadecimal digits and a terminator (cut to bufferSize).
    virtual void format(char* buffer, std::uint32_t bufferSize);

  protected:
    Checksum() = default;
    Checksum(const Checksum&) = default;
    Checksum& operator=(const Checksum&) = default;
};

} // namespace vfs
