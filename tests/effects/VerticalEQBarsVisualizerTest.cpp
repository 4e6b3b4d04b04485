// The weaving EQ bars: the slot pattern and its movement, peaks that jump and sink, the fades that
// hide the bars, and a bar's shading on an off-screen screen.

#include "visualizerTestSupport.h"

#include "effects/VerticalEQBarsVisualizer.h"

namespace {

using namespace effectstest;
using effects::ColourVertex;
using effects::VerticalEQBarsVisualizer;

constexpr std::uint32_t kLeft = 0xFFFF0000;
constexpr std::uint32_t kCentre = 0xFFFFFFFF;
constexpr std::uint32_t kRight = 0xFF7F7F00;

class WeavingBars : public VisualizerTest {
  protected:
    VerticalEQBarsVisualizer* bars(const Placement& at, const Analysis& analysis, float barWidth = 0.04f) {
        RecordBytes record = visualizerRecord(at, analysis);
        record.f32(1.0f).i32(std::int32_t(kLeft)).i32(std::int32_t(kCentre)).i32(std::int32_t(kRight));
        record.f32(barWidth);
        return load<VerticalEQBarsVisualizer>(record);
    }
    // Vertex 1 of a bar is its centre at the top.
    static const ColourVertex& centreTop(const VerticalEQBarsVisualizer& v, int bar) {
        return v.mesh()[bar * 12 + 1];
    }
};

TEST_F(WeavingBars, SlotsFollowASinePatternThatMovesOneSlotEvery735Frames) {
    play([](std::int64_t) { return 0.0f; });
    VerticalEQBarsVisualizer* v = bars({}, {.barCount = 256});
    // Across -1 .. 1: slots 0, 64 and 128 lie in the middle, 32 and 96 at ±sin(π/4).
    EXPECT_NEAR(v->slotCentre(0), 0.0f, 1e-6f);
    EXPECT_NEAR(v->slotCentre(64), 0.0f, 1e-6f);
    EXPECT_NEAR(v->slotCentre(128), 0.0f, 1e-6f);
    EXPECT_NEAR(v->slotCentre(32), 0.70710678f, 1e-6f);
    EXPECT_NEAR(v->slotCentre(96), -0.70710678f, 1e-6f);
    EXPECT_EQ(centreTop(*v, 32).x, v->slotCentre(32)); // as built: bar i at slot i

    // Five slots on: bar i at slot i + 5, wrapping past 255.
    advance(736);
    v->Draw(5 * 735, 1000000, 736);
    for (int bar : {0, 123, 251, 255})
        EXPECT_EQ(centreTop(*v, bar).x, v->slotCentre(bar + 5)) << "bar " << bar;
    EXPECT_NEAR(v->mesh()[0].x, v->slotCentre(5) - 0.02f, 1e-6f);
    EXPECT_NEAR(v->mesh()[11].x, v->slotCentre(5), 1e-6f);
}

TEST_F(WeavingBars, APeakJumpsUpAtOnceAndSinksToNothingIn60Steps) {
    play([](std::int64_t n) { return binTone(10, 0.5f, n); }, 1024);
    VerticalEQBarsVisualizer* v = bars({.y = 0.5f, .height = 1.0f}, {.barCount = 64, .ceiling = 0.1f});
    std::int32_t time = 736;
    v->Draw(0, 1000000, time);
    EXPECT_EQ(v->peak(10), 1.0f);
    EXPECT_LT(v->peak(20), 1e-4f);
    EXPECT_EQ(centreTop(*v, 10).y, 0.5f);

    player().RunCommand(audio::kCommandStop, 0); // every bar 0 from now on
    v->Draw(0, 1000000, time += 736);
    EXPECT_NEAR(v->peak(10), 1.0f - 736.0f / 44100.0f, 1e-6f);
    for (int step = 2; step < 60; ++step)
        v->Draw(0, 1000000, time += 736);
    EXPECT_GT(v->peak(10), 0.0f);
    v->Draw(0, 1000000, time += 736);
    EXPECT_EQ(v->peak(10), 0.0f);
    EXPECT_EQ(centreTop(*v, 10).y, -0.5f); // the bottom edge
}

TEST_F(WeavingBars, AreInvisibleDuringTheLayersFades) {
    play([](std::int64_t n) { return binTone(10, 0.5f, n); });
    VerticalEQBarsVisualizer* v = bars({.fadeIn = 2000, .fadeOut = 2000}, {.barCount = 16});
    const auto colours = [&] {
        std::vector<std::uint32_t> all;
        for (int i = 0; i < 16 * 12; ++i)
            all.push_back(v->mesh()[i].colour);
        return all;
    };
    const std::vector<std::uint32_t> hidden(16 * 12, 0u);
    std::int32_t time = 0;
    advance(736);
    v->Draw(1000, 1000000, time += 736);
    EXPECT_EQ(colours(), hidden);
    v->Draw(3000, 1000000, time += 736);
    EXPECT_EQ(v->mesh()[0].colour, kLeft);
    EXPECT_EQ(v->mesh()[1].colour, kCentre);
    EXPECT_EQ(v->mesh()[7].colour, kRight);
    v->Draw(5000, 1999, time += 736);
    EXPECT_EQ(colours(), hidden);
}

TEST_F(WeavingBars, ABarIsShadedFromLeftThroughCentreToRightOnScreen) {
    useScreen(64, 64);
    // One linear bar over all bins, at slot 0 (the middle), half the screen wide, at full height.
    play([](std::int64_t n) { return binTone(10, 0.5f, n); }, 1024);
    VerticalEQBarsVisualizer* v = bars({}, {.barCount = 1, .linear = true, .ceiling = 0.001f}, 1.0f);
    const std::vector<std::uint32_t> pixels = frame(*v, 0, 736);
    ASSERT_EQ(v->peak(0), 1.0f);
    for (int row : {2, 32, 61}) {
        EXPECT_EQ(pixel(pixels, 12, row), 0xFF000000u) << "row " << row;
        EXPECT_TRUE(gfxtest::colorNear(pixel(pixels, 17, row), 0xFFFF1818, 12)) << "row " << row;
        EXPECT_TRUE(gfxtest::colorNear(pixel(pixels, 32, row), 0xFFFFFFFF, 12)) << "row " << row;
        EXPECT_TRUE(gfxtest::colorNear(pixel(pixels, 46, row), 0xFF8B8B18, 12)) << "row " << row;
        EXPECT_EQ(pixel(pixels, 51, row), 0xFF000000u) << "row " << row;
    }
}

} // namespace
