// The engine on its manual clock: playback state, positions, ends, loops, handles, volume.

#include "host/audio/Engine.h"

#include "testMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

namespace host::audio {
namespace {

using testmedia::ProTrackerSong;
using testmedia::Tone;

// Each test gets a new engine on the manual clock, where nothing is mixed until advance is called,
// so positions move by exactly the frame counts a test passes in. Members are destroyed in reverse
// order, so the engine goes before the folder that holds its files.
class EngineTest : public ::testing::Test {
  protected:
    // ASSERT_TRUE inside SetUp ends the test at once if the clock cannot start, so every test body
    // below can assume an initialised engine.
    void SetUp() override { ASSERT_TRUE(engine.initManualClock()); }

    // Writes the song to a new numbered file in the temporary folder and loads it. The shared
    // counter keeps file names unique, so a later load never overwrites a file that an earlier
    // handle was loaded from. A failed load returns handle 0, which callers check.
    Handle loadModule(const ProTrackerSong& song, std::uint32_t flags = kMusicPrescan) {
        const std::string path = folder.file("song" + std::to_string(files++) + ".mod");
        EXPECT_TRUE(testmedia::writeProTrackerModule(path, song));
        return engine.musicLoad(path.c_str(), 0, 0, flags, 0);
    }
    // Works like loadModule but for sampled tones. The extension only changes the file name given
    // to writeTone.
    Handle loadTone(const Tone& tone, std::uint32_t flags = kStreamPrescan, const char* extension = "wav") {
        const std::string path = folder.file("tone" + std::to_string(files++) + "." + extension);
        EXPECT_TRUE(testmedia::writeTone(path, tone));
        return engine.streamCreateFile(path.c_str(), 0, 0, flags);
    }
    // Byte positions count four bytes per output frame, matching the two 16-bit samples per frame
    // that advance writes. For example, 4000 bytes after advance(1000) reads as 1000 frames.
    std::uint64_t frames(Handle channel) { return engine.channelGetPosition(channel, kPositionBytes) / 4; }

    testmedia::TemporaryFolder folder;
    Engine engine;
    // Shared by both loaders, so a module and a tone in one test never get the same file name.
    int files = 0;
};

// Traces one channel through every state. Pause and stop both freeze the position while the clock
// keeps mixing. Play without restart continues from the frozen frame, and play with restart jumps
// back to frame 0.
TEST_F(EngineTest, PauseResumeStopAndRestartMoveThePositionAsHeard) {
    const Handle song = loadModule({.rows = 64});
    ASSERT_NE(song, 0u);
    EXPECT_EQ(engine.channelIsActive(song), kActiveStopped);
    EXPECT_EQ(frames(song), 0u);

    ASSERT_TRUE(engine.channelPlay(song, true));
    EXPECT_EQ(engine.channelIsActive(song), kActivePlaying);
    engine.advance(1000);
    // The raw byte position: 1000 frames times 4 bytes.
    EXPECT_EQ(engine.channelGetPosition(song, kPositionBytes), 4000u);

    ASSERT_TRUE(engine.channelPause(song));
    EXPECT_EQ(engine.channelIsActive(song), kActivePaused);
    engine.advance(500);
    // The 500 frames mixed while the channel was paused are not counted.
    EXPECT_EQ(frames(song), 1000u);
    ASSERT_TRUE(engine.channelPlay(song, false));
    engine.advance(100);
    EXPECT_EQ(frames(song), 1100u);

    ASSERT_TRUE(engine.channelStop(song));
    EXPECT_EQ(engine.channelIsActive(song), kActiveStopped);
    engine.advance(300);
    // The 300 frames mixed after the stop are not counted either. Unlike an ended channel, a
    // stopped one keeps its position for the next play.
    EXPECT_EQ(frames(song), 1100u);
    ASSERT_TRUE(engine.channelPlay(song, false)); // a stopped channel resumes where it stopped
    engine.advance(100);
    EXPECT_EQ(frames(song), 1200u);

    // Restart resets the position to 0 at once, before any frame is mixed.
    ASSERT_TRUE(engine.channelPlay(song, true));
    EXPECT_EQ(frames(song), 0u);
    engine.advance(10);
    EXPECT_EQ(frames(song), 10u);
}

// Calling play without restart on a channel that is already playing returns true, and it neither
// rewinds nor skips: the next mixed frame is frame 701.
TEST_F(EngineTest, PlayWithoutRestartLeavesAPlayingChannelAlone) {
    const Handle song = loadModule({.rows = 64});
    ASSERT_TRUE(engine.channelPlay(song, true));
    engine.advance(700);
    EXPECT_TRUE(engine.channelPlay(song, false));
    EXPECT_EQ(frames(song), 700u);
    engine.advance(1);
    EXPECT_EQ(frames(song), 701u);
}

// Pause returns false on a channel that was never played and on one that is already paused. The
// failed second call leaves the state paused.
TEST_F(EngineTest, PauseActsOnlyOnAPlayingChannel) {
    const Handle song = loadModule({.rows = 64});
    EXPECT_FALSE(engine.channelPause(song));
    ASSERT_TRUE(engine.channelPlay(song, true));
    ASSERT_TRUE(engine.channelPause(song));
    EXPECT_FALSE(engine.channelPause(song));
    EXPECT_EQ(engine.channelIsActive(song), kActivePaused);
}

// Runs the same end check on a module and on a tone of the same frame length, so both kinds must
// end on exactly the same frame.
TEST_F(EngineTest, ChannelsStopOnlyOnceTheirLastFrameIsHeard) {
    const ProTrackerSong song{.rows = 5, .speed = 1};
    // The module's length in output frames, computed by the test-media helper from its rows and
    // speed. The tone is written with this same frame count.
    const auto length = std::uint64_t(testmedia::proTrackerFrames(song));
    const Handle channels[] = {loadModule(song), loadTone({.frames = std::int64_t(length)})};
    for (const Handle channel : channels) {
        SCOPED_TRACE(channel);
        ASSERT_NE(channel, 0u);
        // Length is reported in bytes, 4 per frame.
        EXPECT_EQ(engine.channelGetLength(channel, kPositionBytes), length * 4);
        ASSERT_TRUE(engine.channelPlay(channel, true));
        // After length - 1 frames, one frame is still unheard, so the channel must still report
        // playing. The single next frame stops it with the position at exactly length.
        engine.advance(std::uint32_t(length - 1));
        EXPECT_EQ(engine.channelIsActive(channel), kActivePlaying);
        engine.advance(1);
        EXPECT_EQ(engine.channelIsActive(channel), kActiveStopped);
        EXPECT_EQ(frames(channel), length);
        // The position does not run past the end while the clock keeps mixing.
        engine.advance(1000);
        EXPECT_EQ(frames(channel), length);
        // Pause fails on an ended channel, just as it does on a stopped one.
        EXPECT_FALSE(engine.channelPause(channel));
        // An ended channel has nothing left to resume: play starts it again.
        ASSERT_TRUE(engine.channelPlay(channel, false));
        EXPECT_EQ(frames(channel), 0u);
        engine.advance(10);
        EXPECT_EQ(frames(channel), 10u);
        EXPECT_TRUE(engine.channelStop(channel));
    }
}

TEST_F(EngineTest, ARestartPlaysTheSameSoundAgain) {
    // The stream is resampled, so the resampler's state has to start over too.
    const Handle channels[] = {loadModule({.rows = 4, .voices = 4}),
                               loadTone({.rate = 48000, .frames = 4800, .frequency = 1000})};
    for (const Handle channel : channels) {
        SCOPED_TRACE(channel);
        // Each buffer holds 5000 interleaved stereo frames, two samples per frame. Both sounds are
        // shorter than 5000 frames, so the channel has ended before the restart, as the ASSERT
        // below confirms.
        std::vector<std::int16_t> first(2 * 5000), again(2 * 5000);
        ASSERT_TRUE(engine.channelPlay(channel, true));
        engine.advance(5000, first.data());
        ASSERT_EQ(engine.channelIsActive(channel), kActiveStopped);
        ASSERT_TRUE(engine.channelPlay(channel, true));
        engine.advance(5000, again.data());
        EXPECT_EQ(first, again);
        // Makes sure the renders hold real signal, so two silent buffers cannot pass the equality
        // check.
        EXPECT_GT(*std::max_element(first.begin(), first.end()), 1000);
    }
}

// Both kinds are loaded with kSampleLoop. After ten full passes plus 7 frames they still report
// playing, and the position keeps counting up to 10 * length + 7 rather than wrapping back to the
// offset within the current pass.
TEST_F(EngineTest, LoopingChannelsNeverEnd) {
    const ProTrackerSong song{.rows = 3, .speed = 1};
    const auto length = std::uint32_t(testmedia::proTrackerFrames(song));
    const Handle channels[] = {loadModule(song, kMusicPrescan | kSampleLoop),
                               loadTone({.frames = length}, kStreamPrescan | kSampleLoop)};
    for (const Handle channel : channels) {
        SCOPED_TRACE(channel);
        ASSERT_TRUE(engine.channelPlay(channel, true));
        engine.advance(10 * length + 7);
        EXPECT_EQ(engine.channelIsActive(channel), kActivePlaying);
        EXPECT_EQ(frames(channel), 10u * length + 7);
        ASSERT_TRUE(engine.channelStop(channel));
    }
}

// Checks that a looping module keeps producing sound, not only that its position advances. The
// code treats the last 1764 frames (3528 samples) as the last pass, and more than 100 of those
// samples must exceed 1000 in magnitude.
TEST_F(EngineTest, LoopingModuleKeepsSounding) {
    const Handle channel = loadModule({.rows = 2, .speed = 1}, kSampleLoop);
    ASSERT_TRUE(engine.channelPlay(channel, true));
    std::vector<std::int16_t> out(2 * 8820);
    engine.advance(8820, out.data());
    int loudInLastPass = 0;
    for (std::size_t i = out.size() - 2 * 1764; i < out.size(); ++i)
        loudInLastPass += std::abs(out[i]) > 1000;
    EXPECT_GT(loudInLastPass, 100);
}

// Handle 0 and a freed handle must behave alike. Every command returns false, the state query
// reports stopped, position and length return kPositionFailed, and both free calls fail.
TEST_F(EngineTest, Handle0AndFreedHandlesAreRejectedAndReportStopped) {
    const Handle freed = loadTone({});
    ASSERT_TRUE(engine.channelPlay(freed, true));
    // The channel is freed while it is playing, so freeing does not require stopping first.
    ASSERT_TRUE(engine.streamFree(freed));
    for (const Handle channel : {Handle(0), freed}) {
        SCOPED_TRACE(channel);
        EXPECT_FALSE(engine.channelPlay(channel, true));
        EXPECT_FALSE(engine.channelPlay(channel, false));
        EXPECT_FALSE(engine.channelPause(channel));
        EXPECT_FALSE(engine.channelStop(channel));
        EXPECT_EQ(engine.channelIsActive(channel), kActiveStopped);
        EXPECT_EQ(engine.channelGetPosition(channel, kPositionBytes), kPositionFailed);
        EXPECT_EQ(engine.channelGetLength(channel, kPositionBytes), kPositionFailed);
        ChannelInfo info;
        EXPECT_FALSE(engine.channelGetInfo(channel, &info));
        EXPECT_FALSE(engine.musicFree(channel));
        EXPECT_FALSE(engine.streamFree(channel));
    }
    // A load after the free gets a different handle value, so a stale handle cannot reach the new
    // channel.
    EXPECT_NE(loadTone({}), freed); // handles are not reused
}

// A stream handle given to musicFree, and a music handle given to streamFree, both fail. Each
// channel stays allocated, as the successful frees that follow show.
TEST_F(EngineTest, EachKindIsFreedByItsOwnCall) {
    const Handle stream = loadTone({});
    const Handle music = loadModule({});
    EXPECT_FALSE(engine.musicFree(stream));
    EXPECT_FALSE(engine.streamFree(music));
    EXPECT_TRUE(engine.streamFree(stream));
    EXPECT_TRUE(engine.musicFree(music));
}

// Streams carry the kChannelTypeStream bit, while a module reports exactly kChannelTypeMusic. The
// flags field returns the loader flags as they were passed. The module's format text is compared
// by its first three characters only.
TEST_F(EngineTest, ChannelInfoMarksStreamsWithTheStreamBit) {
    const Handle stream = loadTone({.rate = 22050, .channels = 1});
    const Handle music = loadModule({}, kMusicPrescan | kMusicRamp);
    ChannelInfo info;
    ASSERT_TRUE(engine.channelGetInfo(stream, &info));
    EXPECT_TRUE(info.ctype & kChannelTypeStream);
    EXPECT_EQ(info.freq, 22050u);
    EXPECT_EQ(info.chans, 1u);
    EXPECT_STREQ(info.format, "WAV (Microsoft), Signed 16 bit PCM");
    ASSERT_TRUE(engine.channelGetInfo(music, &info));
    EXPECT_FALSE(info.ctype & kChannelTypeStream);
    EXPECT_EQ(info.ctype, kChannelTypeMusic);
    EXPECT_EQ(info.chans, 4u);
    EXPECT_EQ(info.flags, kMusicPrescan | kMusicRamp);
    EXPECT_EQ(std::string(info.format).substr(0, 3), "mod");
}

// Random bytes, a missing file, a null path and an empty path each give handle 0 from both
// loaders. A valid file of the other kind is refused as well.
TEST_F(EngineTest, FilesThatCannotBeReadGiveNoChannel) {
    const std::string garbage = folder.file("garbage.bin");
    // 5000 bytes of 'x', with no header that either loader could accept.
    std::ofstream(garbage) << std::string(5000, 'x');
    const std::string missing = folder.file("missing.mod");
    for (const std::string& path : {garbage, missing}) {
        EXPECT_EQ(engine.musicLoad(path.c_str(), 0, 0, kMusicPrescan, 0), 0u) << path;
        EXPECT_EQ(engine.streamCreateFile(path.c_str(), 0, 0, kStreamPrescan), 0u) << path;
    }
    EXPECT_EQ(engine.musicLoad(nullptr, 0, 0, 0, 0), 0u);
    EXPECT_EQ(engine.streamCreateFile("", 0, 0, 0), 0u);
    // A module is no stream and a stream no module.
    const std::string module = folder.file("a.mod");
    const std::string wave = folder.file("a.wav");
    ASSERT_TRUE(testmedia::writeProTrackerModule(module, {}));
    ASSERT_TRUE(testmedia::writeTone(wave, {}));
    EXPECT_EQ(engine.streamCreateFile(module.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(engine.musicLoad(wave.c_str(), 0, 0, 0, 0), 0u);
}

// Every '/' is replaced with '\\', and the load must still find the file.
TEST_F(EngineTest, ContentPathsWithBackslashesAreFound) {
    const std::string path = folder.file("music/song.mod");
    std::filesystem::create_directories(folder.file("music"));
    ASSERT_TRUE(testmedia::writeProTrackerModule(path, {}));
    std::string contentPath = path;
    std::replace(contentPath.begin(), contentPath.end(), '/', '\\');
    EXPECT_NE(engine.musicLoad(contentPath.c_str(), 0, 0, kMusicPrescan, 0), 0u);
}

// The module sits between two 100-byte fillers. Loading from offset 100 with the module's exact
// length must succeed. An offset past the end of the file, or a length that runs past it, gives 0.
TEST_F(EngineTest, LoadsAByteRangeOfAFile) {
    const std::vector<std::uint8_t> module = testmedia::proTrackerModule({});
    const std::string path = folder.file("packed.bin");
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(100, 'z');
        out.write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));
        out << std::string(100, 'z');
    }
    EXPECT_NE(engine.musicLoad(path.c_str(), 100, std::uint32_t(module.size()), 0, 0), 0u);
    EXPECT_EQ(engine.musicLoad(path.c_str(), 1'000'000, 0, 0, 0), 0u);
    EXPECT_EQ(engine.musicLoad(path.c_str(), 100, 1'000'000, 0, 0), 0u);
}

// Volume accepts values from 0 to 1 inclusive. It refuses anything above 1, below 0 or NaN, and
// keeps the last accepted value. After a restart the same 200 frames are rendered at 0.5, and
// every sample must be within 1 of half its full-volume value, so the mixer scales output
// linearly.
TEST_F(EngineTest, VolumeOutsideZeroToOneIsRefusedAndTheMixerAppliesIt) {
    EXPECT_EQ(engine.getVolume(), 1.0f);
    const Handle tone = loadTone({.frequency = 441, .amplitude = 0.8});
    ASSERT_TRUE(engine.channelPlay(tone, true));
    std::vector<std::int16_t> full(2 * 200), half(2 * 200);
    engine.advance(200, full.data());

    EXPECT_TRUE(engine.setVolume(0.5f));
    for (const float refused : {1.01f, -0.01f, 100.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(engine.setVolume(refused)) << refused;
    EXPECT_EQ(engine.getVolume(), 0.5f);
    ASSERT_TRUE(engine.channelPlay(tone, true));
    engine.advance(200, half.data());
    for (std::size_t i = 0; i < full.size(); ++i)
        ASSERT_NEAR(half[i], full[i] / 2.0, 1.0) << i;
    // A 0.8 amplitude peaks near 26200 out of 32767. A peak above 20000 shows the comparison ran
    // on real signal rather than near-silence.
    EXPECT_GT(*std::max_element(full.begin(), full.end()), 20000);

    // Both ends of the range are accepted.
    EXPECT_TRUE(engine.setVolume(0.0f));
    EXPECT_TRUE(engine.setVolume(1.0f));
}

// Each render loads a new module with the given flags, renders 2000 frames from a restart, and
// frees the module. The compared interpolation choices must all give different output, and extra
// flag bits must give the same output as flags 0.
TEST_F(EngineTest, LoaderFlagsChooseTheInterpolation) {
    // The sine sample is played at about 8 kHz, so the interpolation shows in every output frame.
    auto render = [&](std::uint32_t flags) {
        const Handle song = loadModule({.rows = 4}, flags);
        EXPECT_TRUE(engine.channelPlay(song, true));
        std::vector<std::int16_t> out(2 * 2000);
        engine.advance(2000, out.data());
        engine.musicFree(song);
        return out;
    };
    const auto linear = render(0);
    const auto nearest = render(kMusicNonInterpolated);
    const auto sinc = render(kMusicSincInterpolated);
    const auto amiga = render(kMusicPt1Mod);
    EXPECT_NE(linear, nearest);
    EXPECT_NE(linear, sinc);
    EXPECT_NE(nearest, sinc);
    EXPECT_NE(linear, amiga);
    EXPECT_EQ(render(0x80000000u | 0x100u), linear); // bits without a meaning here are ignored
}

// After free, a second free, advance and every load fail until initManualClock is called again. A
// handle from before the free stays invalid and is not handed out again.
TEST_F(EngineTest, FreeReleasesEveryChannelAndInitStartsAfresh) {
    const Handle before = loadModule({});
    EXPECT_FALSE(engine.initManualClock()); // already started
    EXPECT_TRUE(engine.free());
    EXPECT_FALSE(engine.free());
    EXPECT_EQ(engine.output(), Output::None);
    // A handle from before the free reads as stopped, the same answer an invalid handle gives.
    EXPECT_EQ(engine.channelIsActive(before), kActiveStopped);
    EXPECT_FALSE(engine.advance(10));
    EXPECT_EQ(loadModule({}), 0u); // nothing loads before init

    ASSERT_TRUE(engine.initManualClock());
    EXPECT_FALSE(engine.channelPlay(before, true));
    const Handle after = loadModule({});
    EXPECT_NE(after, 0u);
    EXPECT_NE(after, before);
}

} // namespace
} // namespace host::audio
