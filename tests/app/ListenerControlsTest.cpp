// What a listener's keys and the desktop's media controls ask of the player, carried out as the
// render thread carries them out.

#include "app/listenerControls.h"

#include "audio/Player.h"
#include "host/audio/proTrackerWriter.h"
#include "host/audio/testMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app {
namespace {

class ListenerControlsTest : public ::testing::Test {
  protected:
    // The manual clock makes engine time move only through advance. Each module is 64 rows and is
    // added with the temporary folder as the place its file is looked up.
    void SetUp() override {
        ASSERT_TRUE(engine.initManualClock());
        for (const char* name : {"one.mod", "two.mod"}) {
            ASSERT_TRUE(testmedia::writeProTrackerModule(folder.file(name), {.rows = 64}));
            player.AddSong(name, name, 0, false, folder.file("").c_str());
        }
    }
    // Carries out the action as the render thread would, then advances 64 frames so the engine
    // acts on the resulting command before the state is read.
    void apply(ListenerAction action, std::int32_t argument = 0, float value = 0.0f) {
        controls.apply(player, action, argument, value);
        engine.advance(64); // a frame's worth of time
    }
    // The activity state of the channel playing the current song.
    [[nodiscard]] std::uint32_t state() {
        return engine.channelIsActive(player.songAt(std::uint32_t(player.currentSong()))->channel);
    }

    testmedia::TemporaryFolder folder;
    host::audio::Engine engine;
    audio::Player player{engine};
    ListenerControls controls;
};

TEST_F(ListenerControlsTest, PlayPauseStartsPausesAndResumesAndPauseNeverResumes) {
    apply(ListenerAction::PlayPause);
    EXPECT_EQ(state(), host::audio::kActivePlaying) << "a stopped song plays";
    apply(ListenerAction::PlayPause);
    EXPECT_EQ(state(), host::audio::kActivePaused);
    apply(ListenerAction::Pause);
    EXPECT_EQ(state(), host::audio::kActivePaused) << "Pause leaves a paused song paused";
    apply(ListenerAction::Play);
    EXPECT_EQ(state(), host::audio::kActivePlaying);
    apply(ListenerAction::Stop);
    EXPECT_EQ(state(), host::audio::kActiveStopped);
    apply(ListenerAction::PlayPause);
    EXPECT_EQ(state(), host::audio::kActivePlaying);

    // With two songs, song 2 does not exist; the request is ignored and song 0 stays.
    apply(ListenerAction::PlaySong, 2);
    EXPECT_EQ(player.currentSong(), 0) << "no third song";
    // From song 0, Previous wraps round to the last song, 1.
    apply(ListenerAction::Previous);
    EXPECT_EQ(player.currentSong(), 1) << "previous wraps round";
    apply(ListenerAction::PlaySong, 0);
    EXPECT_EQ(player.currentSong(), 0);
}

TEST_F(ListenerControlsTest, VolumeStepsStayWithinTheRangeAndMuteGivesTheVolumeBack) {
    ASSERT_TRUE(engine.setVolume(0.93f));
    // A step of 5 moves the volume by 0.05: 0.93 becomes 0.98, and the next step clamps at 1.0.
    apply(ListenerAction::VolumeStep, 5);
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.98f);
    apply(ListenerAction::VolumeStep, 5);
    EXPECT_EQ(engine.getVolume(), 1.0f);
    // Twenty −0.05 steps already reach zero from 1.0; the extra step shows the floor holds at 0.
    for (int i = 0; i < 21; ++i)
        apply(ListenerAction::VolumeStep, -5);
    EXPECT_EQ(engine.getVolume(), 0.0f);

    apply(ListenerAction::SetVolume, 0, 0.4f);
    // Mute sets the volume to 0 and remembers 0.4, which the next toggle restores.
    apply(ListenerAction::ToggleMute);
    EXPECT_EQ(engine.getVolume(), 0.0f);
    EXPECT_TRUE(controls.muted());
    apply(ListenerAction::ToggleMute);
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.4f);
    // A step while muted starts from silence and ends the mute.
    apply(ListenerAction::ToggleMute);
    // Stepping while muted starts from 0, giving 0.05, and clears the muted flag.
    apply(ListenerAction::VolumeStep, 5);
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.05f);
    EXPECT_FALSE(controls.muted());

    // A NaN volume is ignored, leaving 0.05; an out-of-range 7.0 is clamped to 1.0.
    apply(ListenerAction::SetVolume, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.05f);
    apply(ListenerAction::SetVolume, 0, 7.0f);
    EXPECT_EQ(engine.getVolume(), 1.0f);
}

} // namespace
} // namespace app
