#include "content/musicFolder.h"

#include "vfs/ZipArchive.h"
#include "vfs/entryBytes.h"

namespace content {

namespace {

// Songs inflated into memory are limited to this size; a stored entry is read from the archive's
// file, whatever its size. Far above any module; a long lossless stream is stored, not deflated.
constexpr std::uint64_t kLargestInflatedSong = 512u << 20;

// True when `name` is a ".." path component: the whole text between separators ('/' or '\').
bool isParentComponent(const char* begin, const char* end) {
    return end - begin == 2 && begin[0] == '.' && begin[1] == '.';
}

} // namespace

const char* songFileNameProblem(const char* name) {
    if (name[0] == '/' || name[0] == '\\')
        return "is absolute";
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (isParentComponent(component, p))
                return "has a \"..\" component";
            if (*p == '\0')
                return nullptr;
            component = p + 1;
        }
    }
}

std::string archivedSongEntryName(const char* name) {
    return std::string(kMusicFolder) + "/" + name;
}

std::optional<audio::ArchivedSongBytes> findArchivedSong(vfs::ZipArchive& archive, const char* archivePath,
                                                         const char* name) {
    if (name[0] == 0)
        return std::nullopt; // names no file, nor an entry
    const std::int32_t index = archive.findEntry(archivedSongEntryName(name).c_str());
    const vfs::ZipEntry* entry = index >= 0 ? archive.entryAt(std::uint32_t(index)) : nullptr;
    if (!entry)
        return std::nullopt;
    audio::ArchivedSongBytes bytes;
    if (entry->method == vfs::kZipMethodStored && entry->encryption != vfs::kZipEncrypted &&
        entry->compressedSize == entry->uncompressedSize && entry->uncompressedSize > 0) {
        bytes.path = archivePath;
        bytes.offset = entry->dataOffset;
        bytes.length = entry->uncompressedSize;
        return bytes;
    }
    std::optional<std::vector<std::uint8_t>> inflated = vfs::readEntryBytes(archive, index, kLargestInflatedSong);
    if (!inflated || inflated->empty())
        return std::nullopt;
    bytes.inflated = std::move(*inflated);
    return bytes;
}

} // namespace content
