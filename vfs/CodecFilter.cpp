#include "vfs/CodecFilter.h"

#include "platform/memory.h"
#include "vfs/Stream.h"

#include <cstring>

namespace vfs {

namespace {

constexpr std::int32_t kWriteLevel = 9;

} // namespace

CodecFilter::CodecFilter(Codec* codec, Checksum* observer) : codec_(codec), observer_(observer) {}

CodecFilter::~CodecFilter() {
    // The base destructor only unlinks the filter; the detach hooks must run while this is still
    // a CodecFilter.
    if (host())
        host()->detach(*this);
    freeWorkBuffer();
}

bool CodecFilter::allocateWorkBuffer() {
    freeWorkBuffer();
    work_ = static_cast<std::uint8_t*>(platform::memAlloc(workSize_, platform::kTagRaw));
    workPosition_ = 0;
    workFill_ = 0;
    inputEnded_ = false;
    writeFailed_ = false;
    return work_ != nullptr;
}

void CodecFilter::freeWorkBuffer() {
    platform::memFree(work_);
    work_ = nullptr;
    workPosition_ = 0;
    workFill_ = 0;
}

bool CodecFilter::onAttachReader() {
    if (!codec_ || !allocateWorkBuffer())
        return false;
    if (!codec_->beginDecompress(observer_, 0)) {
        freeWorkBuffer();
        return false;
    }
    return true;
}

bool CodecFilter::onAttachWriter() {
    if (!codec_ || !allocateWorkBuffer())
        return false;
    if (!codec_->beginCompress(observer_, 0, kWriteLevel)) {
        freeWorkBuffer();
        return false;
    }
    return true;
}

bool CodecFilter::onDetachReader() {
    std::uint8_t* none = nullptr;
    std::uint32_t noSpace = 0;
    if (codec_)
        codec_->endDecompress(none, noSpace);
    freeWorkBuffer();
    return true;
}

bool CodecFilter::drainWorkBuffer() {
    if (workFill_ == 0)
        return true;
    const std::uint32_t written = writeDelegate().invoke(work_, workFill_);
    if (written >= workFill_) {
        workFill_ = 0;
        return true;
    }
    std::memmove(work_, work_ + written, workFill_ - written);
    workFill_ -= written;
    writeFailed_ = true;
    return false;
}

bool CodecFilter::onDetachWriter() {
    if (!codec_ || !work_)
        return true;
    bool flushed = false;
    for (;;) {
        std::uint8_t* output = work_ + workFill_;
        std::uint32_t space = workSize_ - workFill_;
        const CodecResult result = codec_->endCompress(output, space);
        workFill_ = std::uint32_t(output - work_);
        if (!drainWorkBuffer())
            break;
        if (result == kCodecStopped || result == kCodecFinished) {
            flushed = true;
            break;
        }
        if (result != kCodecNeedOutput) // the pass failed and is over
            break;
    }
    // After a short write or a failure the pass is abandoned, so the codec keeps no stream.
    std::uint8_t* none = nullptr;
    std::uint32_t noSpace = 0;
    if (!flushed)
        codec_->endCompress(none, noSpace);
    freeWorkBuffer();
    // A short write earlier in the pass left the caller with fewer bytes consumed; the pass is
    // still not whole.
    return flushed && !writeFailed_;
}

std::uint32_t CodecFilter::read(void* buffer, std::uint32_t count) {
    if (!work_ || inputEnded_)
        return 0;
    auto* output = static_cast<std::uint8_t*>(buffer);
    std::uint32_t space = count;
    while (space > 0) {
        bool rawEnded = false;
        if (workPosition_ == workFill_) {
            workFill_ = readDelegate().invoke(work_, workSize_);
            workPosition_ = 0;
            // The raw data ends here, complete or not; the decoder may still hold output.
            rawEnded = workFill_ == 0;
        }
        const std::uint8_t* input = work_ + workPosition_;
        std::uint32_t available = workFill_ - workPosition_;
        const std::uint32_t spaceBefore = space;
        const CodecResult result = codec_->decompressChunk(output, space, input, available);
        const std::uint32_t consumed = workFill_ - workPosition_ - available;
        workPosition_ += consumed;
        if (result == kCodecStopped)
            break;
        if (result != kCodecProgress) { // the end of the compressed data, or data that cannot be decoded
            inputEnded_ = true;
            break;
        }
        // With input and space both offered the decoder always moves; if it does not (or the raw
        // data has ended and nothing more came out), stop rather than spin.
        if (consumed == 0 && space == spaceBefore) {
            if (!rawEnded)
                inputEnded_ = true;
            break;
        }
    }
    return count - space;
}

std::uint32_t CodecFilter::write(const void* buffer, std::uint32_t count) {
    if (!work_)
        return 0;
    const auto* input = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t left = count;
    while (left > 0) {
        std::uint8_t* output = work_ + workFill_;
        std::uint32_t space = workSize_ - workFill_;
        const std::uint32_t leftBefore = left;
        const std::uint32_t spaceBefore = space;
        const CodecResult result = codec_->compressChunk(output, space, input, left, false);
        workFill_ = std::uint32_t(output - work_);
        if (workFill_ == workSize_ && !drainWorkBuffer())
            break;
        if (result != kCodecProgress)
            break;
        if (left == leftBefore && space == spaceBefore) // no progress: stop rather than spin
            break;
    }
    return count - left;
}

} // namespace vfs
