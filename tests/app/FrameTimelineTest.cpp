// The frame timeline on its own: the phase change at the intro's end, a start at a later song, a
// clock held by its owner, and timelines that share nothing.

#include "app/FrameTimeline.h"

#include <gtest/gtest.h>

namespace {

using app::FrameTimeline;

constexpr std::int32_t kSecond = 44100; // sample frames

// The intro lasts while the song frame count is at most the intro's length. The first call past it
// switches to the main phase and records the clock's reading then (7000 ms) as the main screen's
// zero.
TEST(FrameTimeline, TheIntroEndsAtTheFirstFramePastItsLengthAndStartsTheMainScreensClock) {
    std::int64_t milliseconds = 5000;
    FrameTimeline timeline([&] { return milliseconds; });
    EXPECT_EQ(timeline.sceneState(), app::kIntroPhase);
    // The second argument is the intro's length: equal counts still belong to the intro, so the
    // bound is inclusive.
    EXPECT_TRUE(timeline.stillInIntro(10 * kSecond, 10 * kSecond)) << "the intro's last frame is its length";
    milliseconds = 7000;
    EXPECT_FALSE(timeline.stillInIntro(10 * kSecond + 1, 10 * kSecond));
    EXPECT_EQ(timeline.sceneState(), app::kMainPhase);
    EXPECT_EQ(timeline.introEndClock(), 7000);
    EXPECT_EQ(timeline.mainScreenFrames(), 0);

    milliseconds = 8500;
    // 8500 − 7000 = 1500 ms since the intro ended; at 44.1 frames per millisecond that is 66150
    // frames, one and a half seconds.
    EXPECT_EQ(timeline.mainScreenFrames(), kSecond + kSecond / 2);
    // Once in the main phase, even a song position of zero keeps it there, and the recorded intro
    // end clock stays put.
    EXPECT_FALSE(timeline.stillInIntro(0, 10 * kSecond)) << "the phase never returns to the intro";
    EXPECT_EQ(timeline.introEndClock(), 7000);
}

// The position is divided by four with the remainder dropped: 4 × 44100 + 3 bytes read back as
// 44100 frames.
TEST(FrameTimeline, TheSongPositionIsKeptInBytesAndReadInFrames) {
    FrameTimeline timeline([] { return std::int64_t(0); });
    timeline.setSongPosition(4 * kSecond + 3);
    EXPECT_EQ(timeline.songPosition(), 4 * kSecond + 3);
    EXPECT_EQ(timeline.songFrames(), kSecond);
    timeline.setSongPosition(-1); // a failed position read: all ones
    // A position of −1 reads back as zero frames, not as a huge or negative count.
    EXPECT_EQ(timeline.songFrames(), 0);
}

TEST(FrameTimeline, StartingAtALaterSongStartsTheMainScreensClockWithIt) {
    FrameTimeline timeline;
    timeline.advanceTo(3000);
    // The second argument becomes the intro end clock, so the held 3000 ms is the main screen's
    // zero.
    timeline.startAtSong(2, 3000);
    EXPECT_EQ(timeline.sceneState(), app::kMainPhase);
    EXPECT_EQ(timeline.introEndClock(), 3000);
    EXPECT_FALSE(timeline.stillInIntro(0, 10 * kSecond));
    timeline.advanceTo(5000);
    // 5000 − 3000 = 2000 ms, which is two seconds of frames.
    EXPECT_EQ(timeline.mainScreenFrames(), 2 * kSecond);

    timeline.startAtSong(0, 5000); // song 0 opens the disk: the intro again
    EXPECT_EQ(timeline.sceneState(), app::kIntroPhase);
    EXPECT_TRUE(timeline.stillInIntro(kSecond, 10 * kSecond));
}

// advanceTo pins now() to its value and stops calling the clock function; only setClock replaces
// the source again.
TEST(FrameTimeline, AdvanceToHoldsTheClockUntilAnotherClockIsSet) {
    std::int64_t milliseconds = 99999;
    FrameTimeline timeline([&] { return milliseconds; });
    EXPECT_EQ(timeline.now(), 99999);
    timeline.advanceTo(40);
    milliseconds = 123456;
    EXPECT_EQ(timeline.now(), 40);
    timeline.advanceTo(1040);
    EXPECT_EQ(timeline.now(), 1040);
    timeline.setClock([] { return std::int64_t(7); });
    EXPECT_EQ(timeline.now(), 7);
}

TEST(FrameTimeline, TwoTimelinesInOneProcessShareNothing) {
    std::int64_t firstClock = 1000;
    std::int64_t secondClock = 50000;
    FrameTimeline first([&] { return firstClock; });
    FrameTimeline second([&] { return secondClock; });
    // Two frames against a length of one ends the first timeline's intro at its clock, 1000 ms.
    EXPECT_FALSE(first.stillInIntro(2, 1));
    EXPECT_EQ(second.sceneState(), app::kIntroPhase);
    EXPECT_TRUE(second.stillInIntro(1, 1));

    second.advanceTo(10);
    firstClock = 2000;
    EXPECT_EQ(first.now(), 2000) << "holding one timeline's clock leaves the other's running";
    // The first timeline's own clock moved from 1000 to 2000 ms: one second.
    EXPECT_EQ(first.mainScreenFrames(), kSecond);
    second.startAtSong(1, 0);
    // The held clock of 10 ms minus the given intro end of 0 gives 10 ms, that is 441 frames.
    EXPECT_EQ(second.mainScreenFrames(), 441);
    EXPECT_EQ(first.introEndClock(), 1000);
}

} // namespace
