#pragma once
// A native file that can also move data asynchronously. In asynchronous mode a read or write
// starts a request and returns at once; the request runs as a chain of chunks, one in flight at a
// time, each started by the completion of the one before. Completions run on the thread that
// started the request, only while it yields alertably (platform::yieldAlertable, which isDone and
// transferred call); the caller polls isDone.

#include "host/os/AsyncIo.h"
#include "vfs/NativeFile.h"

#include <cstdint>

namespace vfs {

class AsyncNativeFile : public NativeFile {
  public:
    // How a request of `count` bytes is split: fullChunks chunks of chunkBytes, then one of
    // remainderBytes when that is not 0.
    struct ChunkPlan {
        std::uint32_t fullChunks;
        std::uint32_t chunkBytes;
        std::uint32_t remainderBytes;
    };
    [[nodiscard]] static ChunkPlan planChunks(std::uint32_t count);

    explicit AsyncNativeFile(std::uint32_t modeFlags = 0);
    ~AsyncNativeFile() override;

    // Files of others cannot be attached here.
    bool attach(host::os::FileHandle) override { return false; }
    // Cancels a running request and waits until the system is done with its buffer; its
    // completion is then dropped (no transfer callback). Then closes as a NativeFile does.
    void close() override;
    // Asynchronous mode: starts a request and returns 1, or 0 when it cannot start (closed, count
    // 0, a request still running, not writable, or a read that starts at the end of the file,
    // which sets the end-of-file flag). Otherwise a synchronous transfer.
    std::uint32_t rawRead(void* buffer, std::uint32_t count) override;
    std::uint32_t rawWrite(const void* buffer, std::uint32_t count) override;
    // Refuses asynchronous mode for an attached file.
    bool setAsync(bool on) override;
    // Stops the running request after the chunk in flight (which may be cut short); its
    // completion still comes, and with it the transfer callback.
    void cancel() override;

    // Yields alertably once when a request runs; true when none runs.
    [[nodiscard]] bool isDone();
    // Bytes the current (or last) request has moved; yields alertably once. 0 when closed.
    [[nodiscard]] std::uint32_t transferred();
    // Polls the ready query until it answers true (at once: it always does; poll isDone instead).
    void wait();

  protected:
    [[nodiscard]] std::uint32_t closedStateFlags() const override {
        return kStateCanAsync | kStateSeekable | kStateMappable;
    }
    [[nodiscard]] NativeFile* makeSibling(std::uint32_t modeFlags) const override;

  private:
    bool startRequest(void* buffer, std::uint32_t count, bool isWrite);
    // Starts the next chunk; false (done set) when it cannot start.
    bool issueChunk();
    static void chunkCompleted(void* owner, int error, std::uint32_t bytes);
    void onChunkCompleted(int error, std::uint32_t bytes);

    host::os::AsyncFileRequest* request_ = nullptr; // made on the first request, kept until close
    bool isWrite_ = false;
    bool done_ = true; // no request running
    bool cancelled_ = false;
    std::uint8_t* nextBuffer_ = nullptr;
    std::uint32_t chunksIssued_ = 0;
    std::uint32_t transferred_ = 0; // bytes of the request so far
    ChunkPlan plan_{0, 0, 0};
};

} // namespace vfs
