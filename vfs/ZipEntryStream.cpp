#include "vfs/ZipEntryStream.h"

#include <algorithm>
#include <cstdint>

namespace vfs {

namespace {

// Bytes inflated per read while skipping ahead in a deflated entry.
constexpr std::uint32_t kSkipPieceBytes = 4096;

} // namespace

ZipEntryStream::ZipEntryStream() = default;

ZipEntryStream::~ZipEntryStream() {
    // Also when the caller did not close: the clone and the inflater must not outlive the stream.
    prepareReopen();
}

bool ZipEntryStream::open(Stream* source, const ZipEntry& entry, std::uint64_t dataBytes) {
    const bool inflate = entry.method == kZipMethodDeflated && entry.encryption == 0;
    // Bytes delivered as stored never reach past the entry's data into what follows it.
    const std::uint64_t length = inflate
                                     ? entry.uncompressedSize
                                     : std::min({entry.uncompressedSize, entry.compressedSize, dataBytes});
    if (!SectionStream::open(source, entry.dataOffset, length))
        return false;
    codec_.setWindowBits(15);
    if (inflate) {
        // Reading compressed bytes as if they were the entry would be a wrong result: no filter,
        // no stream.
        if (!startInflation()) {
            prepareReopen();
            return false;
        }
    }
    return true;
}

bool ZipEntryStream::startInflation() {
    codec_.setWindowBits(-15); // raw deflate, as ZIP stores it
    inflating_ = source_->attachReader(filter_);
    return inflating_;
}

void ZipEntryStream::close() {
    if (source_ && filter_.host())
        source_->detach(filter_);
    inflating_ = false;
    SectionStream::close();
}

bool ZipEntryStream::skipTo(std::uint64_t target) {
    const std::uint64_t goal = std::min(target, length_);
    std::uint8_t piece[kSkipPieceBytes];
    while (position_ < goal) {
        const auto want = std::uint32_t(std::min<std::uint64_t>(kSkipPieceBytes, goal - position_));
        const std::uint32_t got = source_->channel().read(piece, want);
        position_ += got;
        if (got < want) {
            sourceEnded_ = true;
            return false;
        }
    }
    position_ = target; // beyond the end, as a section allows
    return true;
}

bool ZipEntryStream::seek(std::int64_t offset, char whence) {
    if (!inflating_)
        return SectionStream::seek(offset, whence);
    std::uint64_t target;
    if (!source_ || !targetOf(offset, whence, target))
        return false;
    sourceEnded_ = false;
    if (target < position_) {
        // Inflation cannot run backwards: start over from the entry's first byte.
        source_->detach(filter_);
        inflating_ = false;
        position_ = 0;
        if (!moveSource() || !startInflation()) {
            close(); // never deliver compressed bytes as data
            return false;
        }
    }
    return skipTo(target);
}

} // namespace vfs
