#pragma once
// The back end of a URL stream that serves a file of the default archive: the archive hands over
// the whole entry as one allocator block, and the stream reads it through an inner memory stream
// that owns the block.

#include "vfs/MemoryStream.h"
#include "vfs/Stream.h"

#include <cstdint>

namespace vfs {

class ZipArchive;

class PackedFileStream final : public Stream {
  public:
    PackedFileStream();
    ~PackedFileStream() override;

    // Closes, then opens the entry `name` of `archive` (none: fails) with mode 'r' or 'w'; mode
    // 'c' never reads an archive and fails. Fails too when the archive cannot load the entry
    // into memory, which a ZipArchive never does.
    bool openFromArchive(ZipArchive* archive, const char* name, char mode);
    // Closes, then opens over a whole block of memAlloc (its recorded size is the file's size),
    // which the stream owns from now on and frees on close; a block that cannot be opened is
    // freed at once. Null fails.
    bool openBlock(void* block, char mode);

    [[nodiscard]] std::uint32_t kind() const override { return kKindPacked; }
    // A clone of the inner stream (null when closed).
    [[nodiscard]] Stream* clone(std::uint32_t modeFlags) override;
    [[nodiscard]] bool isOpen() const override { return inner_.isOpen(); }
    [[nodiscard]] bool eof() const override { return inner_.channel().eof(); }
    void close() override;
    [[nodiscard]] std::uint64_t size() override { return inner_.size(); }
    std::uint32_t rawRead(void* buffer, std::uint32_t count) override;
    std::uint32_t rawWrite(const void* buffer, std::uint32_t count) override;
    bool seek(std::int64_t offset, char whence) override { return inner_.seekTo(offset, whence); }
    [[nodiscard]] std::uint64_t tell() const override { return inner_.channel().tell(); }
    bool truncate() override;
    [[nodiscard]] const void* mapView(std::uint64_t offset, std::uint64_t length) override;
    void unmapView(const void* view) override { inner_.unmapView(view); }
    bool setAsync(bool on) override { return inner_.setAsync(on); }
    [[nodiscard]] bool isReady() override { return inner_.isReady(); }
    [[nodiscard]] std::uint32_t requestStatus() override { return inner_.requestStatus(); }
    void resetRequest() override { inner_.resetRequest(); }
    void cancel() override { inner_.cancel(); }

    [[nodiscard]] MemoryStream& inner() { return inner_; }

  private:
    // Mutable: eof and tell are const but ask the inner stream's channel.
    mutable MemoryStream inner_;
};

} // namespace vfs
