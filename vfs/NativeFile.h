#pragma once
// A file on disk as a Stream. The stream keeps its own 64-bit position: every transfer names its
// file offset, so nothing depends on the file's own offset, except for an attached file, whose
// offset is moved to the position for the transfer and then put back.

#include "host/os/FileOwner.h"
#include "host/os/fileHandle.h"
#include "vfs/Stream.h"

#include <cstdint>

namespace vfs {

// Flags of NativeFile::open.
enum FileOpenFlags : std::uint32_t {
    kFileExclusive = 0x01,       // no other open of the file while this one lasts
    kFileUnbuffered = 0x02,      // bypass the page cache (buffered where the file system refuses)
    kFileCreateIfMissing = 0x08, // mode 'w': create the file when it does not exist
    kFileDeleteOnClose = 0x10,   // delete the file at close (not with mode 'r')
};

// Bytes of one system call of a synchronous transfer; larger transfers are split.
inline constexpr std::uint32_t kFilePieceBytes = 0x1000000;

class NativeFile : public Stream {
  public:
    // Closed. The mode flags steer the channel made now; they are then reset to 0.
    explicit NativeFile(std::uint32_t modeFlags = 0);
    ~NativeFile() override;

    // open(name, 'c', flags).
    bool create(const char* name, std::uint32_t flags);
    // Adopts an open file that stays its owner's: it is never closed here, and transfers use its
    // own offset and put it back. The position starts at that offset. Fails for a file whose
    // offset cannot be read (pipes, sockets, closed files).
    virtual bool attach(host::os::FileHandle file);
    // mode 'r': read an existing file; 'w': read and write an existing file (created with
    // kFileCreateIfMissing); 'c': create the file, or cut an existing one to 0 bytes. Closes
    // first; a failed open leaves the stream closed.
    bool open(const char* name, char mode, std::uint32_t flags);

    [[nodiscard]] std::uint32_t kind() const override { return kKindNativeFile; }
    // A stream over a duplicate of the file's handle, at position 0; null when closed.
    [[nodiscard]] Stream* clone(std::uint32_t modeFlags) override;
    [[nodiscard]] bool isOpen() const override { return file_.isValid(); }
    [[nodiscard]] bool eof() const override { return endOfFile_; }
    void close() override;
    // Bytes in the file now; 0 when closed.
    [[nodiscard]] std::uint64_t size() override;
    std::uint32_t rawRead(void* buffer, std::uint32_t count) override;
    std::uint32_t rawWrite(const void* buffer, std::uint32_t count) override;
    // Moves the position only; a target before the start fails, one at or past the end sets the
    // end-of-file flag.
    bool seek(std::int64_t offset, char whence) override;
    [[nodiscard]] std::uint64_t tell() const override { return position_; }
    // Ends the file at the position.
    bool truncate() override;
    // A read-only view of `length` bytes from `offset` (0 = to the end); null when closed, for an
    // offset that is not a multiple of the page size, or outside the file. The view outlives close.
    [[nodiscard]] const void* mapView(std::uint64_t offset, std::uint64_t length) override;
    void unmapView(const void* view) override;

    [[nodiscard]] host::os::FileHandle fileHandle() const { return file_.get(); }
    // Why the last open failed, as the system said it (an errno value); 0 after one that succeeded.
    [[nodiscard]] int openError() const { return openError_; }
    [[nodiscard]] bool isWritable() const { return writable_; }
    [[nodiscard]] bool isExternal() const { return (modeFlags_ & kModeExternalHandle) != 0; }

  protected:
    // The state flags a closed stream of this class has.
    [[nodiscard]] virtual std::uint32_t closedStateFlags() const { return kStateSeekable | kStateMappable; }
    // A new closed stream of this class for clone.
    [[nodiscard]] virtual NativeFile* makeSibling(std::uint32_t modeFlags) const;
    // Grows the file to position + count when it is shorter; false when that fails.
    [[nodiscard]] bool extendFor(std::uint32_t count);
    // Moves `count` bytes at the position in pieces of kFilePieceBytes, advancing the position.
    std::uint32_t transfer(void* buffer, std::uint32_t count, bool isWrite);

    host::os::FileOwner file_;
    bool endOfFile_ = false;
    std::uint64_t position_ = 0; // bytes from the start of the file
    bool writable_ = false;

  private:
    bool deleteOnClose_ = false;
    int openError_ = 0;
    char* fileName_ = nullptr; // tag 0; kept only for delete-on-close
};

} // namespace vfs
