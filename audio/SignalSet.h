#pragma once
// The growable set of numbered one-shot signals: one effect raises a signal, the first effect
// that takes it consumes it.

#include <cstdint>

namespace audio {

// The highest signal number a set keeps. Disks use a handful of signals; the limit keeps a set
// raised by the content at 8 KB at most. A higher signal is never raised, so an effect waiting on
// one never sees it, as with a negative number.
inline constexpr std::int32_t kMaxSignal = 65535;

// Bits indexed from 0, kept in 32-bit words of an allocator block (tag 0x30). The set grows only
// when a signal at or above its size is raised, and allocates only when that signal lies beyond
// the words it already holds. Not thread-safe: raised and taken on the render thread.
class SignalSet {
  public:
    SignalSet() = default;
    ~SignalSet();
    SignalSet(const SignalSet&) = delete;
    SignalSet& operator=(const SignalSet&) = delete;

    // Sets bit n, growing the set to n + 1 bits (new bits clear) when n is not below its size.
    // False, changing nothing, for a negative n, one above kMaxSignal, or when memory runs out.
    bool raise(std::int32_t n);
    // True once per raise: clears bit n if it was set. False for a negative n or one not below
    // the size.
    [[nodiscard]] bool take(std::int32_t n);
    // Bits the set holds: one more than the highest signal ever raised, 0 at first.
    [[nodiscard]] std::uint32_t size() const { return sizeBits_; }

  private:
    std::uint32_t* words_ = nullptr;
    std::uint32_t wordCount_ = 0;
    std::uint32_t sizeBits_ = 0;
};

} // namespace audio
