#pragma once
// A stage of a stream's reader or writer chain: it reads its input from the next stage through
// its read delegate, or writes its output to the next stage through its write delegate. This is
// how compression is layered onto any stream.

#include "platform/memory.h"
#include "vfs/StreamDelegate.h"

#include <cstdint>

namespace vfs {

class Stream;

class StreamFilter : public platform::HeapObject {
  public:
    StreamFilter() = default;
    // Leaves the host's chains if still attached (without the detach hooks: see the .cpp).
    virtual ~StreamFilter();
    StreamFilter(const StreamFilter&) = delete;
    StreamFilter& operator=(const StreamFilter&) = delete;

    // Enabling or disabling rebuilds the host's chains; a disabled filter is skipped.
    virtual void enable();
    virtual void disable();
    // Hooks called when the filter joins or leaves a chain. A false from an attach hook keeps the
    // filter out of the chain.
    virtual bool onAttachReader() { return true; }
    virtual bool onAttachWriter() { return true; }
    virtual bool onDetachReader() { return true; }
    virtual bool onDetachWriter() { return true; }
    // Bytes delivered to the caller, reading input through readDelegate().
    virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;
    // Bytes consumed from the caller, writing output through writeDelegate().
    virtual std::uint32_t write(const void* buffer, std::uint32_t count) = 0;

    [[nodiscard]] Stream* host() const { return host_; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    // The next stage of the chain.
    [[nodiscard]] const StreamDelegate& readDelegate() const { return readDelegate_; }
    [[nodiscard]] const StreamDelegate& writeDelegate() const { return writeDelegate_; }

  private:
    friend class Stream; // the host builds the chains and keeps the host pointer

    StreamDelegate readDelegate_;
    StreamDelegate writeDelegate_;
    Stream* host_ = nullptr;
    bool enabled_ = true;
};

} // namespace vfs
