// The song title: gliding, the gradient and fade colouring, font size, centring, song changes and
// the 8192-pixel limit, drawn on an off-screen device and compared with host/text's own output.

#include "textEffectsTestSupport.h"

#include "effects/SongNameEffect.h"
#include "host/gfx/Texture.h"
#include "platform/memory.h"

namespace {

using namespace effectstest;
using gfxtest::colorNear;

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kRed = 0xFFFF0000;

TEST(SongNameGliding, TravelsOnePixelPerScrollSpeedToTheFarEndAndBack) {
    // 1000 pixels seen through 500 at 367 frames a pixel: 183 500 frames one way.
    const struct {
        std::int32_t speed, t;
        float u0;
    } cases[] = {{367, 0, 0.0f},      {367, 91750, 0.25f},          {367, 183500, 0.5f}, {367, 275250, 0.25f},
                 {367, 367000, 0.0f}, {367, 367000 + 91750, 0.25f}, {0, 250, 0.25f},     {-5, 250, 0.25f}};
    for (const auto& c : cases) {
        const effects::GlideWindow window = effects::glideWindow(1000, 500, c.speed, c.t);
        EXPECT_FLOAT_EQ(window.u0, c.u0) << "t " << c.t << " speed " << c.speed;
        EXPECT_FLOAT_EQ(window.u1, c.u0 + 0.5f) << "t " << c.t << " speed " << c.speed;
    }
    EXPECT_EQ(effects::glideWindow(500, 500, 367, 91750).u0, 0.0f) << "a title that fits stays";
    EXPECT_EQ(effects::glideWindow(500, 500, 367, 91750).u1, 1.0f);
}

TEST(SongNameColours, GradientRisesFromRowZeroAndEachChannelScalesItsOwnCoverage) {
    std::vector<std::uint8_t> pixels(4 * 4, 255);
    effects::colourTitlePixels(pixels.data(), 1, 4, kBlue, kRed, 1.0f);
    // Row r of 4 is r / 4 of the way: red 63.75 r, blue 255 - 63.75 r, truncated.
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 191, 0, 63, 255, 127, 0, 127, 255, 63, 0,
                                                 191, 255}));
    pixels = {200, 100, 50, 0};
    effects::colourTitlePixels(pixels.data(), 1, 1, 0x80FFFFFF, kWhite, 1.0f);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{200, 100, 50, 100})) << "alpha from blue: 200 x 128 / 255";
    pixels = {255, 255, 255, 0};
    effects::colourTitlePixels(pixels.data(), 1, 1, kWhite, kWhite, 250.0f / 1000.0f);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{255, 255, 255, 63})) << "a quarter of the fade-in";
}

// A 240 × 120 window; songs whose files do not exist.
class SongNames : public TextEffects {
  protected:
    void SetUp() override { prepare(120, 2.0f); }
    effects::SongNameEffect* loadTitle(float height, std::int32_t fadeIn = 0, std::uint32_t bottom = kWhite,
                                       std::uint32_t top = kWhite) {
        RecordBytes numbers;
        numbers.i32(367).i32(std::int32_t(bottom)).i32(std::int32_t(top));
        return load<effects::SongNameEffect>(height, fadeIn, 0,
                                             cString("Arial") + std::string(4, '\0') + numbers.bytes);
    }
    void addSong(const std::string& title) { player().AddSong("missing.mod", title.c_str(), 0, false); }
};

TEST_F(SongNames, ReadsItsRecordAndFollowsTheWidthOnlyWhenWindowed) {
    fixture->disk.windowHeight = 480;
    RecordBytes numbers;
    numbers.i32(500).i32(std::int32_t(kBlue)).i32(std::int32_t(kRed));
    auto* effect = load<effects::SongNameEffect>(
        0.1f, 0, 0, cString("Liberation Serif") + byte(1) + byte(0) + byte(0) + byte(2) + numbers.bytes,
        1.0f);
    EXPECT_EQ(consumed, 24u + 17u + 4u + 12u);
    EXPECT_EQ(effect->GetTypeCode(), 4);
    EXPECT_STREQ(effect->fontName(), "Liberation Serif");
    EXPECT_EQ(effect->scrollSpeed(), 500);
    EXPECT_EQ(effect->bottomColour(), kBlue);
    EXPECT_EQ(effect->topColour(), kRed);
    EXPECT_EQ(effect->fontHeight(), 24) << "0.1 of a 480-pixel window";
    EXPECT_EQ(effect->visiblePixelWidth(), 480) << "480 x 2 x 1.0 x 0.5";

    fixture->disk.windowed = false;
    effect->Rescale(1.0f, 2.0f); // halves x and width
    EXPECT_EQ(effect->visiblePixelWidth(), 480) << "covering the desktop keeps the windowed size";
    fixture->disk.windowed = true;
    effect->Rebuild();
    EXPECT_EQ(effect->visiblePixelWidth(), 240);
}

TEST_F(SongNames, CentresAShortTitleAsHostTextDrawsItWithLinearFiltering) {
    addSong("Hi");
    auto* effect = loadTitle(1.0f); // the top half: a 60-pixel font
    EXPECT_EQ(effect->textPixelWidth(), 240) << "a short title takes the effect's width";
    host::gfx::D3DSURFACE_DESC description;
    ASSERT_EQ(effect->texture()->GetLevelDesc(0, &description), host::gfx::D3D_OK);
    EXPECT_EQ(description.Height, 60u) << "one line of a 60-pixel cell";

    const TextBitmap reference =
        referenceText(u"Hi", 60, false, {0, 0, 240, 60}, host::text::DT_NOPREFIX | host::text::DT_CENTER,
                      0xFFFFFF, 240, 60);
    const Frame shown = frame(*effect, 0, 12345);
    // White text: coverage is colour and opacity, each filtered, then blended over black; the
    // product of two filtered values strays a little further than either.
    for (int y = 1; y < 120; ++y)
        for (int x = 1; x < 240; ++x) {
            const std::uint32_t coverage = y < 60 ? reference.sampled(x, y, 2) : 0;
            ASSERT_TRUE(colorNear(shown.at(x, y), 0xFF000000 | coverage * coverage / 255 * 0x010101, 6))
                << "at " << x << ", " << y;
        }
    const Frame::Box ink = shown.ink();
    EXPECT_NEAR(ink.left, 240 - ink.right, 2) << "centred";

    host::gfx::DWORD filters[3] = {};
    for (int k = 0; k < 3; ++k)
        target.device->GetSamplerState(0, host::gfx::D3DSAMPLERSTATETYPE(host::gfx::D3DSAMP_MAGFILTER + k),
                                       &filters[k]);
    EXPECT_EQ(filters[0], host::gfx::D3DTEXF_POINT);
    EXPECT_EQ(filters[1], host::gfx::D3DTEXF_POINT);
    EXPECT_EQ(filters[2], host::gfx::D3DTEXF_NONE);
}

TEST_F(SongNames, GradientRunsUpwardsOnScreenFromBlueToRed) {
    addSong("I");
    auto* effect = loadTitle(2.0f, 0, kBlue, kRed); // a 120-pixel font over the window
    const Frame shown = frame(*effect, 0, 0);
    const Frame::Box ink = shown.ink();
    ASSERT_GT(ink.bottom - ink.top, 40);
    // Screen row y shows bitmap row 119 - y (stored bottom first), fully covered in the stem.
    for (int y = ink.top + 3; y < ink.bottom - 3; ++y) {
        const float red = float(119 - y) * 255.0f / 120.0f;
        const std::uint32_t expected = 0xFF000000 | std::uint32_t(red) << 16 | std::uint32_t(255.0f - red);
        EXPECT_TRUE(colorNear(shown.at((ink.left + ink.right) / 2, y), expected, 3)) << "row " << y;
    }
}

TEST_F(SongNames, FadeIsBakedIntoTheTextureAndTheTitleEndsOpaque) {
    addSong("I");
    auto* effect = loadTitle(2.0f, 1000);
    auto stem = [&](std::int32_t elapsed) {
        const Frame shown = frame(*effect, elapsed, 0);
        const Frame::Box ink = shown.ink(8);
        return shown.at((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2) & 0xFF;
    };
    EXPECT_NEAR(stem(250), 63u, 1) << "alpha trunc(255 x 0.25) over black";
    EXPECT_NEAR(stem(500), 127u, 1);
    // The next frame after the fade-in, however late, renders the title opaque once more.
    EXPECT_EQ(stem(5000), 255u);
    EXPECT_EQ(stem(6000), 255u);
    // A rebuild (the display mode changed) renders at time 0, fully faded; the next frame again
    // shows the title, not nothing until the next song.
    effect->Rebuild();
    EXPECT_EQ(stem(7000), 255u);
}

TEST_F(SongNames, ShowsTheCurrentSongsTitleAndNoneWiderThan8192Pixels) {
    auto* effect = loadTitle(1.0f);
    EXPECT_EQ(effect->texture(), nullptr) << "no song";
    EXPECT_EQ(frame(*effect, 0, 0).ink(0).right, 0);
    addSong("I");
    addSong(std::string(400, 'W'));
    const Frame::Box first = frame(*effect, 0, 0).ink();
    EXPECT_EQ(effect->lastSongIndex(), 0);
    EXPECT_GT(first.right, first.left);
    player().RunCommand(audio::kCommandNext, 0);
    EXPECT_EQ(frame(*effect, 0, 0).ink(0).right, 0);
    EXPECT_EQ(effect->texture(), nullptr) << "400 W of 60 pixels";
}

// A title that makes no texture is handled once per song: later frames render nothing again
// (a rendering allocates its strings, a frame without one allocates nothing).
TEST_F(SongNames, ATitleWithoutATextureIsNotRenderedAgainOnEveryFrame) {
    const struct {
        const char* name;
        std::string title;
        float height;
    } cases[] = {
        {"empty title", "", 0.2f},
        {"title wider than 8192 pixels", std::string(400, 'W'), 1.0f},
        {"effect without height", "Title", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player().FreeSongs();
        addSong(c.title);
        auto* effect = loadTitle(c.height);
        (void)frame(*effect, 0, 0);
        EXPECT_EQ(effect->texture(), nullptr);
        EXPECT_EQ(effect->lastSongIndex(), 0);
        const std::uint32_t allocations = platform::memStatistics().allocations;
        for (std::int32_t g = 1; g <= 3; ++g)
            (void)frame(*effect, 0, g * 735);
        EXPECT_EQ(platform::memStatistics().allocations, allocations);
    }
}

} // namespace
