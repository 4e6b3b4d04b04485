/*
 * Draws a disk's frames off screen as the player would show them. renderPreview checks the
 * options, loads the archive into a windowless DiskApp whose audio engine runs on a manual clock,
 * and starts the chosen song. For each requested frame it mixes audio up to that frame's song
 * time, holds the timeline's clock at the matching millisecond, draws, reads the back buffer back
 * and hands it to the sink.
 */
#include "app/DiskPreview.h"

#include "app/DiskApp.h"
#include "effects/Scene.h"
#include "host/gfx/Device.h"
#include "platform/pathText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace app {

namespace {

constexpr double kFramesPerSecond = 44100.0;
constexpr double kLongestSongTime = 24.0 * 3600.0; // seconds; beyond it sample frames overflow
constexpr std::uint32_t kAdvanceChunk = 44100;     // frames mixed at a time

std::string checkOptions(const PreviewOptions& options) {
    // The frame check below bounds the last frame's time: seconds 10, everySeconds 0.04 and frames
    // 3 end at 10.08 s.
    if (!std::isfinite(options.seconds) || options.seconds < 0.0 || options.seconds > kLongestSongTime)
        return "the time must lie between 0 and 86400 seconds";
    if (options.frames < 1)
        return "at least one frame must be drawn";
    if (!std::isfinite(options.everySeconds) || options.everySeconds < 0.0 ||
        options.seconds + options.everySeconds * (options.frames - 1) > kLongestSongTime)
        return "the frames must lie between 0 and 86400 seconds of song time";
    // Zero for both selects the disk's windowed size, so one alone is ambiguous.
    if ((options.width == 0) != (options.height == 0))
        return "give both the width and the height, or neither";
    if (options.song < 0)
        return "song numbers start at 0";
    return {};
}

} // namespace

bool renderPreview(const std::string& archivePath, const PreviewOptions& options, const PreviewSink& sink,
                   std::string& error) {
    error = checkOptions(options);
    if (!error.empty())
        return false;
    std::error_code failed;
    const std::filesystem::path archive = std::filesystem::absolute(platform::pathFromText(archivePath), failed);
    if (failed) {
        error = "\"" + archivePath + "\": " + failed.message();
        return false;
    }
    // The songs lie beside the archive, where the player would run.
    const std::string musicFolder = platform::pathText(archive.parent_path() / content::kMusicFolder);

    // Passing no instance means LoadArchive makes no window, given the off-screen display below.
    DiskApp disk{nullptr};
    // The main screen's clock runs with the song: it is held at the song time played.
    disk.timeline().advanceTo(0);
    if (!disk.audioEngine.initManualClock()) {
        error = "the audio engine's manual clock cannot start";
        return false;
    }
    const DiskApp::OffscreenDisplay display{options.width, options.height};
    if (!disk.LoadArchive(platform::pathText(archive).c_str(), &display, musicFolder.c_str())) {
        error = disk.loadError();
        disk.TearDown();
        return false;
    }
    const std::uint32_t songs = disk.player.songCount();
    // The max lets song 0 through on a disk with no songs; with 3 songs, song 3 is refused.
    if (std::uint32_t(options.song) >= std::max<std::uint32_t>(songs, 1)) {
        error = "there is no song " + std::to_string(options.song) + ": the disk has " + std::to_string(songs) +
                (songs == 1 ? " song" : " songs");
        disk.TearDown();
        return false;
    }
    if (songs > 0) {
        if (options.song == 0)
            disk.player.StartFirstSong();
        else
            disk.player.RunCommand(audio::kCommandPlaySong, options.song);
    }

    std::int64_t heard = 0; // sample frames played
    // Mixes in chunks of at most 44100 frames, then holds the main screen's clock at the heard
    // time, even when nothing was mixed: 88200 frames give 2000 ms.
    const auto playUntil = [&](std::int64_t target) {
        while (heard < target) {
            const auto chunk = std::uint32_t(std::min<std::int64_t>(target - heard, kAdvanceChunk));
            (void)disk.audioEngine.advance(chunk);
            heard += chunk;
        }
        disk.timeline().advanceTo(std::int64_t(double(heard) * 1000.0 / kFramesPerSecond));
    };
    // Rounded to the nearest sample frame: 1.5 s gives 66150.
    const auto framesAt = [](double seconds) { return std::int64_t(std::llround(seconds * kFramesPerSecond)); };

    if (options.song == 0) {
        // The intro is timed by the first song; the frame after it has passed starts the main
        // screen's clock.
        disk.DrawFrame();
        const std::int32_t introLength =
            disk.scenes.count() > 0 ? disk.scenes.get<effects::Scene>(0)->Length() : std::int32_t(0);
        // When the requested time passes the intro, one frame drawn just past it switches the
        // timeline to the main phase and stamps the intro's end from the held clock.
        if (framesAt(options.seconds) > introLength) {
            playUntil(std::int64_t(introLength) + 1);
            disk.DrawFrame();
        }
    } else {
        // Any later song is reached after the intro: the main screen's clock starts with the song.
        disk.timeline().startAtSong(options.song, 0);
    }

    const std::uint32_t width = disk.device->backBufferWidth();
    const std::uint32_t height = disk.device->backBufferHeight();
    // One buffer is reused for every frame, so the sink must copy what it keeps.
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    bool complete = true;
    for (std::int32_t index = 0; index < options.frames && complete; ++index) {
        const double seconds = options.seconds + options.everySeconds * index;
        playUntil(framesAt(seconds));
        disk.DrawFrame();
        if (disk.device->readBackBuffer(pixels.data(), pixels.size()) != 0) {
            error = "frame " + std::to_string(index) + " cannot be read back";
            complete = false;
            break;
        }
        // A false from the sink ends the loop and the preview returns false.
        complete = sink(PreviewFrame{index, seconds, width, height, pixels.data()}, error);
    }
    disk.TearDown();
    return complete;
}

} // namespace app
