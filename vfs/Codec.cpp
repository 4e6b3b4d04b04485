/*
 * Drives whole-buffer compression and decompression through one begin, repeated chunk calls and
 * one end. Whenever a pass does not finish, the end operation is called with a null output to
 * abandon it, so the codec is idle afterwards. The base chunk operations answer kCodecUnsupported,
 * while begin succeeds and end finishes. On a bare Codec, a non-empty buffer therefore yields
 * kCodecUnsupported and an empty one yields kCodecFinished.
 */
#include "vfs/Codec.h"

#include <algorithm>

namespace vfs {

namespace {

// Returns the codec to idle after a whole-buffer operation that did not finish.
void abandonCompress(Codec& codec) {
    // A null output pointer is the signal that abandons the pass.
    std::uint8_t* none = nullptr;
    std::uint32_t noSpace = 0;
    codec.endCompress(none, noSpace);
}

void abandonDecompress(Codec& codec) {
    std::uint8_t* none = nullptr;
    std::uint32_t noSpace = 0;
    codec.endDecompress(none, noSpace);
}

} // namespace

CodecResult Codec::compressBuffer(void* output, std::uint32_t& outputSize, const void* input,
                                  std::uint32_t inputSize, Checksum* observer, std::int32_t level,
                                  std::uint32_t chunkSize) {
    // outputSize is zeroed before begin, so a failed begin reports no bytes produced.
    const std::uint32_t space = outputSize;
    outputSize = 0;
    if (!beginCompress(observer, inputSize, level))
        return kCodecBeginFailed;
    auto* out = static_cast<std::uint8_t*>(output);
    std::uint32_t outSpace = space;
    const auto* in = static_cast<const std::uint8_t*>(input);
    std::uint32_t remaining = inputSize;
    // Every result that is not plain progress, and a call that moves nothing, ends the loop; the
    // pass is then abandoned so that the codec does not keep its stream.
    CodecResult result = kCodecProgress;
    while (remaining > 0) {
        // Compression needs output space before each piece; decompression skips this check because
        // the end of the compressed data may still arrive without any.
        if (outSpace == 0) {
            result = kCodecNeedOutput;
            break;
        }
        // Example: chunkSize 4096 and 10000 input bytes give pieces of 4096, 4096 and 1808, if
        // each piece is consumed whole.
        const std::uint32_t piece = chunkSize == 0 ? remaining : std::min(remaining, chunkSize);
        std::uint32_t pieceLeft = piece;
        const std::uint32_t spaceBefore = outSpace;
        result = compressChunk(out, outSpace, in, pieceLeft, false);
        // The codec advances in by what it consumed, so bytes it left unconsumed are offered again
        // at the start of the next piece.
        remaining -= piece - pieceLeft;
        if (result != kCodecProgress)
            break;
        // A call that consumed no input and produced no output would repeat forever, so it is
        // reported as a lack of output space.
        if (pieceLeft == piece && outSpace == spaceBefore) {
            result = kCodecNeedOutput;
            break;
        }
    }
    // Plain progress means all input was consumed, and the end operation now writes out the rest
    // of the compressed data.
    if (result == kCodecProgress) {
        result = endCompress(out, outSpace);
        if (result != kCodecFinished && result != kCodecStopped)
            abandonCompress(*this);
    } else {
        abandonCompress(*this);
    }
    // Example: with 100 bytes of space and 37 left, 63 bytes are reported as produced.
    outputSize = space - outSpace;
    return result;
}

CodecResult Codec::decompressBuffer(void* output, std::uint32_t& outputSize, const void* input,
                                    std::uint32_t inputSize, Checksum* observer, std::uint32_t chunkSize) {
    const std::uint32_t space = outputSize;
    outputSize = 0;
    if (!beginDecompress(observer, inputSize))
        return kCodecBeginFailed;
    auto* out = static_cast<std::uint8_t*>(output);
    std::uint32_t outSpace = space;
    const auto* in = static_cast<const std::uint8_t*>(input);
    std::uint32_t remaining = inputSize;
    CodecResult result = kCodecProgress;
    while (remaining > 0) {
        const std::uint32_t piece = chunkSize == 0 ? remaining : std::min(remaining, chunkSize);
        std::uint32_t pieceLeft = piece;
        const std::uint32_t spaceBefore = outSpace;
        result = decompressChunk(out, outSpace, in, pieceLeft);
        remaining -= piece - pieceLeft;
        if (result != kCodecProgress)
            break;
        // A full output is only final when the decoder cannot go on: the end of the compressed
        // data may still follow in the input and needs no output space.
        if (pieceLeft == piece && outSpace == spaceBefore) {
            // If the output is full, more space is the remedy; if space remains, the decoder
            // cannot use its input.
            result = outSpace == 0 ? kCodecNeedOutput : kCodecStreamError;
            break;
        }
    }
    // kCodecFinished from a chunk call ends the loop even if input remains, and still goes through
    // the end operation to deliver output held back.
    if (result == kCodecProgress || result == kCodecFinished) {
        result = endDecompress(out, outSpace);
        if (result != kCodecFinished && result != kCodecStopped)
            abandonDecompress(*this);
    } else {
        abandonDecompress(*this);
    }
    outputSize = space - outSpace;
    return result;
}

bool Codec::beginCompress(Checksum*, std::uint32_t, std::int32_t) {
    return true;
}

CodecResult Codec::compressChunk(std::uint8_t*&, std::uint32_t&, const std::uint8_t*&, std::uint32_t&, bool) {
    return kCodecUnsupported;
}

CodecResult Codec::endCompress(std::uint8_t*&, std::uint32_t&) {
    return kCodecFinished;
}

bool Codec::beginDecompress(Checksum*, std::uint32_t) {
    return true;
}

CodecResult Codec::decompressChunk(std::uint8_t*&, std::uint32_t&, const std::uint8_t*&, std::uint32_t&) {
    return kCodecUnsupported;
}

CodecResult Codec::endDecompress(std::uint8_t*&, std::uint32_t&) {
    return kCodecFinished;
}

// The default never stops an operation.
bool Codec::progress(std::uint32_t, std::uint32_t, bool) {
    return true;
}

} // namespace vfs
