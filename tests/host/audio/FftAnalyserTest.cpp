// The 512-sample FFT of what a channel plays.

#include "host/audio/Engine.h"

#include "testMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace host::audio {
namespace {

// Uses the manual clock, so the FFT window covers exactly the frames the test has advanced.
class FftAnalyserTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(engine.initManualClock()); }

    // The frequency is the centre of the given bin at the output rate. For example, bin 32 gives
    // 32 * 44100 / 512 = 2756.25 Hz. The 44100 frames last one second, longer than any test here
    // plays.
    Handle loadSine(double bin, double amplitude) {
        const std::string path = folder.file("sine" + std::to_string(files++) + ".wav");
        const testmedia::Tone tone{.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                   .frames = 44100,
                                   .frequency = bin * kOutputRate / kFftSize,
                                   .amplitude = amplitude};
        EXPECT_TRUE(testmedia::writeTone(path, tone));
        return engine.streamCreateFile(path.c_str(), 0, 0, kStreamPrescan);
    }
    // The -1 prefill makes any bin the call did not write fail both the zero checks and the
    // magnitude checks. Expected is the returned count: kFftBins floats of 4 bytes each, or
    // kDataFailed.
    std::vector<float> fft(Handle channel, std::uint32_t expected = kFftBins * 4) {
        std::vector<float> bins(kFftBins, -1.0f);
        EXPECT_EQ(engine.channelGetData(channel, bins.data(), kDataFft512), expected);
        return bins;
    }
    static bool allZero(const std::vector<float>& bins) {
        return std::all_of(bins.begin(), bins.end(), [](float v) { return v == 0.0f; });
    }

    testmedia::TemporaryFolder folder;
    Engine engine;
    int files = 0;
};

// The peak must sit in bin 32 at 1.0, with every bin outside 31 to 33 below 0.01.
TEST_F(FftAnalyserTest, AFullScaleSineAtABinCentreReadsOneInThatBin) {
    const Handle channel = loadSine(32, 1.0);
    ASSERT_TRUE(engine.channelPlay(channel, true));
    engine.advance(5000);
    const std::vector<float> bins = fft(channel);
    EXPECT_EQ(std::max_element(bins.begin(), bins.end()) - bins.begin(), 32);
    EXPECT_NEAR(bins[32], 1.0, 0.01);
    // A Hann window spreads a bin-centred sine onto its two neighbours at half height, nowhere else.
    EXPECT_NEAR(bins[31], 0.5, 0.01);
    EXPECT_NEAR(bins[33], 0.5, 0.01);
    for (std::uint32_t i = 0; i < kFftBins; ++i)
        ASSERT_TRUE((i >= 31 && i <= 33) || bins[i] < 0.01) << i << ": " << bins[i];
}

// Master volume 0 silences the mix, yet the peak still reads the sine's 0.25 amplitude, so the
// analyser takes its samples before volume is applied.
TEST_F(FftAnalyserTest, MagnitudesFollowTheAmplitudeNotTheMasterVolume) {
    const Handle channel = loadSine(200, 0.25);
    ASSERT_TRUE(engine.setVolume(0.0f));
    ASSERT_TRUE(engine.channelPlay(channel, true));
    engine.advance(3000);
    const std::vector<float> bins = fft(channel);
    EXPECT_EQ(std::max_element(bins.begin(), bins.end()) - bins.begin(), 200);
    EXPECT_NEAR(bins[200], 0.25, 0.005);
}

// After 256 frames the 512-sample window is half sine and half silence, so bin 64 reads between
// 0.25 and 0.75. 256 more frames fill the window, and the bin reads 1.
TEST_F(FftAnalyserTest, TheWindowEndsAtWhatIsHeardNow) {
    // A sine that starts with the channel: after 256 frames half the window still lies before it.
    const Handle channel = loadSine(64, 1.0);
    ASSERT_TRUE(engine.channelPlay(channel, true));
    engine.advance(256);
    const float partial = fft(channel)[64];
    engine.advance(256);
    EXPECT_LT(partial, 0.75f);
    EXPECT_GT(partial, 0.25f);
    EXPECT_NEAR(fft(channel)[64], 1.0, 0.01);
}

// With zero voices the module plays only silence, and every bin must be exactly 0, not merely
// small.
TEST_F(FftAnalyserTest, SilenceGivesZeros) {
    const std::string path = folder.file("silent.mod");
    ASSERT_TRUE(testmedia::writeProTrackerModule(path, {.rows = 64, .voices = 0}));
    const Handle song = engine.musicLoad(path.c_str(), 0, 0, kMusicPrescan, 0);
    ASSERT_TRUE(engine.channelPlay(song, true));
    engine.advance(4000);
    EXPECT_TRUE(allZero(fft(song)));
}

// A channel that is not playing (never played, paused, stopped, or ended) gives all zeros. The
// call still returns the full byte count, which fft checks by default.
TEST_F(FftAnalyserTest, ChannelsThatAreNotPlayingGiveZeros) {
    const Handle channel = loadSine(10, 1.0);
    EXPECT_TRUE(allZero(fft(channel))); // never played
    ASSERT_TRUE(engine.channelPlay(channel, true));
    engine.advance(2000);
    ASSERT_FALSE(allZero(fft(channel)));
    ASSERT_TRUE(engine.channelPause(channel));
    EXPECT_TRUE(allZero(fft(channel)));
    ASSERT_TRUE(engine.channelStop(channel));
    EXPECT_TRUE(allZero(fft(channel)));
    ASSERT_TRUE(engine.channelPlay(channel, true));
    // One second of output outlasts the 44100-frame tone.
    engine.advance(kOutputRate);
    EXPECT_EQ(engine.channelIsActive(channel), kActiveStopped); // played to its end
    EXPECT_TRUE(allZero(fft(channel)));
}

// Handle 0, a freed handle, a null buffer, and a request other than kDataFft512 all return
// kDataFailed. For failed handles the buffer is still overwritten with zeros, since no -1 from the
// prefill may remain.
TEST_F(FftAnalyserTest, InvalidHandlesAndOtherRequestsAreRefused) {
    EXPECT_TRUE(allZero(fft(0, kDataFailed)));
    const Handle channel = loadSine(10, 1.0);
    std::vector<float> bins(kFftBins);
    EXPECT_EQ(engine.channelGetData(channel, bins.data(), 0x80000000), kDataFailed); // a 256-sample FFT
    EXPECT_EQ(engine.channelGetData(channel, nullptr, kDataFft512), kDataFailed);
    ASSERT_TRUE(engine.streamFree(channel));
    EXPECT_TRUE(allZero(fft(channel, kDataFailed)));
}

} // namespace
} // namespace host::audio
