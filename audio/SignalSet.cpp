/*
 * Keeps signal bits in an allocator-grown array of 32-bit words: raise checks the range, grows the
 * words and the bit size as needed and sets the bit, take tests and clears a bit within the size,
 * and the destructor frees the block.
 */
#include "audio/SignalSet.h"

#include "platform/memory.h"

namespace audio {

namespace {
constexpr std::uint32_t kBitsPerWord = 32;
} // namespace

SignalSet::~SignalSet() {
    platform::memFree(words_);
}

bool SignalSet::raise(std::int32_t n) {
    if (n < 0 || n > kMaxSignal)
        return false;
    const auto bit = std::uint32_t(n);
    // Signal 70 lands in word 2 at bit 6.
    const std::uint32_t word = bit / kBitsPerWord;
    if (word >= wordCount_) {
        // memGrow zero-fills the added words, so every bit above the old size is clear.
        const std::uint32_t newCount = word + 1;
        // On failure the counts keep their old values and the bit is not set.
        if (!platform::memGrow(words_, newCount * std::uint32_t(sizeof(std::uint32_t)),
                               platform::kTagString | platform::kTagZeroFill))
            return false;
        wordCount_ = newCount;
    }
    if (bit >= sizeBits_)
        sizeBits_ = bit + 1;
    words_[word] |= 1u << (bit % kBitsPerWord);
    return true;
}

bool SignalSet::take(std::int32_t n) {
    // sizeBits_ never exceeds wordCount_ * 32, so this bound keeps the word index inside the
    // block.
    if (n < 0 || std::uint32_t(n) >= sizeBits_)
        return false;
    const auto bit = std::uint32_t(n);
    const std::uint32_t mask = 1u << (bit % kBitsPerWord);
    std::uint32_t& word = words_[bit / kBitsPerWord];
    if ((word & mask) == 0)
        return false;
    word &= ~mask;
    return true;
}

} // namespace audio
