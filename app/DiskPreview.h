#pragma once
// Frames of a disk drawn off screen as the player would show them, for authors checking a disk
// without running it and for tests: the chosen song plays from its start on the audio engine's
// manual clock, the scenes are picked and timed as the frame loop does it, and the main screen's
// clock runs with the song.

#include <cstdint>
#include <functional>
#include <string>

namespace app {

struct PreviewOptions {
    std::int32_t song = 0;      // index into the song list
    double seconds = 0.0;       // song time of the first frame
    std::uint32_t width = 0;    // back buffer pixels; 0 for either: the disk's windowed size
    std::uint32_t height = 0;
    std::int32_t frames = 1;    // frames drawn
    double everySeconds = 0.04; // song time between them
};

struct PreviewFrame {
    std::int32_t index = 0;
    double seconds = 0.0; // song time
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint32_t* pixels = nullptr; // width × height values 0xAARRGGBB, top row first
};

// Called once per frame; false stops the preview (which then fails with the sink's reason in
// `error`, if it set one).
using PreviewSink = std::function<bool(const PreviewFrame& frame, std::string& error)>;

// Loads the disk at `archivePath` (its songs are looked for in "music/" beside it, whatever the
// working directory) and hands options.frames frames to `sink`. Previews share no state: one may
// follow another of a different disk in the same process. False, with `error` saying what and where, when the
// disk cannot be loaded, the options make no sense for it, or a frame cannot be read back.
bool renderPreview(const std::string& archivePath, const PreviewOptions& options, const PreviewSink& sink,
                   std::string& error);

} // namespace app
