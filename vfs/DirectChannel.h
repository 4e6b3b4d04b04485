#pragma once
// A channel without buffering: every read and write goes straight down the stream's chains.

#include "vfs/StreamChannel.h"

namespace vfs {

class DirectChannel final : public StreamChannel {
  public:
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    void sync(bool, bool) override {}
    [[nodiscard]] bool eof() override;
    [[nodiscard]] std::uint64_t tell() override;

  protected:
    std::uint32_t readMore(void* buffer, std::uint32_t count) override;
};

} // namespace vfs
