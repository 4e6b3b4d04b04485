/*
 * Runs one zlib compression or decompression pass at a time over buffers the caller supplies.
 * begin frees any earlier stream, then allocates and initialises a new one, so one codec can be
 * reused. The chunk calls move the caller's pointers and counts on by what zlib took and gave,
 * feed the optional checksum observer and report progress. The end calls drain the remaining
 * output and, through finishPass, close the observer and free the stream.
 */
#include "vfs/ZlibCodec.h"

#include "platform/memory.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace vfs {

namespace {

// zlib's memory comes from the library's allocator; a request beyond 32 bits fails.
voidpf zlibAlloc(voidpf, uInt items, uInt size) {
    // Multiplied in 64 bits so the product cannot wrap: 65536 items of 65536 bytes give 2^32,
    // above UINT32_MAX, and zlib treats Z_NULL as running out of memory.
    const std::uint64_t bytes = std::uint64_t(items) * size;
    if (bytes > UINT32_MAX)
        return Z_NULL;
    return platform::memAlloc(std::uint32_t(bytes), platform::kTagRaw);
}

void zlibFree(voidpf, voidpf address) {
    platform::memFree(address);
}

// 9 is zlib's highest memLevel, so deflate gets the most internal state memory.
constexpr int kMemoryLevel = 9;
constexpr std::uint32_t kMinFinishSpace = 6; // bytes a finishing deflate call is offered at least

// Sets the zlib stream's buffers. A null output stands for no space; zlib still wants a pointer.
void setBuffers(z_stream& z, std::uint8_t* output, std::uint32_t outputSpace, const std::uint8_t* input,
                std::uint32_t inputCount, Bytef& spare) {
    z.next_in = const_cast<Bytef*>(input);
    z.avail_in = input ? inputCount : 0;
    // With no output, the spare byte gives zlib a valid pointer while avail_out 0 lets it write
    // nothing into it.
    z.next_out = output ? output : &spare;
    z.avail_out = output ? outputSpace : 0;
}

} // namespace

ZlibCodec::~ZlibCodec() {
    release();
}

bool ZlibCodec::begin(Mode mode, Checksum* observer, std::uint32_t expectedTotal, std::int32_t level) {
    // Frees a stream left from an earlier pass so a second begin does not leak it.
    release();
    auto* z = static_cast<z_stream*>(
        platform::memAlloc(sizeof(z_stream), platform::kTagObject | platform::kTagZeroFill));
    if (!z)
        return false;
    z->zalloc = zlibAlloc;
    z->zfree = zlibFree;
    z->opaque = Z_NULL;
    mode_ = mode;
    finished_ = false;
    observer_ = observer;
    expectedTotal_ = expectedTotal;
    if (observer_)
        observer_->reset();
    // std::min only caps the level at 9; lower values, -1 for zlib's default among them, pass
    // through. The window bits are those set earlier through setWindowBits.
    const int result = mode == kCompressing ? deflateInit2(z, std::min(level, 9), Z_DEFLATED, windowBits_,
                                                           kMemoryLevel, Z_DEFAULT_STRATEGY)
                                            : inflateInit2(z, windowBits_);
    if (result != Z_OK) {
        platform::memFree(z); // a failed init holds no zlib memory
        return false;
    }
    stream_ = z;
    return true;
}

bool ZlibCodec::beginCompress(Checksum* observer, std::uint32_t expectedTotal, std::int32_t level) {
    return begin(kCompressing, observer, expectedTotal, level);
}

bool ZlibCodec::beginDecompress(Checksum* observer, std::uint32_t expectedTotal) {
    return begin(kDecompressing, observer, expectedTotal, 0);
}

void ZlibCodec::release() {
    if (!stream_)
        return;
    if (mode_ == kCompressing)
        deflateEnd(stream_);
    else
        inflateEnd(stream_);
    platform::memFree(stream_);
    stream_ = nullptr;
}

void ZlibCodec::abandon() {
    if (observer_)
        observer_->finish();
    release();
}

// Closes the observer, reports the final total_in (cut to 32 bits) and frees the stream; a
// callback that declines turns the finish into kCodecStopped, though the stream is freed either
// way.
CodecResult ZlibCodec::finishPass() {
    if (observer_)
        observer_->finish();
    const bool goOn = progress(std::uint32_t(stream_->total_in), expectedTotal_, mode_ == kCompressing);
    release();
    return goOn ? kCodecFinished : kCodecStopped;
}

CodecResult ZlibCodec::compressChunk(std::uint8_t*& output, std::uint32_t& outputSpace,
                                     const std::uint8_t*& input, std::uint32_t& inputCount, bool flush) {
    if (!stream_ || mode_ != kCompressing)
        return kCodecStreamError;
    z_stream& z = *stream_;
    Bytef spare;
    setBuffers(z, output, outputSpace, input, inputCount, spare);
    const std::uint32_t offered = z.avail_in;
    const int result = deflate(&z, flush ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    // zlib lowers avail_in by what it took: offered 4096 with 1000 left gives consumed 3096, and
    // input then moves 3096 bytes on.
    const std::uint32_t consumed = offered - z.avail_in;
    const std::uint8_t* consumedStart = input;
    // Without a caller buffer, output and outputSpace stay as given and only the spare byte was
    // offered.
    if (output) {
        output = z.next_out;
        outputSpace = z.avail_out;
    }
    input += consumed;
    inputCount -= consumed;
    // Other deflate results (no room, nothing to do) are not failures of the pass.
    if (result == Z_STREAM_ERROR)
        return kCodecStreamError;
    if (observer_ && consumed > 0)
        observer_->update(consumedStart, consumed);
    return progress(std::uint32_t(z.total_in), expectedTotal_, true) ? kCodecProgress : kCodecStopped;
}

CodecResult ZlibCodec::endCompress(std::uint8_t*& output, std::uint32_t& outputSpace) {
    if (!stream_ || mode_ != kCompressing)
        return kCodecStopped; // nothing open to finish
    // A null output at the end means the pass is given up: the observer is closed and the stream
    // freed without finishing.
    if (!output) {
        abandon();
        return kCodecStopped;
    }
    // Asks for more room without calling deflate when fewer than 6 bytes are offered.
    if (outputSpace < kMinFinishSpace)
        return kCodecNeedOutput;
    z_stream& z = *stream_;
    Bytef spare;
    setBuffers(z, output, outputSpace, nullptr, 0, spare);
    const int result = deflate(&z, Z_FINISH);
    output = z.next_out;
    outputSpace = z.avail_out;
    // Z_OK under Z_FINISH means the output filled before the stream ended, so the caller calls
    // again with fresh space.
    if (result == Z_OK)
        return kCodecNeedOutput;
    if (result == Z_STREAM_ERROR) { // the stream's state is unusable: the data is incomplete
        abandon();
        return kCodecStreamError;
    }
    return finishPass();
}

CodecResult ZlibCodec::decompressChunk(std::uint8_t*& output, std::uint32_t& outputSpace,
                                       const std::uint8_t*& input, std::uint32_t& inputCount) {
    if (!stream_ || mode_ != kDecompressing)
        return kCodecStreamError;
    // After Z_STREAM_END inflate is not called again; the stream stays allocated until
    // endDecompress.
    if (finished_)
        return kCodecFinished;
    z_stream& z = *stream_;
    Bytef spare;
    setBuffers(z, output, outputSpace, input, inputCount, spare);
    const std::uint32_t offered = z.avail_in;
    const std::uint32_t space = z.avail_out;
    const int result = inflate(&z, Z_NO_FLUSH);
    const std::uint32_t consumed = offered - z.avail_in;
    // Counted from the space zlib was given, so a null output (space 0) counts 0 produced bytes.
    const std::uint32_t produced = space - z.avail_out;
    std::uint8_t* producedStart = output;
    if (output) {
        output = z.next_out;
        outputSpace = z.avail_out;
    }
    input += consumed;
    inputCount -= consumed;
    switch (result) {
    case Z_DATA_ERROR:
    case Z_NEED_DICT: // a preset dictionary is not supported: the data cannot be decoded
        return kCodecCorrupt;
    case Z_STREAM_ERROR:
    case Z_MEM_ERROR:
        return kCodecStreamError;
    case Z_STREAM_END:
        finished_ = true;
        break;
    default: // Z_OK, or Z_BUF_ERROR: no progress possible with these buffers
        break;
    }
    // Decompressed bytes go to the observer, so the checksum is over the uncompressed data.
    if (observer_ && produced > 0)
        observer_->update(producedStart, produced);
    if (!progress(std::uint32_t(z.total_in), expectedTotal_, false))
        return kCodecStopped;
    return finished_ ? kCodecFinished : kCodecProgress;
}

CodecResult ZlibCodec::endDecompress(std::uint8_t*& output, std::uint32_t& outputSpace) {
    if (!stream_ || mode_ != kDecompressing)
        return kCodecStopped; // nothing open to finish
    if (!output) {
        abandon();
        return kCodecStopped;
    }
    if (!finished_) {
        if (outputSpace == 0)
            return kCodecNeedOutput;
        z_stream& z = *stream_;
        Bytef spare;
        setBuffers(z, output, outputSpace, nullptr, 0, spare);
        // No new input is given, so this only drains output zlib still holds from input it took
        // earlier.
        const int result = inflate(&z, Z_NO_FLUSH);
        const std::uint32_t produced = outputSpace - z.avail_out;
        if (observer_ && produced > 0)
            observer_->update(output, produced);
        output = z.next_out;
        outputSpace = z.avail_out;
        switch (result) {
        case Z_STREAM_END:
            finished_ = true;
            break;
        case Z_OK: // output came (without new input that is the only way to succeed): more may follow
            return kCodecNeedOutput;
        case Z_DATA_ERROR:
        case Z_NEED_DICT:
            abandon();
            return kCodecCorrupt;
        default: // no progress: the compressed data stops short; or a stream or memory error
            abandon();
            return kCodecStreamError;
        }
    }
    return finishPass();
}

// Without a callback every pass goes on; a callback that returns false makes the caller report
// kCodecStopped.
bool ZlibCodec::progress(std::uint32_t processed, std::uint32_t expectedTotal, bool compressing) {
    if (!progressCallback_)
        return true;
    return progressCallback_(*this, processed, expectedTotal, compressing, progressUserData_);
}

} // namespace vfs
