// Sampled-audio streams: the formats libsndfile writes here, rates other than 44100 Hz, channels.

#include "host/audio/Engine.h"

#include "testMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host::audio {
namespace {

using testmedia::Tone;

// Each test names its own files, so this fixture needs no counter.
class StreamFormatsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(engine.initManualClock()); }

    // Returns 0 when the tone cannot be written as well as when loading fails, so a caller's
    // ASSERT_NE catches both.
    Handle load(const Tone& tone, const std::string& name) {
        const std::string path = folder.file(name);
        if (!testmedia::writeTone(path, tone))
            return 0;
        return engine.streamCreateFile(path.c_str(), 0, 0, kStreamPrescan);
    }
    // Plays `channel` to its end; the frames it lasted.
    std::uint64_t playToEnd(Handle channel) {
        // Advances one frame at a time, so the count is the exact frame on which the channel
        // stops. The 10-second cap makes the loop return even if the stream never ends.
        EXPECT_TRUE(engine.channelPlay(channel, true));
        std::uint64_t heard = 0;
        while (engine.channelIsActive(channel) == kActivePlaying && heard < 10 * kOutputRate) {
            engine.advance(1);
            ++heard;
        }
        return heard;
    }

    testmedia::TemporaryFolder folder;
    Engine engine;
};

// One row per format: the file name, libsndfile's format bits, the rate written, and the text the
// engine's format description must begin with.
struct FormatCase {
    const char* name;
    int format;
    int rate;
    const char* description;
    bool exactLength; // lossy encoders may pad the end
};

// Each file holds a quarter second at its own rate. Its length in output frames must equal what
// playToEnd measures. Exact formats must last kOutputRate / 4 = 11025 frames; lossy ones must be
// within 0.1 * kOutputRate = 4410 of that.
TEST_F(StreamFormatsTest, ReadsEveryFormatItsLibraryWrites) {
    const FormatCase cases[] = {
        {"pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, "WAV (Microsoft), Signed 16 bit PCM", true},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, "WAV (Microsoft), 32 bit float", true},
        {"lossless.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, "FLAC (Free Lossless Audio Codec)", true},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, "OGG (OGG Container format), Vorbis", true},
        {"speech.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, "OGG (OGG Container format), Opus", false},
        {"layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, "MPEG-1/2 Audio", false},
    };
    for (const FormatCase& test : cases) {
        SCOPED_TRACE(test.name);
        const Tone tone{.format = test.format, .rate = test.rate, .frames = test.rate / 4, .frequency = 1000};
        const Handle channel = load(tone, test.name);
        ASSERT_NE(channel, 0u);
        ChannelInfo info;
        ASSERT_TRUE(engine.channelGetInfo(channel, &info));
        EXPECT_EQ(info.ctype, kChannelTypeStream);
        EXPECT_EQ(info.freq, std::uint32_t(test.rate));
        EXPECT_EQ(info.chans, 2u);
        EXPECT_EQ(std::string(info.format).substr(0, std::strlen(test.description)), test.description);

        const std::uint64_t length = engine.channelGetLength(channel, kPositionBytes) / 4;
        EXPECT_EQ(playToEnd(channel), length);
        if (test.exactLength)
            EXPECT_EQ(length, kOutputRate / 4);
        else
            EXPECT_NEAR(double(length), kOutputRate / 4, 0.1 * kOutputRate);
    }
}

// A one-second file at any rate, mono or stereo, must be exactly kOutputRate frames long at the
// output and stop on that frame. For example, 22050 frames at 22050 Hz become 44100 output frames.
TEST_F(StreamFormatsTest, OtherRatesLastTheSameTimeAt44100Hz) {
    struct RateCase {
        int rate;
        int channels;
    };
    for (const RateCase test :
         {RateCase{48000, 2}, RateCase{22050, 1}, RateCase{8000, 2}, RateCase{96000, 1}}) {
        SCOPED_TRACE(test.rate);
        const Tone tone{.rate = test.rate, .channels = test.channels, .frames = test.rate, .frequency = 440};
        const Handle channel = load(tone, "rate" + std::to_string(test.rate) + ".wav");
        ASSERT_NE(channel, 0u);
        EXPECT_EQ(engine.channelGetLength(channel, kPositionBytes), 4u * kOutputRate);
        ASSERT_TRUE(engine.channelPlay(channel, true));
        engine.advance(kOutputRate - 1);
        EXPECT_EQ(engine.channelIsActive(channel), kActivePlaying);
        engine.advance(1);
        EXPECT_EQ(engine.channelIsActive(channel), kActiveStopped);
        EXPECT_EQ(engine.channelGetPosition(channel, kPositionBytes), 4u * kOutputRate);
    }
}

TEST_F(StreamFormatsTest, ResamplingKeepsThePitch) {
    // 100 bins of 44100 / 512 Hz: a 48000 Hz file played too fast or too slow would move the peak.
    const double frequency = 100 * 44100.0 / 512;
    const Handle channel =
        load({.rate = 48000, .frames = 48000, .frequency = frequency, .amplitude = 1}, "pitch.wav");
    ASSERT_TRUE(engine.channelPlay(channel, true));
    // By 10000 frames the 512-sample window lies entirely inside the tone.
    engine.advance(10000);
    std::vector<float> bins(kFftBins);
    ASSERT_EQ(engine.channelGetData(channel, bins.data(), kDataFft512), kFftBins * 4);
    EXPECT_EQ(std::max_element(bins.begin(), bins.end()) - bins.begin(), 100);
    EXPECT_NEAR(bins[100], 1.0, 0.02);
}

// Mono and four-channel files must both give identical left and right samples for 100 frames. Each
// stream is freed before the next pass.
TEST_F(StreamFormatsTest, MonoPlaysOnBothSidesAndExtraChannelsAreDropped) {
    for (const int channels : {1, 4}) {
        SCOPED_TRACE(channels);
        const Handle channel = load({.channels = channels, .frequency = 441, .amplitude = 0.5},
                                    "ch" + std::to_string(channels) + ".wav");
        ASSERT_NE(channel, 0u);
        ASSERT_TRUE(engine.channelPlay(channel, true));
        std::vector<std::int16_t> out(2 * 100);
        engine.advance(100, out.data());
        for (std::size_t i = 0; i < 100; ++i)
            ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
        EXPECT_NEAR(out[2 * 25], 0.5 * 32767, 2); // the quarter period of 441 Hz: the peak
        ASSERT_TRUE(engine.streamFree(channel));
    }
}

} // namespace
} // namespace host::audio
