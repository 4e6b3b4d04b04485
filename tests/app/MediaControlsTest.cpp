// What the desktop's media controls are told about a disk: its files as URLs and what plays.

#include "app/mediaControls.h"
#include "host/audio/constants.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaControls, FileUrlsAreAbsoluteWithWhatAUrlCannotHoldEscaped) {
    struct Case {
        const char* path;
        const char* workingDirectory;
        const char* url;
    };
    const Case cases[] = {
        {"music\\night-drive.mod", "/home/ann/disk", "file:///home/ann/disk/music/night-drive.mod"},
        {"musicdisk.mdp", "/", "file:///musicdisk.mdp"},
        {"/opt/disk/music/a.ogg", "/elsewhere", "file:///opt/disk/music/a.ogg"},
        {"music/Night Drive #1?%.xm", "/d", "file:///d/music/Night%20Drive%20%231%3F%25.xm"},
        {"music/caf\xc3\xa9\xe9.xm", "/d", "file:///d/music/caf%C3%A9%E9.xm"}, // bytes, as the name has them
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::fileUrl(c.path, c.workingDirectory), c.url) << c.path;
}

TEST(MediaControls, StatusIsStoppedAfterAStopPausedWhilePausedElsePlaying) {
    using host::media::PlaybackStatus;
    EXPECT_EQ(app::playbackStatus(true, host::audio::kActiveStopped), PlaybackStatus::Stopped);
    EXPECT_EQ(app::playbackStatus(false, host::audio::kActivePaused), PlaybackStatus::Paused);
    EXPECT_EQ(app::playbackStatus(false, host::audio::kActivePlaying), PlaybackStatus::Playing);
    // A song at its end, the next one not yet started by the frame's auto-advance.
    EXPECT_EQ(app::playbackStatus(false, host::audio::kActiveStopped), PlaybackStatus::Playing);
}

} // namespace
