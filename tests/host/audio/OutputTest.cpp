// The real-time outputs: the silent clock, the default device, and calls from several threads
// while the mixer runs.

#include "host/audio/Engine.h"

#include "testMedia.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace host::audio {
namespace {

using namespace std::chrono_literals;

// There is no SetUp, so each test chooses its own output through init.
class OutputTest : public ::testing::Test {
  protected:
    Handle loadModule(const testmedia::ProTrackerSong& song, std::uint32_t flags = kMusicPrescan) {
        const std::string path = folder.file("song" + std::to_string(files++) + ".mod");
        EXPECT_TRUE(testmedia::writeProTrackerModule(path, song));
        return engine.musicLoad(path.c_str(), 0, 0, flags, 0);
    }

    testmedia::TemporaryFolder folder;
    Engine engine;
    int files = 0;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
  public:
    // Records whether the variable existed and what it held, so the destructor can restore the old
    // value or remove the variable. name_ keeps only the pointer, so the name must outlive the
    // object; every use here passes a string literal.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old, hadOld_ = true;
        (void)testsupport::setVariable(name, value);
    }
    ~ScopedEnvironment() {
        if (hadOld_)
            (void)testsupport::setVariable(name_, old_);
        else
            testsupport::removeVariable(name_);
    }

  private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

// kNoSoundDevice selects the silent clock, which mixes in real time without a device. After about
// 100 ms the position must be positive and no more than the elapsed seconds times kOutputRate plus
// 1. The song must then take at least its 0.2 s and end at exactly 8820 frames.
TEST_F(OutputTest, TheSilentClockPlaysChannelsInRealTime) {
    ASSERT_TRUE(engine.init(kNoSoundDevice));
    EXPECT_EQ(engine.output(), Output::SilentClock);
    const testmedia::ProTrackerSong song{.rows = 10}; // 8820 frames: 0.2 s
    const Handle channel = loadModule(song);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.channelPlay(channel, true));
    std::this_thread::sleep_for(100ms);
    const std::uint64_t frames = engine.channelGetPosition(channel, kPositionBytes) / 4;
    const auto slept = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(frames, 0u);
    EXPECT_LE(double(frames), slept * kOutputRate + 1); // never ahead of the wall clock
    // The poll is capped at 5 s, so a channel that never ends fails the test instead of hanging
    // it.
    while (engine.channelIsActive(channel) == kActivePlaying && std::chrono::steady_clock::now() - start < 5s)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(engine.channelIsActive(channel), kActiveStopped);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(engine.channelGetPosition(channel, kPositionBytes), 4u * 8820);
}

// With SDL forced onto its dummy driver, init still succeeds but falls back to the silent clock. A
// second init fails while the first output is active.
TEST_F(OutputTest, SdlsDummyDriverCountsAsNoDevice) {
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(engine.init());
    EXPECT_EQ(engine.output(), Output::SilentClock);
    EXPECT_FALSE(engine.init());
    EXPECT_TRUE(engine.free());
}

// Whatever the machine offers, init() must give a device or the silent clock, never no output and
// never the manual clock. The 4-row song must then play to its end.
TEST_F(OutputTest, TheDefaultDeviceAlwaysStartsSomeOutput) {
    ASSERT_TRUE(engine.init());
    EXPECT_NE(engine.output(), Output::None);
    EXPECT_NE(engine.output(), Output::ManualClock);
    ASSERT_TRUE(engine.setVolume(0.0f)); // a machine with sound stays quiet
    const Handle channel = loadModule({.rows = 4});
    ASSERT_TRUE(engine.channelPlay(channel, true));
    const auto start = std::chrono::steady_clock::now();
    while (engine.channelIsActive(channel) == kActivePlaying && std::chrono::steady_clock::now() - start < 5s)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(engine.channelIsActive(channel), kActiveStopped);
    // 4 rows of 882 frames each, at 4 bytes per frame.
    EXPECT_EQ(engine.channelGetPosition(channel, kPositionBytes), 4u * 4 * 882);
}

// SDL's "disk" driver is a real device to the engine: a file written at the pace of playback.
TEST_F(OutputTest, ADeviceHearsChannelsToTheirLastFrame) {
    // The disk driver writes the mix into this file. While the song plays, the position is polled
    // every 2 ms and must never decrease. The file size is read after free, and it must hold at
    // least the song's 7056 frames at 4 bytes each.
    const std::string file = folder.file("device.raw");
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnvironment output("SDL_DISKAUDIOFILE", file.c_str());
    ASSERT_TRUE(engine.init());
    ASSERT_EQ(engine.output(), Output::Device);
    const Handle channel = loadModule({.rows = 8}); // 7056 frames: 0.16 s
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.channelPlay(channel, true));
    std::uint64_t previous = 0;
    while (engine.channelIsActive(channel) == kActivePlaying &&
           std::chrono::steady_clock::now() - start < 5s) {
        const std::uint64_t position = engine.channelGetPosition(channel, kPositionBytes);
        ASSERT_GE(position, previous);
        previous = position;
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(engine.channelIsActive(channel), kActiveStopped);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_EQ(engine.channelGetPosition(channel, kPositionBytes), 4u * 7056);
    EXPECT_TRUE(engine.free());
    EXPECT_GE(std::filesystem::file_size(file), 4u * 7056);
}

// Device numbers 1000 and -2 are both refused, and the output stays None.
TEST_F(OutputTest, AnOutputDeviceThatDoesNotExistIsRefused) {
    EXPECT_FALSE(engine.init(1000));
    EXPECT_FALSE(engine.init(-2));
    EXPECT_EQ(engine.output(), Output::None);
}

// The render thread queries and commands while the main thread loads and frees and the clock
// mixes; ThreadSanitizer watches the builds that have it.
TEST_F(OutputTest, ThreadsCallTheEngineWhileItMixes) {
    // The silent clock mixes on its own thread, alongside the render thread and the main thread.
    ASSERT_TRUE(engine.init(kNoSoundDevice));
    // Looping keeps the song from ending during the run, which the final check depends on.
    const Handle song = loadModule({.rows = 64, .voices = 4}, kMusicPrescan | kSampleLoop);
    ASSERT_TRUE(engine.channelPlay(song, true));
    std::atomic<bool> done{false};
    std::thread render([&] {
        std::vector<float> bins(kFftBins);
        std::uint32_t frame = 0;
        while (!done.load()) {
            (void)engine.channelGetPosition(song, kPositionBytes);
            (void)engine.channelGetData(song, bins.data(), kDataFft512);
            // A paused song is always played again. Because of short-circuiting, the counter is
            // not incremented on those passes. Otherwise every 7th pass plays, with a restart when
            // the counter is also a multiple of 3, and every 5th pass pauses.
            if (engine.channelIsActive(song) == kActivePaused || ++frame % 7 == 0)
                engine.channelPlay(song, frame % 3 == 0);
            else if (frame % 5 == 0)
                engine.channelPause(song);
            // Cycles through 0.0 to 1.0 in tenths, all of them accepted values.
            engine.setVolume(float(frame % 11) / 10.0f);
            std::this_thread::sleep_for(1ms);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 300ms) {
        // Each pass loads, plays, queries and frees a second module while the render thread keeps
        // calling in.
        const Handle extra = loadModule({.rows = 8, .voices = 2});
        ASSERT_NE(extra, 0u);
        engine.channelPlay(extra, true);
        std::this_thread::sleep_for(10ms);
        ChannelInfo info;
        EXPECT_TRUE(engine.channelGetInfo(extra, &info));
        EXPECT_TRUE(engine.musicFree(extra));
    }
    // The render thread is stopped and joined before the final check and the free.
    done = true;
    render.join();
    // The render thread's last command may have left the song paused, so the check only rules out
    // stopped.
    EXPECT_NE(engine.channelIsActive(song), kActiveStopped); // a looping song never ends
    EXPECT_TRUE(engine.free());
}

} // namespace
} // namespace host::audio
