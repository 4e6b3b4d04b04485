#pragma once
// Every file-like object of the library is a Stream: a block of memory, a native file, a byte
// range of another file, an archive entry. Users read and write through the stream's channel;
// between the channel and the raw operations sit a reader and a writer chain of filters.

#include "platform/PtrArray.h"
#include "platform/memory.h"
#include "vfs/DirectChannel.h"
#include "vfs/StreamChannel.h"
#include "vfs/StreamDelegate.h"

#include <cstdint>

namespace vfs {

class StreamFilter;

// State flags, set by the concrete class.
enum StreamState : std::uint32_t {
    kStateCanAsync = 0x1, // can switch to asynchronous mode
    kStateSeekable = 0x2,
    kStateMappable = 0x4, // answers mapView
};

// Mode flags.
enum StreamMode : std::uint32_t {
    kModeDirectChannel = 0x4,         // never a buffered channel
    kModeAsync = 0x40000000,          // asynchronous mode is on
    kModeExternalHandle = 0x80000000, // native back end: the handle is attached, not owned
};

// What kind() answers.
enum StreamKind : std::uint32_t { kKindNativeFile = 0, kKindMemory = 1, kKindPacked = 2 };

// Bytes readLine's buffer must hold; a line keeps at most 79 characters and the terminator.
inline constexpr std::uint32_t kLineBufferBytes = 80;

class Stream : public platform::HeapObject {
  public:
    // Called by the back ends after each raw transfer with the bytes moved.
    using TransferCallback = void (*)(Stream& stream, std::uint32_t bytes, void* userData);

    explicit Stream(std::uint32_t modeFlags);
    virtual ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // --- Operations of the back ends ---
    [[nodiscard]] virtual std::uint32_t kind() const = 0;
    // A new independent stream over the same data, at the start; null on failure.
    [[nodiscard]] virtual Stream* clone(std::uint32_t modeFlags) = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // The last raw transfer reached the end.
    [[nodiscard]] virtual bool eof() const = 0;
    virtual void close() = 0;
    // Bytes of data; the base measures by seeking to the end and back.
    [[nodiscard]] virtual std::uint64_t size();
    virtual std::uint32_t rawRead(void* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t rawWrite(const void* buffer, std::uint32_t count) = 0;
    // whence: 's' from the start, 'c' from the current position, 'e' from the end.
    virtual bool seek(std::int64_t offset, char whence);
    [[nodiscard]] virtual std::uint64_t tell() const { return 0; }
    // Ends the data at the current position.
    virtual bool truncate() = 0;
    // Read-only pointer to the bytes at `offset`, or null.
    [[nodiscard]] virtual const void* mapView(std::uint64_t offset, std::uint64_t length);
    virtual void unmapView(const void* view);
    virtual bool setAsync(bool on);
    // Hooks of the asynchronous back end: no request in flight; request status; request reset;
    // cancel. Other streams keep these defaults.
    [[nodiscard]] virtual bool isReady() { return true; }
    [[nodiscard]] virtual std::uint32_t requestStatus() { return 0; }
    virtual void resetRequest() {}
    virtual void cancel() {}

    // --- Operations every caller uses ---
    [[nodiscard]] StreamChannel& channel() { return *channel_; }
    // The seek users call: it syncs the channel first and skips seeks that change nothing.
    bool seekTo(std::int64_t offset, char whence);
    // Reads up to 4 bytes and, on a seekable stream, moves back over them; returns the count.
    std::uint32_t peek32(void* buffer);
    // Reads a line ended by CR, LF or CR LF into `buffer` (kLineBufferBytes). Returns the line's
    // length, -1 when no line end came (79 characters, or end of data), -2 at end of data.
    std::int32_t readLine(char* buffer);
    bool attachReader(StreamFilter& filter);
    bool attachWriter(StreamFilter& filter);
    // Takes the filter out of its host's chain; the answer of its detach hook (false when a
    // writer's last bytes did not all reach the stream). A filter without a host: true.
    bool detach(StreamFilter& filter);
    void detachAllReaders();
    void detachAllWriters();
    // Switches asynchronous mode (streams with kStateCanAsync only).
    bool setAsyncMode(bool on);
    // Copies `source` to its end into `destination` in 65536-byte pieces; returns bytes read.
    static std::uint32_t copy(Stream& destination, Stream& source);

    [[nodiscard]] std::uint32_t stateFlags() const { return stateFlags_; }
    [[nodiscard]] std::uint32_t modeFlags() const { return modeFlags_; }
    [[nodiscard]] bool isSeekable() const { return (stateFlags_ & kStateSeekable) != 0; }
    void setTransferCallback(TransferCallback callback, void* userData) {
        transferCallback_ = callback;
        callbackUserData_ = userData;
    }
    [[nodiscard]] const platform::PtrArray& readerFilters() const { return readerFilters_; }
    [[nodiscard]] const platform::PtrArray& writerFilters() const { return writerFilters_; }

    // The first stage of each chain: what the channel's reads and writes reach.
    [[nodiscard]] const StreamDelegate& readDelegate() const { return readDelegate_; }
    [[nodiscard]] const StreamDelegate& writeDelegate() const { return writeDelegate_; }

    // Rebuilds both chains from the enabled filters (after a filter is enabled or disabled).
    void rebuildChains();

  protected:
    // What a concrete class does before it closes or reopens: flush pending writes, detach every
    // filter, close.
    void prepareReopen();
    // Makes a new channel, syncing and destroying the old one.
    void createChannel();
    void reportTransfer(std::uint32_t bytes) {
        if (transferCallback_)
            transferCallback_(*this, bytes, callbackUserData_);
    }

    std::uint32_t stateFlags_ = 0;
    std::uint32_t modeFlags_ = 0;

  private:
    friend class StreamFilter;
    // Removes a filter being destroyed from both chains, without hooks or syncing through it.
    void forgetFilter(StreamFilter& filter);
    bool attachFilter(StreamFilter& filter, platform::PtrArray& list, bool (StreamFilter::*onAttach)());
    void rebuildReaderChain();
    void rebuildWriterChain();
    void destroyChannel();
    // Leaves asynchronous mode for an operation that needs the channel; true if it was left.
    bool leaveAsyncMode();
    void returnToAsyncMode(bool wasLeft);

    StreamDelegate readDelegate_;
    StreamDelegate writeDelegate_;
    TransferCallback transferCallback_ = nullptr;
    void* callbackUserData_ = nullptr;
    StreamChannel* channel_ = nullptr;
    // Serves when no channel could be allocated and while asynchronous mode is on, so that the
    // stream always has a channel.
    DirectChannel fallbackChannel_;
    platform::PtrArray readerFilters_{32};
    platform::PtrArray writerFilters_{32};
};

// Ends a stream the caller owns as the library expects: flushes pending writes, detaches every
// filter, closes and destroys it. Null is ignored.
void finishStream(Stream* stream);

// Reads the stream from its position up to its size (the low 32 bits) into a new allocator block
// of `tag`; `delivered` gets the bytes actually read, which may be fewer. Null (delivered 0) when
// the block cannot be had.
[[nodiscard]] void* readWholeStream(Stream& stream, std::uint16_t tag, std::uint32_t& delivered);

} // namespace vfs
