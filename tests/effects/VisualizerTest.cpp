// The shared analysis, driven by generated songs on the engine's manual clock: which FFT bins each
// spectrum bar and beat band covers, the ceiling, when an analysis runs, the beat rule, the
// animation step's freeze while paused, and that frames allocate nothing.

#include "visualizerTestSupport.h"

#include "effects/BeatFlowerVisualizer.h"
#include "effects/BouncingEQVisualizer.h"
#include "effects/PlasmaVisualizer.h"
#include "effects/VerticalEQBarsVisualizer.h"
#include "effects/contentLimits.h"
#include "platform/memory.h"

#include <limits>
#include <map>

namespace {

using namespace effectstest;
using effects::BeatFlowerVisualizer;

constexpr float kAmplitude = 0.5f;

Signal tone(int bin, float amplitude = kAmplitude) {
    return [=](std::int64_t frame) { return binTone(bin, amplitude, frame); };
}

class SpectrumAnalysis : public VisualizerTest {
  protected:
    BeatFlowerVisualizer* flower(const effectstest::Analysis& analysis, const char* refusal = nullptr) {
        return load<BeatFlowerVisualizer>(visualizerRecord({}, analysis), refusal);
    }
    // Every bar of `v` against the expected values of some; all others are silent.
    static void expectBars(const effects::Visualizer& v, const std::map<int, float>& lit) {
        for (std::int32_t i = 0; i < v.barCount(); ++i) {
            const auto found = lit.find(i);
            EXPECT_NEAR(v.bar(i), found == lit.end() ? 0.0f : found->second, 1e-4f) << "bar " << i;
        }
    }
};

TEST_F(SpectrumAnalysis, LogarithmicBarsStartOneBinWideAndTheLastEndsAtBin219) {
    // A tone reaches its bin and the two beside it. Bars 0 to 19 are bins 0 to 19; bar 20 is bins
    // 20 and 21, bar 21 bins 22 to 24; bar 35 is bins 188 to 218.
    const struct {
        int bin;
        std::map<int, float> bars;
    } cases[] = {
        {10, {{9, 0.25f}, {10, 0.5f}, {11, 0.25f}}},
        {21, {{20, 0.75f * kAmplitude}, {21, 0.5f * kAmplitude / 3.0f}}},
        {219, {{35, 0.5f * kAmplitude / 31.0f}}},
        {220, {}},
    };
    std::int32_t song = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bin);
        addSong(std::to_string(c.bin) + ".wav", 4096, tone(c.bin));
        player().RunCommand(audio::kCommandPlaySong, song++);
        advance(1024);
        BeatFlowerVisualizer* v = flower({.bandCount = 6, .barCount = 36});
        v->Draw(0, 0, 0);
        ASSERT_EQ(v->lastPosition(), 1024);
        expectBars(*v, c.bars);
    }
}

TEST_F(SpectrumAnalysis, LinearBarsAreEqualRunsOfBins) {
    play([](std::int64_t n) { return binTone(64, kAmplitude, n) + binTone(255, kAmplitude, n); }, 1024);
    BeatFlowerVisualizer* v = flower({.barCount = 4, .linear = true});
    v->Draw(0, 0, 0);
    // Bins 0-63, 64-127, 128-191, 192-255, each bar the mean of its 64.
    expectBars(*v, {{0, 0.5f * kAmplitude / 64}, {1, 1.5f * kAmplitude / 64}, {3, 1.5f * kAmplitude / 64}});
}

TEST_F(SpectrumAnalysis, BeatBandsEndAtBins1_3_6_16_40And102) {
    // A constant, one tone inside each other band away from its edges, and one past the last band.
    constexpr float kTone = 0.15f;
    play(
        [](std::int64_t n) {
            return 0.25f + binTone(4, kTone, n) + binTone(10, kTone, n) + binTone(30, kTone, n) +
                   binTone(70, kTone, n) + binTone(150, kTone, n);
        },
        1024);
    BeatFlowerVisualizer* v = flower({.bandCount = 6});
    v->Draw(0, 0, 0);
    // A constant c reads 2c in bin 0 and c in bin 1; a tone 2 × its amplitude over three bins.
    const float expected[] = {0.5f, 0.25f / 2, 2 * kTone / 3, 2 * kTone / 10, 2 * kTone / 24, 2 * kTone / 62};
    for (int band = 0; band < 6; ++band)
        EXPECT_NEAR(v->lastEnergy(band), expected[band], 1e-4f) << "band " << band;
}

TEST_F(SpectrumAnalysis, BarsAreClippedToTheCeilingAndDividedByIt) {
    play([](std::int64_t n) { return binTone(10, 0.5f, n) + binTone(13, 0.1f, n); }, 1024);
    BeatFlowerVisualizer* v = flower({.barCount = 36, .ceiling = 0.2f});
    v->Draw(0, 0, 0);
    EXPECT_EQ(v->bar(10), 1.0f);
    EXPECT_EQ(v->bar(9), 1.0f); // 0.25, clipped
    EXPECT_NEAR(v->bar(13), 0.5f, 1e-4f);
    EXPECT_NEAR(v->bar(14), 0.25f, 1e-4f);
}

TEST_F(SpectrumAnalysis, BinsPastTheLastAreSilentWhateverScaleAndCountsAsk) {
    play([](std::int64_t n) { return binTone(250, 0.5f, n); }, 1024);
    // Scale 2 reaches bin 511; 300 linear bars of one bin run past 255; 300 bands too.
    BeatFlowerVisualizer* wide = flower({.bandCount = 300, .barCount = 36, .scale = 2.0f});
    BeatFlowerVisualizer* many = flower({.barCount = 300, .linear = true});
    wide->Draw(0, 0, 0);
    many->Draw(0, 0, 0);
    // Bar 32 is bins 215 to 255; the bars after it lie wholly past the last bin.
    expectBars(*wide, {{32, 1.0f / 41}});
    expectBars(*many, {{249, 0.25f}, {250, 0.5f}, {251, 0.25f}});
    EXPECT_NEAR(wide->lastEnergy(250), 0.5f, 1e-4f);
    EXPECT_EQ(wide->lastEnergy(299), 0.0f);
}

TEST_F(SpectrumAnalysis, NegativeOrOversizedCountsAnalyseNothing) {
    play(tone(10), 1024);
    BeatFlowerVisualizer* negative = flower({.bandCount = -3, .barCount = -1});
    BeatFlowerVisualizer* huge = flower({.bandCount = 0x7FFFFFFF, .barCount = 0x7FFFFFFF},
                                        "bandCount 2147483647 is more than the 16384 beat bands");
    EXPECT_EQ(negative->barCount(), 0);
    EXPECT_EQ(negative->bandCount(), 0);
    EXPECT_EQ(huge->barCount(), 0);
    EXPECT_EQ(huge->bandCount(), 0);
    negative->Draw(0, 0, 0);
    huge->Draw(0, 0, 0);
    EXPECT_EQ(huge->lastPosition(), 1024);
}

// Counts far above any disk but within what the allocator could give (a million bars would take
// hundreds of megabytes) are refused too, and analyse nothing.
TEST_F(SpectrumAnalysis, CountsBeyondTheLimitsAreRefusedAndAnalyseNothing) {
    play(tone(10), 1024);
    BeatFlowerVisualizer* bars =
        flower({.barCount = 1000000}, "barCount 1000000 is more than the 16384 bars");
    BeatFlowerVisualizer* bands = flower({.bandCount = effects::kMaxBandCount + 1}, "bandCount 16385");
    BeatFlowerVisualizer* atLimit =
        flower({.bandCount = effects::kMaxBandCount, .barCount = effects::kMaxBarCount});
    EXPECT_EQ(bars->barCount(), 0);
    EXPECT_EQ(bands->bandCount(), 0);
    EXPECT_EQ(atLimit->barCount(), effects::kMaxBarCount);
    EXPECT_EQ(atLimit->bandCount(), effects::kMaxBandCount);
    atLimit->Draw(0, 0, 0);
    EXPECT_GT(atLimit->bar(10), 0.0f) << "the first bars are one bin each: bar 10 hears the tone";
    EXPECT_NEAR(atLimit->bar(30), 0.0f, 1e-4f);
}

TEST_F(SpectrumAnalysis, RunsOncePer735FramesUnlessStoppedOrTheSongGoesBack) {
    // Bin 10 for the first 1600 frames, then bin 30.
    play([](std::int64_t n) { return n < 1600 ? binTone(10, 0.5f, n) : binTone(30, 0.5f, n); }, 1470);
    BeatFlowerVisualizer* v = flower({.barCount = 64});
    v->Draw(0, 0, 0);
    EXPECT_NEAR(v->bar(10), 0.5f, 1e-4f);

    advance(734); // 2204: only bin 30 is heard, but the last analysis is 734 frames old
    v->Draw(0, 0, 0);
    EXPECT_EQ(v->lastPosition(), 1470);
    EXPECT_EQ(v->sinceLast(), 734);
    EXPECT_NEAR(v->bar(10), 0.5f, 1e-4f);
    EXPECT_NEAR(v->bar(30), 0.0f, 1e-4f);

    advance(1); // 735 frames
    v->Draw(0, 0, 0);
    EXPECT_EQ(v->lastPosition(), 2205);
    EXPECT_NEAR(v->bar(30), 0.5f, 1e-4f);

    advance(3000);
    v->Draw(0, 0, 0);
    // Started again and 600 frames in: bin 10 again, at once.
    player().RunCommand(audio::kCommandPlaySong, 0);
    advance(600);
    v->Draw(0, 0, 0);
    EXPECT_EQ(v->lastPosition(), 600);
    EXPECT_EQ(v->sinceLast(), 0);
    EXPECT_NEAR(v->bar(10), 0.5f, 1e-4f);
    EXPECT_NEAR(v->bar(30), 0.0f, 1e-4f);

    // Stopped: every call analyses, and every bar is 0.
    player().RunCommand(audio::kCommandStop, 0);
    for (int i = 0; i < 3; ++i) {
        v->Draw(0, 0, 0);
        for (int bar = 0; bar < 64; ++bar)
            ASSERT_EQ(v->bar(bar), 0.0f) << "bar " << bar;
    }
    EXPECT_EQ(v->lastPosition(), 0);
}

TEST_F(SpectrumAnalysis, ASteadySoundRaisesNoBeatOnceTheHistoryIsFullAndABurstRaisesOne) {
    // Something in every band; from frame 60 × 735 the bin-10 tone is four times as loud and the
    // bin-25 tone two and a half times.
    constexpr std::int64_t kBurst = 60 * 735;
    play([](std::int64_t n) {
        const bool burst = n >= kBurst;
        return 0.1f + binTone(4, 0.1f, n) + binTone(10, burst ? 0.2f : 0.05f, n) +
               binTone(25, burst ? 0.25f : 0.1f, n) + binTone(70, 0.1f, n);
    });
    BeatFlowerVisualizer* v = flower({.bandCount = 6});
    const auto beats = [&] {
        std::string flags;
        for (int band = 0; band < 6; ++band)
            flags += v->beat(band) ? '1' : '0';
        return flags;
    };
    for (int analysis = 1; analysis <= 60; ++analysis) {
        advance(735);
        v->Draw(0, 0, 0);
        if (analysis == 1) {
            EXPECT_EQ(beats(), "111111") << "anything beats an empty history";
        } else if (analysis >= 43) {
            EXPECT_EQ(beats(), "000000") << "analysis " << analysis;
        }
    }
    advance(735);
    v->Draw(0, 0, 0);
    EXPECT_EQ(beats(), "000100");
}

TEST_F(SpectrumAnalysis, ANewSongStartsWithAnEmptyHistory) {
    addSong("one.wav", 44100, tone(10));
    addSong("two.wav", 44100, tone(10));
    player().RunCommand(audio::kCommandPlay, 0);
    BeatFlowerVisualizer* v = flower({.bandCount = 6});
    for (int i = 0; i < 50; ++i) {
        advance(735);
        v->Draw(0, 0, 0);
    }
    EXPECT_FALSE(v->beat(3));
    player().RunCommand(audio::kCommandNext, 0);
    advance(735);
    v->Draw(0, 0, 0);
    EXPECT_TRUE(v->beat(3));
    EXPECT_EQ(v->lastPosition(), 735);
}

TEST_F(SpectrumAnalysis, WithoutASongTheLastResultsStay) {
    play(tone(10), 1024);
    BeatFlowerVisualizer* v = flower({.bandCount = 6, .barCount = 36});
    v->Draw(0, 0, 0);
    player().FreeSongs();
    advance(2000);
    v->Draw(0, 0, 0);
    EXPECT_EQ(v->lastPosition(), 1024);
    EXPECT_NEAR(v->bar(10), 0.5f, 1e-4f);
}

TEST_F(SpectrumAnalysis, TheBeatFlowerAnalysesAndDrawsNothing) {
    useScreen(16, 16);
    play(tone(10), 1024);
    const RecordBytes record = visualizerRecord({}, {.bandCount = 6, .barCount = 36});
    ASSERT_EQ(record.bytes.size(), 41u);
    auto* v = load<BeatFlowerVisualizer>(record);
    for (std::uint32_t value : frame(*v, 0, 0))
        ASSERT_EQ(value | 0xFF000000u, 0xFF000000u);
    EXPECT_EQ(v->lastPosition(), 1024);
    EXPECT_NEAR(v->bar(10), 0.5f, 1e-4f);
}

// The three drawing visualizers, each with a loud tone in bins 9 to 11.
class VisualizerAnimation : public VisualizerTest {
  protected:
    void SetUp() override {
        VisualizerTest::SetUp();
        const effectstest::Analysis analysis{.bandCount = 6, .barCount = 36, .ceiling = 0.05f};
        RecordBytes plasma = visualizerRecord({}, analysis);
        plasma.i32(8).i32(8);
        RecordBytes weaving = visualizerRecord({}, analysis);
        weaving.f32(1.0f).i32(-65536).i32(-1).i32(-8421632).f32(0.04f);
        RecordBytes bouncing = visualizerRecord({}, analysis);
        bouncing.f32(1.0f).i32(-1).i32(-1).f32(0.01f);
        visualizers = {load<effects::PlasmaVisualizer>(plasma),
                       load<effects::VerticalEQBarsVisualizer>(weaving),
                       load<effects::BouncingEQVisualizer>(bouncing)};
        play([](std::int64_t n) { return binTone(10, n % 4410 < 2205 ? 0.5f : 0.0f, n); });
    }
    // Each visualizer's mesh.
    std::vector<std::vector<std::uint32_t>> meshes() const {
        const auto* plasma = static_cast<const effects::PlasmaVisualizer*>(visualizers[0]);
        const auto* weaving = static_cast<const effects::VerticalEQBarsVisualizer*>(visualizers[1]);
        const auto* bouncing = static_cast<const effects::BouncingEQVisualizer*>(visualizers[2]);
        return {meshWords(plasma->mesh(), plasma->cellCount() * 6),
                meshWords(weaving->mesh(), std::size_t(weaving->meshBars()) * 12),
                meshWords(bouncing->mesh(), std::size_t(bouncing->meshBars()) * 6)};
    }
    void drawAll(std::int32_t time) {
        for (effects::Effect* v : visualizers)
            v->Draw(time, 1000000, time);
    }
    std::vector<effects::Effect*> visualizers;
};

TEST_F(VisualizerAnimation, FreezesWhileTheSongIsPaused) {
    std::int32_t time = 0;
    for (int i = 0; i < 3; ++i) {
        advance(736);
        drawAll(time += 736);
    }
    player().RunCommand(audio::kCommandPauseResume, 0);
    const auto paused = meshes();
    for (int i = 0; i < 5; ++i)
        drawAll(time += 5000);
    EXPECT_EQ(meshes(), paused);

    player().RunCommand(audio::kCommandPauseResume, 0);
    advance(2205);
    drawAll(time += 44100); // far enough for every pattern to move
    const auto resumed = meshes();
    for (std::size_t v = 0; v < resumed.size(); ++v)
        EXPECT_NE(resumed[v], paused[v]) << "visualizer " << v;
}

TEST_F(VisualizerAnimation, KeepsMovingAcrossTheWrapOfTheMainScreensClock) {
    // The main screen's time wraps from 2^31 - 1 to -2^31 after 13.5 hours of running.
    std::int32_t time = std::numeric_limits<std::int32_t>::max() - 2000;
    drawAll(time);
    advance(2205);
    drawAll(time += 1000);
    for (int i = 0; i < 3; ++i) {
        const auto before = meshes();
        advance(2205);
        time = std::int32_t(std::uint32_t(time) + 44100u); // the first step crosses the wrap
        drawAll(time);
        const auto after = meshes();
        for (std::size_t v = 0; v < after.size(); ++v)
            EXPECT_NE(after[v], before[v]) << "visualizer " << v << ", step " << i;
    }
}

TEST_F(VisualizerAnimation, FramesAllocateNothing) {
    std::int32_t time = 0;
    drawAll(time);
    const std::uint32_t before = platform::memStatistics().allocations;
    for (int i = 0; i < 100; ++i) {
        advance(400);
        drawAll(time += 400);
    }
    EXPECT_EQ(platform::memStatistics().allocations, before);
}

} // namespace
