// The player over the engine's manual clock: songs, commands, positions, auto-advance, signals,
// teardown and the exit command.

#include "audio/Player.h"

#include "host/audio/proTrackerWriter.h"
#include "host/audio/testMedia.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace audio {
namespace {

using host::audio::kActivePaused;
using host::audio::kActivePlaying;
using host::audio::kActiveStopped;

// Loader flags given to the first song in the adding test; that song's channel is expected to
// report them back along with one more bit.
constexpr std::uint32_t kModuleFlags = host::audio::kSampleLoop | host::audio::kMusicRamp;

// Three songs in "music" of a temporary working directory: a module, a stream, a module.
class PlayerTest : public ::testing::Test {
  protected:
    // The manual clock must be set up first so engine.advance() alone moves playback. The songs
    // are written under "music" before the working directory moves into the folder, so the plain
    // names given to AddSong resolve there.
    void SetUp() override {
        ASSERT_TRUE(engine.initManualClock());
        previousDirectory = std::filesystem::current_path();
        const std::string music = folder.file("music");
        ASSERT_TRUE(std::filesystem::create_directory(music));
        ASSERT_TRUE(testmedia::writeProTrackerModule(music + "/one.mod", {.rows = 16}));
        ASSERT_TRUE(testmedia::writeTone(music + "/two.wav", {.frames = kToneFrames, .frequency = 440}));
        ASSERT_TRUE(testmedia::writeProTrackerModule(music + "/three.mod", {.rows = 8}));
        std::filesystem::current_path(folder.file(""));
    }
    // Restores the working directory so later tests do not run from inside this test's folder.
    void TearDown() override { std::filesystem::current_path(previousDirectory); }

    // Indices 0 to 2. Only the wav is added with the last argument true, and the adding test shows
    // it then loads as a stream channel, while the modules load as music channels.
    void addThreeSongs() {
        player.AddSong("one.mod", "One", 0, false);
        player.AddSong("two.wav", "Two", 0, true);
        player.AddSong("three.mod", "Three", 0, false);
    }
    // Only valid while there is a current song, since it dereferences the song found at that
    // index.
    [[nodiscard]] std::uint32_t currentState() {
        return engine.channelIsActive(player.songAt(std::uint32_t(player.currentSong()))->channel);
    }

    // Length of two.wav in frames.
    static constexpr std::int64_t kToneFrames = 10000;
    // Tests advance by this many frames to let a playing song run out. It is above kToneFrames and
    // sized for the 16-row module, the longest of the three.
    static constexpr std::int64_t kLongestSong = 16 * 882;

    testmedia::TemporaryFolder folder;
    std::filesystem::path previousDirectory;
    host::audio::Engine engine;
    // Holds the engine by reference, so it is declared after the engine to be built after it and
    // destroyed before it.
    Player player{engine};
};

// A file that fails to load still takes a slot. The first add makes song 0 current, and songAt
// past the end gives nullptr rather than failing.
TEST_F(PlayerTest, AddsSongsWithTheirPathsAndLoaderFlagsAndKeepsMissingOnes) {
    player.AddSong("one.mod", "One", std::int32_t(kModuleFlags), false);
    EXPECT_EQ(player.currentSong(), 0);
    player.AddSong("absent.mod", "Absent", 0, false);
    player.AddSong("two.wav", "Two", 0, true);
    ASSERT_EQ(player.songCount(), 3u);
    EXPECT_EQ(player.songAt(3), nullptr);
    EXPECT_EQ(player.currentSong(), 0);
    EXPECT_TRUE(player.stopped());

    // Expected state of each slot; flags 0 also means channelGetInfo is expected to fail.
    const struct {
        const char* path;
        const char* title;
        std::uint32_t flags; // 0: the file does not load
        std::uint32_t ctype;
    } expected[] = {
        {"music\\one.mod", "One", kModuleFlags | 0x20000, host::audio::kChannelTypeMusic},
        {"music\\absent.mod", "Absent", 0, 0},
        {"music\\two.wav", "Two", 0x20000, host::audio::kChannelTypeStream},
    };
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Song* song = player.songAt(i);
        EXPECT_STREQ(song->path, expected[i].path);
        // The path's block holds exactly the string and its terminator, e.g. "music\\one.mod" is
        // 13 characters, so 14 bytes.
        EXPECT_EQ(platform::memBlockSize(song->path), std::strlen(expected[i].path) + 1);
        EXPECT_STREQ(song->title, expected[i].title);
        host::audio::ChannelInfo info;
        EXPECT_EQ(engine.channelGetInfo(song->channel, &info), expected[i].flags != 0);
        EXPECT_EQ(info.flags, expected[i].flags);
        EXPECT_EQ(info.ctype, expected[i].ctype);
    }
}

// The state the current song is put into before the command under test runs.
enum class Mode { Playing, Paused, Stopped };

struct CommandCase {
    const char* name;
    std::int32_t fromSong;
    Mode from;
    std::int32_t code;
    std::int32_t argument;
    std::int32_t toSong;
    std::uint32_t toState;
    // The player's own stopped flag, checked separately from the channel's state.
    bool toStopped;
};

// PlaySong arguments 3 and -1 fall outside the three songs' indices 0 to 2, and codes 9 and -1
// match no command; each of these leaves song and state unchanged. Previous and Next start the new
// song playing whatever mode the old one was in.
const CommandCase kCommandCases[] = {
    {"PlayStartsAStoppedSong", 1, Mode::Stopped, kCommandPlay, 0, 1, kActivePlaying, false},
    {"PlayResumesAPausedSong", 1, Mode::Paused, kCommandPlay, 0, 1, kActivePlaying, false},
    {"PausePausesAPlayingSong", 1, Mode::Playing, kCommandPauseResume, 0, 1, kActivePaused, false},
    {"PauseResumesAPausedSong", 1, Mode::Paused, kCommandPauseResume, 0, 1, kActivePlaying, false},
    {"PauseLeavesAStoppedSongAlone", 1, Mode::Stopped, kCommandPauseResume, 0, 1, kActiveStopped, true},
    {"StopStopsAPlayingSong", 1, Mode::Playing, kCommandStop, 0, 1, kActiveStopped, true},
    {"StopStopsAPausedSong", 1, Mode::Paused, kCommandStop, 0, 1, kActiveStopped, true},
    {"PreviousGoesBackOne", 1, Mode::Paused, kCommandPrevious, 0, 0, kActivePlaying, false},
    {"PreviousOnTheFirstWrapsToTheLast", 0, Mode::Playing, kCommandPrevious, 0, 2, kActivePlaying, false},
    {"NextGoesOnOne", 1, Mode::Stopped, kCommandNext, 0, 2, kActivePlaying, false},
    {"NextOnTheLastWrapsToTheFirst", 2, Mode::Playing, kCommandNext, 0, 0, kActivePlaying, false},
    {"PlaySongJumps", 0, Mode::Stopped, kCommandPlaySong, 2, 2, kActivePlaying, false},
    {"PlaySongPastTheEndDoesNothing", 1, Mode::Paused, kCommandPlaySong, 3, 1, kActivePaused, false},
    {"PlaySongBelowZeroDoesNothing", 1, Mode::Playing, kCommandPlaySong, -1, 1, kActivePlaying, false},
    {"UnknownCodesDoNothing", 1, Mode::Paused, 9, 0, 1, kActivePaused, false},
    {"NegativeCodesDoNothing", 1, Mode::Playing, -1, 0, 1, kActivePlaying, false},
};

class PlayerCommandTest : public PlayerTest, public ::testing::WithParamInterface<CommandCase> {};

// Every case starts from a song that has really played for 100 frames, then pauses or stops it as
// the case asks, so the command always acts on a song that has a position.
TEST_P(PlayerCommandTest, MovesThePlayerToTheExpectedState) {
    const CommandCase& c = GetParam();
    addThreeSongs();
    player.RunCommand(kCommandPlaySong, c.fromSong);
    engine.advance(100);
    if (c.from != Mode::Playing)
        player.RunCommand(c.from == Mode::Paused ? kCommandPauseResume : kCommandStop, 0);
    const Song* previous = player.songAt(std::uint32_t(c.fromSong));

    player.RunCommand(c.code, c.argument);
    EXPECT_EQ(player.currentSong(), c.toSong);
    EXPECT_EQ(currentState(), c.toState);
    EXPECT_EQ(player.stopped(), c.toStopped);
    EXPECT_FALSE(player.commandBusy());
    // Moving to another song must stop the old song's channel, not leave it playing or paused
    // underneath.
    if (c.toSong != c.fromSong) {
        EXPECT_EQ(engine.channelIsActive(previous->channel), kActiveStopped);
    }
}

// Names each instance after its case, e.g. Commands/PlayerCommandTest.PlayStartsAStoppedSong.
INSTANTIATE_TEST_SUITE_P(Commands, PlayerCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Traces the position through 1000 frames played (4000 bytes, 4 per frame), 500 paused (still
// 1000), 10 more after resuming (1010), a stop (0), then 10 after playing again (10).
TEST_F(PlayerTest, PlayAfterPauseContinuesButAfterStopStartsOver) {
    addThreeSongs();
    player.StartFirstSong();
    engine.advance(1000);
    EXPECT_EQ(player.CurrentSongFrames(), 1000);
    EXPECT_EQ(player.SampleBytePosition(), 4000);

    player.RunCommand(kCommandPauseResume, 0);
    engine.advance(500);
    EXPECT_EQ(player.CurrentSongFrames(), 1000) << "a paused song reports where it paused";
    player.RunCommand(kCommandPlay, 0);
    engine.advance(10);
    EXPECT_EQ(player.CurrentSongFrames(), 1010);

    player.RunCommand(kCommandStop, 0);
    EXPECT_EQ(player.CurrentSongFrames(), 0) << "a stopped song has no position";
    player.RunCommand(kCommandPlay, 0);
    engine.advance(10);
    EXPECT_EQ(player.CurrentSongFrames(), 10);

    player.RunCommand(kCommandPlaySong, 0); // the current song, from its start again
    EXPECT_EQ(player.CurrentSongFrames(), 0);
}

// 50 percent gives 0.5; 150 is out of range and leaves the volume at 0.5. The exit handler gets 0
// whatever argument the command carries, here 7.
TEST_F(PlayerTest, VolumeIsAPercentageAndExitCallsTheHandlerWithZero) {
    player.RunCommand(kCommandSetVolume, 50);
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.5f);
    player.RunCommand(kCommandSetVolume, 150); // refused by the engine, not clamped
    EXPECT_FLOAT_EQ(engine.getVolume(), 0.5f);

    static int exitCode = -1;
    player.setExitHandler([](int code) { exitCode = code; });
    player.RunCommand(kCommandExit, 7);
    EXPECT_EQ(exitCode, 0);
}

// The child makes stderr fully buffered with room to spare, so "pending output" reaches the pipe
// only if the exit flushes streams, while "teardown ran" appears only if atexit functions run.
TEST(PlayerExit, EndsTheProcessAtOnceWithoutRunningTeardownButFlushesOutput) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto exitWithDefaultHandler = [] {
        static char buffer[256];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer); // nothing reaches the pipe unflushed
        std::atexit(+[] { std::fputs("teardown ran", stderr); });
        std::fputs("pending output", stderr);
        host::audio::Engine engine;
        Player player(engine);
        player.RunCommand(kCommandExit, 0);
    };
    EXPECT_EXIT(exitWithDefaultHandler(), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::HasSubstr("pending output"),
                                 ::testing::Not(::testing::HasSubstr("teardown ran"))));
}

// Song 2 is the last, so when it ends the player wraps to song 0, starting it from frame 0; when
// song 0 ends it moves to song 1.
TEST_F(PlayerTest, AutoAdvancePlaysTheNextSongWhenOneEndsAndWraps) {
    addThreeSongs();
    player.RunCommand(kCommandPlaySong, 2);
    player.AutoAdvance();
    EXPECT_EQ(player.currentSong(), 2) << "a playing song is not skipped";

    engine.advance(std::uint32_t(kLongestSong));
    player.AutoAdvance();
    EXPECT_EQ(player.currentSong(), 0);
    EXPECT_EQ(currentState(), kActivePlaying);
    EXPECT_EQ(player.CurrentSongFrames(), 0);
    EXPECT_FALSE(player.stopped());

    engine.advance(std::uint32_t(kLongestSong));
    player.AutoAdvance();
    EXPECT_EQ(player.currentSong(), 1);
}

// The absent song is put first, so StartFirstSong lands on a song with no channel and AutoAdvance
// must move past it to song 1. After that, neither a stopped song nor a paused one is advanced,
// even once the clock has run past its end.
TEST_F(PlayerTest, AutoAdvanceWaitsWhileStoppedOrPausedButSkipsSongsThatDidNotLoad) {
    player.AddSong("absent.mod", "Absent", 0, false);
    addThreeSongs();
    player.StartFirstSong();
    EXPECT_EQ(player.SampleBytePosition(), -1) << "the failed query's low 32 bits";
    player.AutoAdvance();
    EXPECT_EQ(player.currentSong(), 1);

    player.RunCommand(kCommandStop, 0);
    player.AutoAdvance();
    EXPECT_EQ(player.currentSong(), 1);
    EXPECT_EQ(currentState(), kActiveStopped);

    player.RunCommand(kCommandPlay, 0);
    player.RunCommand(kCommandPauseResume, 0);
    engine.advance(std::uint32_t(kLongestSong));
    player.AutoAdvance();
    EXPECT_EQ(player.currentSong(), 1);
    EXPECT_EQ(currentState(), kActivePaused);
}

// A raised signal is taken exactly once; signals never raised (4, 9) and negative numbers are
// never taken.
TEST_F(PlayerTest, SignalsAreTakenOnceAndNegativeOnesIgnored) {
    player.RunCommand(kCommandRaiseSignal, 5);
    player.RaiseSignal(5); // raising a raised signal changes nothing
    player.RaiseSignal(-1);
    EXPECT_TRUE(player.TakeSignal(5));
    for (const std::int32_t n : {5, 4, 9, -1})
        EXPECT_FALSE(player.TakeSignal(n)) << n;
}

// The size is one above the highest signal raised: 5 gives 6, then 6 gives 7, and 3 leaves it at
// 7. Signals 3 and 6 share the word already allocated for 5, so the allocation count stays the
// same; 70 needs a larger block.
TEST(SignalSet, GrowsToTheHighestSignalAndAllocatesOnlyForNewWords) {
    SignalSet signals;
    ASSERT_TRUE(signals.raise(5));
    EXPECT_EQ(signals.size(), 6u);
    const std::uint32_t allocations = platform::memStatistics().allocations;
    ASSERT_TRUE(signals.raise(6) && signals.raise(3));
    EXPECT_EQ(platform::memStatistics().allocations, allocations);
    EXPECT_EQ(signals.size(), 7u);

    ASSERT_TRUE(signals.raise(70)); // a larger block: earlier bits survive, new ones are clear
    EXPECT_EQ(signals.size(), 71u);
    // Runs one past size (71) to check that take outside the set is false.
    for (std::int32_t n = 0; n < 72; ++n)
        EXPECT_EQ(signals.take(n), n == 3 || n == 5 || n == 6 || n == 70) << n;
}

// A signal number comes from the content: one above kMaxSignal is never raised (as a negative one
// is not), so a button cannot make the set grow to hundreds of megabytes.
TEST(SignalSet, SignalsAboveTheHighestAreNeverRaisedAndCostNothing) {
    // Each refused number leaves the set empty. Raising kMaxSignal itself succeeds, and a later
    // refused raise does not shrink or grow the set.
    SignalSet signals;
    for (const std::int32_t n : {kMaxSignal + 1, std::int32_t(1) << 24, INT32_MAX}) {
        EXPECT_FALSE(signals.raise(n)) << n;
        EXPECT_EQ(signals.size(), 0u) << n;
        EXPECT_FALSE(signals.take(n)) << n;
    }
    ASSERT_TRUE(signals.raise(kMaxSignal));
    EXPECT_EQ(signals.size(), std::uint32_t(kMaxSignal) + 1);
    EXPECT_FALSE(signals.raise(INT32_MAX));
    EXPECT_EQ(signals.size(), std::uint32_t(kMaxSignal) + 1);
    EXPECT_TRUE(signals.take(kMaxSignal));
}

// An unchanged live-block count shows the refused signal allocated nothing, while kMaxSignal
// through the same command still works.
TEST_F(PlayerTest, AButtonRaisingAnAbsurdSignalDoesNothing) {
    const std::uint32_t liveBlocks = platform::memStatistics().liveBlocks;
    player.RunCommand(kCommandRaiseSignal, INT32_MAX);
    EXPECT_EQ(platform::memStatistics().liveBlocks, liveBlocks);
    EXPECT_FALSE(player.TakeSignal(INT32_MAX));
    player.RunCommand(kCommandRaiseSignal, kMaxSignal);
    EXPECT_TRUE(player.TakeSignal(kMaxSignal));
}

// Tries every command code from kCommandPlay through kCommandPlaySong with no songs added; none
// may pick a song, start playback or leave a command pending.
TEST_F(PlayerTest, AnEmptyListIgnoresCommandsAndHasNoPosition) {
    for (std::int32_t code = kCommandPlay; code <= kCommandPlaySong; ++code) {
        player.RunCommand(code, 0);
        EXPECT_EQ(player.currentSong(), -1) << code;
        EXPECT_TRUE(player.stopped()) << code;
        EXPECT_FALSE(player.commandBusy()) << code;
    }
    player.StartFirstSong();
    player.AutoAdvance();
    EXPECT_EQ(player.currentSong(), -1);
    // With no song, both position queries give 0, unlike the -1 of a failed query on a song that
    // did not load.
    EXPECT_EQ(player.CurrentSongFrames(), 0);
    EXPECT_EQ(player.SampleBytePosition(), 0);
}

// The count is taken before any song is added, so getting back to it shows the titles, paths and
// channels were all freed.
TEST_F(PlayerTest, FreeSongsStopsAndFreesStreamsAndModules) {
    const std::uint32_t liveBlocks = platform::memStatistics().liveBlocks;
    addThreeSongs();
    player.AddSong("absent.mod", "Absent", 0, false);
    player.RunCommand(kCommandPlaySong, 1);
    // Handles are copied out first because the songs are gone after FreeSongs; only the three
    // loaded songs have channels to check.
    host::audio::Handle channels[3];
    for (std::uint32_t i = 0; i < 3; ++i)
        channels[i] = player.songAt(i)->channel;

    player.FreeSongs();
    EXPECT_TRUE(player.stopped());
    EXPECT_EQ(player.songCount(), 0u);
    EXPECT_EQ(player.currentSong(), -1);
    host::audio::ChannelInfo info;
    for (const host::audio::Handle channel : channels)
        EXPECT_FALSE(engine.channelGetInfo(channel, &info)) << channel;
    EXPECT_EQ(platform::memStatistics().liveBlocks, liveBlocks);

    // Next would wrap over the song count, which is now zero, so it must leave the player without
    // a current song.
    player.RunCommand(kCommandNext, 0); // nothing left to index
    EXPECT_EQ(player.currentSong(), -1);
}

} // namespace
} // namespace audio
