// The bouncing equaliser: bars side by side with a gap, the top colour moving from the base colour
// to the peak colour as a bar grows, fades scaling both alphas at steps, and its bars on screen.

#include "visualizerTestSupport.h"

#include "effects/BouncingEQVisualizer.h"

namespace {

using namespace effectstest;
using effects::BouncingEQVisualizer;

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kRed = 0xFFFF0000;

// Bins 9 to 11, all in bar 3 (bins 6 to 15) of six.
Signal barThreeTone() {
    return [](std::int64_t n) { return binTone(10, 0.5f, n); };
}

class BouncingBars : public VisualizerTest {
  protected:
    BouncingEQVisualizer* bars(const Placement& at, const Analysis& analysis, std::uint32_t base = kWhite,
                               std::uint32_t peak = kWhite, float gap = 1.0f / 427.0f) {
        RecordBytes record = visualizerRecord(at, analysis);
        record.f32(1.0f).i32(std::int32_t(base)).i32(std::int32_t(peak)).f32(gap);
        return load<BouncingEQVisualizer>(record);
    }
    // Vertices 0, 1 and 3 of a bar are its top, 2, 4 and 5 its foot.
    static std::uint32_t topColour(const BouncingEQVisualizer& v, int bar) {
        return v.mesh()[bar * 6].colour;
    }
    static std::uint32_t footColour(const BouncingEQVisualizer& v, int bar) {
        return v.mesh()[bar * 6 + 2].colour;
    }
};

TEST_F(BouncingBars, SixBarsShareTheWidthWithAGapRightOfEach) {
    BouncingEQVisualizer* v = bars({}, {.barCount = 6}, kBlue, kRed);
    ASSERT_EQ(v->meshBars(), 6);
    for (int bar = 0; bar < 6; ++bar) {
        const effects::ColourVertex* vertices = v->mesh() + bar * 6;
        EXPECT_NEAR(vertices[0].x, -1.0f + float(bar) / 3.0f, 1e-6f) << "bar " << bar;
        EXPECT_NEAR(vertices[1].x - vertices[0].x, 1.0f / 3.0f - 1.0f / 427.0f, 1e-6f) << "bar " << bar;
        // Before any step: no height, the base colour throughout.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(vertices[i].y, -1.0f);
            EXPECT_EQ(vertices[i].colour, kBlue);
        }
    }
}

TEST_F(BouncingBars, TheTopTakesThePeakColourAsTheBarReachesTheHeight) {
    play(barThreeTone(), 1024);
    const Analysis analysis{.barCount = 6, .ceiling = 0.01f};
    BouncingEQVisualizer* half = bars({.y = 0.0f, .height = 0.5f}, analysis, kBlue, kRed);
    BouncingEQVisualizer* whole = bars({}, analysis, kBlue, kRed);
    half->Draw(0, 1000000, 736);
    whole->Draw(0, 1000000, 736);
    ASSERT_EQ(half->peak(3), 1.0f);
    EXPECT_EQ(half->mesh()[3 * 6].y, 0.0f);
    EXPECT_EQ(topColour(*half, 3), kRed);        // a peak of at least the height: the peak colour
    EXPECT_EQ(topColour(*whole, 3), 0xFF800080); // halfway
    EXPECT_EQ(footColour(*whole, 3), kBlue);
    EXPECT_EQ(topColour(*whole, 0), kBlue); // no peak: the base colour
}

TEST_F(BouncingBars, FadesScaleTheAlphaOfBothColoursAtStepsOnly) {
    play([](std::int64_t) { return 0.0f; });
    BouncingEQVisualizer* v = bars({.fadeIn = 1000, .fadeOut = 1000}, {.barCount = 6});
    advance(736);
    v->Draw(500, 1000000, 736);
    EXPECT_EQ(footColour(*v, 2), 0x7FFFFFFFu);
    EXPECT_EQ(topColour(*v, 2), 0x7FFFFFFFu);
    v->Draw(1500, 1000000, 836); // not a step
    EXPECT_EQ(footColour(*v, 2), 0x7FFFFFFFu);
    v->Draw(5000, 250, 1472);
    EXPECT_EQ(footColour(*v, 2), 0x3FFFFFFFu);
    v->Draw(6000, 5000, 2208);
    EXPECT_EQ(topColour(*v, 2), kWhite);
}

TEST_F(BouncingBars, DrawTheirShadedBarsOnScreen) {
    useScreen(64, 64);
    play(barThreeTone(), 1024);
    BouncingEQVisualizer* v = bars({}, {.barCount = 6, .ceiling = 0.01f}, kBlue, kRed, 0.01f);
    const std::vector<std::uint32_t> pixels = frame(*v, 0, 736);
    // Bar 3 spans columns 32 to 42; from its top (halfway to red) down to blue at its foot.
    EXPECT_TRUE(gfxtest::colorNear(pixel(pixels, 37, 1), 0xFF7E0082, 8));
    EXPECT_TRUE(gfxtest::colorNear(pixel(pixels, 37, 32), 0xFF4000C0, 8));
    EXPECT_TRUE(gfxtest::colorNear(pixel(pixels, 37, 62), 0xFF0300FD, 8));
    for (auto [x, y] : {std::pair{20, 32}, {45, 32}, {37 + 16, 1}})
        EXPECT_EQ(pixel(pixels, x, y), 0xFF000000u) << x << ", " << y;
}

} // namespace
