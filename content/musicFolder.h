#pragma once
// The folder a disk's songs come from and the rule that keeps every song inside it: one rule for
// the player's loader and for the authoring tool's build and check, so that the tool never passes
// a disk the player refuses.

#include "audio/Player.h"

#include <optional>
#include <string>

namespace vfs {
class ZipArchive;
}

namespace content {

// Songs lie in this folder beside the disk's archive; the player finds it in its working
// directory.
inline constexpr const char* kMusicFolder = audio::kDefaultMusicFolder;

// Why a song's file name would not stay inside the music folder; null when it does. The path
// opened is "<music folder>\<name>" and both separators count on this platform: an absolute name
// or one with a ".." component leaves the folder. The name ends at its first zero byte, as the
// configuration stores it. An empty name stays: it names no file, so the song keeps channel 0
// and plays nothing, as any song that does not load.
[[nodiscard]] const char* songFileNameProblem(const char* name);

// The entry of the disk's archive that holds a song when the music folder lacks its file (a disk
// released as one file carries its songs so): "music/<name>". The archive looks '\' up as '/'.
[[nodiscard]] std::string archivedSongEntryName(const char* name);

// Where the bytes of song file `name` lie in the disk's archive (the file `archivePath`): a stored
// entry as a byte range of the file, a compressed one inflated (up to a limit far above any
// module). Nothing when the archive has no readable entry for it, or the name is empty.
[[nodiscard]] std::optional<audio::ArchivedSongBytes> findArchivedSong(vfs::ZipArchive& archive,
                                                                       const char* archivePath, const char* name);

} // namespace content
