/*
 * Serves an archive entry as a stream. openFromArchive has the archive load the entry into one
 * allocator block, and openBlock gives that block to the inner memory stream, which owns it.
 * Transfers, seeks and views then go to the inner stream or its channel. Each open starts with
 * prepareReopen, so an open stream can be reopened directly.
 */
#include "vfs/PackedFileStream.h"

#include "platform/memory.h"
#include "vfs/ZipArchive.h"

namespace vfs {

// The direct-channel mode keeps the base from using the channel factory, so this stream gets a
// DirectChannel, not a buffered channel.
PackedFileStream::PackedFileStream() : Stream(kModeDirectChannel) {
    stateFlags_ = kStateSeekable | kStateMappable;
}

PackedFileStream::~PackedFileStream() {
    // Inside this destructor, prepareReopen's call to close runs this class's close while inner_
    // still exists.
    prepareReopen();
}

bool PackedFileStream::openFromArchive(ZipArchive* archive, const char* name, char mode) {
    prepareReopen();
    if (!archive || !name || mode == 'c')
        return false;
    const std::int32_t index = archive->findEntry(name);
    if (index < 0)
        return false;
    const ZipEntry* entry = archive->entryAt(std::uint32_t(index));
    if (!entry)
        return false;
    void* block = archive->loadEntry(*entry);
    if (!block)
        return false;
    return openBlock(block, mode);
}

bool PackedFileStream::openBlock(void* block, char mode) {
    prepareReopen();
    const std::uint32_t size = platform::memBlockSize(block);
    if (size == 0) // null (an archive that could not load the entry)
        return false;
    if (!inner_.open(block, size, mode, kMemOwn)) {
        // A failed open has not taken the block over.
        platform::memFree(block);
        return false;
    }
    return true;
}

Stream* PackedFileStream::clone(std::uint32_t modeFlags) {
    if (!inner_.isOpen())
        return nullptr;
    return inner_.clone((modeFlags & 0x3F) | inner_.modeFlags() | 0x20000000);
}

void PackedFileStream::close() {
    // Pending writes in the inner channel reach the inner stream before its filters leave and it
    // closes.
    inner_.channel().sync(false, true);
    inner_.detachAllReaders();
    inner_.detachAllWriters();
    inner_.close();
}

std::uint32_t PackedFileStream::rawRead(void* buffer, std::uint32_t count) {
    return inner_.channel().read(buffer, count);
}

std::uint32_t PackedFileStream::rawWrite(const void* buffer, std::uint32_t count) {
    return inner_.channel().write(buffer, count);
}

bool PackedFileStream::truncate() {
    // Dropping read-ahead first puts the inner stream at the position the user has consumed, so
    // the cut lands there.
    inner_.channel().sync(true, true);
    return inner_.truncate();
}

const void* PackedFileStream::mapView(std::uint64_t offset, std::uint64_t length) {
    if ((inner_.stateFlags() & kStateMappable) == 0)
        return nullptr;
    return inner_.mapView(offset, length);
}

} // namespace vfs
