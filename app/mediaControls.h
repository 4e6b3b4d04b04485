#pragma once
// The disk as the desktop's media controls see it (host/media): its title, its songs with their
// titles, lengths and files, what plays, and the requests the controls send, which take the same
// way as the keys' (the input queue) or, for raising the window and quitting, the window's.

#include "host/media/MediaBus.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace audio {
class Player;
}

namespace app {

// The name the player is known by on the desktop: its desktop entry's, and part of its bus name.
inline constexpr const char* kApplicationName = "musicdisk";

// An absolute "file://" URL of `path` ('\' or '/' between folders; relative to `workingDirectory`
// unless it starts with '/'). Every byte but the letters, digits and the few marks a path may
// hold as they are is written as %XX, so that any file name gives a valid URL.
[[nodiscard]] std::string fileUrl(std::string_view path, std::string_view workingDirectory);

// The disk for the controls: `title` (Windows-1252) as the player's identity and every song's
// album, each song's title, length and file (`archivePath` for a song read from the archive).
// Main thread, before the render thread starts or while it cannot change the song list.
[[nodiscard]] host::media::PlayerDescription describeDisk(const audio::Player& player, const char* title,
                                                          std::string_view archivePath,
                                                          std::string_view workingDirectory);

// The status the controls show for the player's flag `stopped` and the current channel's state.
[[nodiscard]] host::media::PlaybackStatus playbackStatus(bool stopped, std::uint32_t channelState);

} // namespace app
