// The effect base: fade alpha, hit test, rescale between aspect ratios, the common record part.

#include "effectsTestSupport.h"

#include "effects/TextureCache.h"

namespace {

using namespace effectstest;

TEST(FadeAlpha, FollowsTheFadeTable) {
    struct Row {
        std::int32_t elapsed, remaining, fadeIn, fadeOut;
        std::uint32_t alpha;
    };
    const Row rows[] = {
        {50, 1000, 100, 0, 127},  // 127.5 truncated
        {500, 25, 100, 100, 63},  // 63.75 truncated
        {0, 1000, 100, 0, 0},     // first frame of a fade-in
        {100, 1000, 100, 0, 255}, // the fade-in is over
        {500, 100, 0, 100, 255},  // the fade-out has not begun
        {10, 10, 100, 100, 25},   // both apply: the fade-in decides
        {-5, -5, 0, 0, 255},      // durations of 0 never fade, whatever the times
        {-50, 1000, 100, 0, 0},   // before the start: transparent, never wrapped into 0xFF…
    };
    for (const Row& row : rows)
        EXPECT_EQ(effects::fadeAlpha(row.elapsed, row.remaining, row.fadeIn, row.fadeOut), row.alpha)
            << row.elapsed << ", " << row.remaining << ", " << row.fadeIn << ", " << row.fadeOut;
}

class EffectBase : public ::testing::Test {
  protected:
    SceneFixture fixture;
    EffectLog log;
    RecordingEffect effect{fixture.layer, log, 0};
};

TEST_F(EffectBase, HitTestAcceptsAllFourEdgesAndNothingBeyond) {
    effect.place(-0.5f, 0.5f, 1.0f, 0.75f); // x -0.5 .. 0.5, y -0.25 .. 0.5
    EXPECT_TRUE(effect.hitTest(-0.5f, -0.25f));
    EXPECT_TRUE(effect.hitTest(0.5f, 0.5f));
    const float step = 1.0f / 1024;
    EXPECT_FALSE(effect.hitTest(-0.5f - step, 0.0f));
    EXPECT_FALSE(effect.hitTest(0.5f + step, 0.0f));
    EXPECT_FALSE(effect.hitTest(0.0f, 0.5f + step));
    EXPECT_FALSE(effect.hitTest(0.0f, -0.25f - step));
}

TEST_F(EffectBase, RescaleKeepsTheAxisOfTheFirstChangeSoThatSwitchingBackRestores) {
    effect.place(-0.5f, 0.8f, 1.0f, 0.6f);
    effect.Rescale(1.778f, 1.333f); // narrower: the vertical axis
    EXPECT_FLOAT_EQ(effect.y(), 0.8f / (1.778f / 1.333f));
    EXPECT_FLOAT_EQ(effect.height(), 0.6f / (1.778f / 1.333f));
    EXPECT_EQ(effect.x(), -0.5f);
    EXPECT_EQ(effect.width(), 1.0f);
    EXPECT_TRUE(effect.busyDuringRebuild);
    EXPECT_FALSE(effect.isBusy());
    effect.Rescale(1.333f, 1.778f); // a ratio below 1 now, yet still the vertical axis
    EXPECT_NEAR(effect.y(), 0.8f, 1e-6f);
    EXPECT_NEAR(effect.height(), 0.6f, 1e-6f);
    EXPECT_EQ(effect.x(), -0.5f);
    EXPECT_EQ(effect.rebuilds, 2);

    RecordingEffect wider(fixture.layer, log, 1);
    wider.place(-0.5f, 0.8f, 1.0f, 0.6f);
    wider.Rescale(1.333f, 1.778f); // wider: the horizontal axis
    EXPECT_FLOAT_EQ(wider.x(), -0.5f * (1.333f / 1.778f));
    EXPECT_FLOAT_EQ(wider.width(), 1.333f / 1.778f);
    EXPECT_EQ(wider.y(), 0.8f);
    wider.Rescale(1.778f, 1.333f);
    EXPECT_NEAR(wider.x(), -0.5f, 1e-6f);
    EXPECT_NEAR(wider.width(), 1.0f, 1e-6f);
    EXPECT_EQ(wider.height(), 0.6f);
}

TEST_F(EffectBase, LoadReadsTheCommonPartInOrder) {
    ByteReader bytes(
        RecordBytes().f32(-0.25f).f32(0.75f).f32(0.5f).f32(1.25f).i32(441).i32(-3).i32(99).bytes);
    effects::TextureCache cache(nullptr);
    vfs::ZipArchive archive;
    effect.Load(cache, bytes.reader, archive);
    EXPECT_EQ(effect.x(), -0.25f);
    EXPECT_EQ(effect.y(), 0.75f);
    EXPECT_EQ(effect.width(), 0.5f);
    EXPECT_EQ(effect.height(), 1.25f);
    EXPECT_EQ(effect.fadeIn(), 441);
    EXPECT_EQ(effect.fadeOut(), -3);
    EXPECT_EQ(bytes.reader.offset(), 24u) << "the class's own fields are left to it";
}

} // namespace
