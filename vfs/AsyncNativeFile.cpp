#include "vfs/AsyncNativeFile.h"

#include "host/os/fileSystem.h"
#include "platform/OsModule.h"

namespace vfs {

namespace {

constexpr std::uint32_t kSmallChunkBytes = 0x10000;  // requests under 1 MiB
constexpr std::uint32_t kLargeChunkBytes = 0x100000; // requests from 16 MiB + 16 bytes on
constexpr std::uint32_t kSixteenthsFrom = 0x100000;  // from here a request is cut in 16
constexpr std::uint32_t kLargeFrom = 0x1000010;

} // namespace

AsyncNativeFile::ChunkPlan AsyncNativeFile::planChunks(std::uint32_t count) {
    std::uint32_t chunk = kLargeChunkBytes;
    if (count < kSixteenthsFrom)
        chunk = kSmallChunkBytes;
    else if (count < kLargeFrom)
        chunk = count / 16;
    return ChunkPlan{count / chunk, chunk, count % chunk};
}

AsyncNativeFile::AsyncNativeFile(std::uint32_t modeFlags) : NativeFile(modeFlags) {
    stateFlags_ = closedStateFlags();
}

AsyncNativeFile::~AsyncNativeFile() {
    prepareReopen();
}

NativeFile* AsyncNativeFile::makeSibling(std::uint32_t modeFlags) const {
    return new AsyncNativeFile(modeFlags);
}

void AsyncNativeFile::close() {
    // The system may still write into the caller's buffer: wait for it before the file goes, and
    // make sure a completion still queued never reaches this (maybe reopened, maybe destroyed)
    // stream.
    if (request_) {
        request_->release();
        request_ = nullptr;
    }
    const bool wasAsync = (modeFlags_ & kModeAsync) != 0;
    NativeFile::close();
    done_ = true;
    cancelled_ = false;
    transferred_ = 0;
    // Closing leaves asynchronous mode; the stream gets a proper channel back.
    if (wasAsync)
        createChannel();
}

bool AsyncNativeFile::setAsync(bool on) {
    if (on && isExternal())
        return false;
    if (modeFlags_ & kModeAsync)
        resetRequest();
    return true;
}

void AsyncNativeFile::cancel() {
    cancelled_ = true;
    if (isOpen() && request_)
        request_->cancel();
}

bool AsyncNativeFile::isDone() {
    if (!done_)
        platform::yieldAlertable();
    return done_;
}

std::uint32_t AsyncNativeFile::transferred() {
    if (!isOpen())
        return 0;
    platform::yieldAlertable();
    return transferred_;
}

void AsyncNativeFile::wait() {
    while (!isReady())
        platform::yieldAlertable();
}

std::uint32_t AsyncNativeFile::rawRead(void* buffer, std::uint32_t count) {
    if ((modeFlags_ & kModeAsync) == 0)
        return NativeFile::rawRead(buffer, count);
    // A request still running keeps its state: starting another would overwrite it while its
    // chunk is in flight.
    if (!isOpen() || count == 0 || !isReady() || !done_)
        return 0;
    return startRequest(buffer, count, false) ? 1 : 0;
}

std::uint32_t AsyncNativeFile::rawWrite(const void* buffer, std::uint32_t count) {
    if ((modeFlags_ & kModeAsync) == 0)
        return NativeFile::rawWrite(buffer, count);
    if (!isOpen() || count == 0 || !isReady() || !done_ || !writable_)
        return 0;
    if (!extendFor(count))
        return 0;
    return startRequest(const_cast<void*>(buffer), count, true) ? 1 : 0;
}

bool AsyncNativeFile::startRequest(void* buffer, std::uint32_t count, bool isWrite) {
    if (!request_) {
        request_ = host::os::AsyncFileRequest::create(&AsyncNativeFile::chunkCompleted, this);
        if (!request_)
            return false;
    }
    plan_ = planChunks(count);
    chunksIssued_ = 0;
    transferred_ = 0;
    done_ = false;
    cancelled_ = false;
    nextBuffer_ = static_cast<std::uint8_t*>(buffer);
    isWrite_ = isWrite;
    return issueChunk();
}

bool AsyncNativeFile::issueChunk() {
    const std::uint32_t bytes = chunksIssued_ < plan_.fullChunks ? plan_.chunkBytes : plan_.remainderBytes;
    ++chunksIssued_;
    if (!isWrite_) {
        // A read that starts at the end is refused at once, with the end-of-file flag set.
        std::uint64_t fileBytes = 0;
        if (host::os::fileSize(file_.get(), fileBytes) && position_ >= fileBytes) {
            endOfFile_ = true;
            done_ = true;
            return false;
        }
    }
    if (!request_->submit(file_.get(), isWrite_, nextBuffer_, bytes, position_)) {
        done_ = true;
        return false;
    }
    return true;
}

void AsyncNativeFile::chunkCompleted(void* owner, int error, std::uint32_t bytes) {
    static_cast<AsyncNativeFile*>(owner)->onChunkCompleted(error, bytes);
}

void AsyncNativeFile::onChunkCompleted(int error, std::uint32_t bytes) {
    const bool atEnd = !isWrite_ && error == 0 && bytes == 0;
    nextBuffer_ += bytes;
    position_ += bytes;
    transferred_ += bytes;
    const bool more =
        chunksIssued_ < plan_.fullChunks || (chunksIssued_ == plan_.fullChunks && plan_.remainderBytes > 0);
    if (error == 0 && !atEnd && !cancelled_ && more && issueChunk())
        return;
    if (atEnd)
        endOfFile_ = true;
    done_ = true;
    // Last: the callback may close or destroy the stream.
    reportTransfer(transferred_);
}

} // namespace vfs
