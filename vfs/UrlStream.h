#pragma once
// Opening files by name. openUrl looks at the start of a name, picks the back end that serves it
// and opens that back end inside a UrlStream, which from then on forwards every stream operation
// to it:
//   "file://..."          a native file (the archive is not consulted)
//   "qvmem://ADDR:SIZE"   a block of memory; ADDR "0x" + hexadecimal or decimal, SIZE decimal
//   "qvarc://", "http://", "ftp://"   refused
//   anything else         a plain path: the default archive's entry if it can hand one over
//                         whole, else a native file

#include "vfs/AsyncNativeFile.h"
#include "vfs/MemoryStream.h"
#include "vfs/PackedFileStream.h"
#include "vfs/Stream.h"

#include <cstdint>

namespace vfs {

class ZipArchive;

// The memory-block URL of a block's address (64-bit, 16 upper-case hexadecimal digits) and size in
// bytes (decimal), for platform::formatText; the whole pointer fits, as it must on this platform.
inline constexpr char kMemoryUrlFormat[] = "qvmem://0x%016H:%d";
// Bytes of a buffer that holds any memory-block URL.
inline constexpr std::uint32_t kMemoryUrlBytes = 64;

class UrlStream final : public Stream {
  public:
    // Closed, with the memory back end active.
    UrlStream();
    ~UrlStream() override;

    [[nodiscard]] MemoryStream& memoryBackEnd() { return memory_; }
    [[nodiscard]] PackedFileStream& packedBackEnd() { return packed_; }
    [[nodiscard]] AsyncNativeFile& nativeBackEnd() { return native_; }
    // The back end every operation is forwarded to.
    [[nodiscard]] Stream& activeBackEnd() { return *active_; }
    // Makes one of this stream's own back ends active; any other stream is ignored.
    void activate(Stream& backEnd);

    [[nodiscard]] std::uint32_t kind() const override { return active_->kind(); }
    // A clone of the active back end (not a UrlStream); null when it is closed.
    [[nodiscard]] Stream* clone(std::uint32_t modeFlags) override;
    [[nodiscard]] bool isOpen() const override { return active_->isOpen(); }
    // eof, rawRead, rawWrite and tell go through the back end's channel, so that its buffering
    // stays consistent.
    [[nodiscard]] bool eof() const override { return active_->channel().eof(); }
    // Flushes this stream's own channel, then the back end's, and closes the back end.
    void close() override;
    [[nodiscard]] std::uint64_t size() override { return active_->size(); }
    std::uint32_t rawRead(void* buffer, std::uint32_t count) override;
    std::uint32_t rawWrite(const void* buffer, std::uint32_t count) override;
    bool seek(std::int64_t offset, char whence) override { return active_->seekTo(offset, whence); }
    [[nodiscard]] std::uint64_t tell() const override { return active_->channel().tell(); }
    bool truncate() override;
    [[nodiscard]] const void* mapView(std::uint64_t offset, std::uint64_t length) override;
    void unmapView(const void* view) override { active_->unmapView(view); }
    bool setAsync(bool on) override { return active_->setAsyncMode(on); }
    [[nodiscard]] bool isReady() override { return active_->isReady(); }
    [[nodiscard]] std::uint32_t requestStatus() override { return active_->requestStatus(); }
    void resetRequest() override { active_->resetRequest(); }
    void cancel() override { active_->cancel(); }

  private:
    Stream* active_;
    MemoryStream memory_;
    PackedFileStream packed_;
    AsyncNativeFile native_;
};

// Opens `url` in `stream` with mode 'r' (read), 'w' (read and write) or 'c' (create or truncate).
// Reopening through the same back end replaces its file; a back end not chosen keeps its file
// until the stream is destroyed. On failure the back end tried last is active (and closed),
// except for refused schemes and malformed memory URLs, which touch nothing.
[[nodiscard]] bool openUrl(const char* url, UrlStream& stream, char mode);

// The archive whose entries plain paths name first; none at start. Not owned: whoever sets it
// keeps it alive until it is cleared again.
[[nodiscard]] ZipArchive* defaultArchive();
void setDefaultArchive(ZipArchive* archive);

} // namespace vfs
