// Images and toggled images drawn on an off-screen device: placement, texture coordinates, fades
// and the show / hide cycle driven by signals.

#include "effectsTestSupport.h"

#include "effects/ImageEffect.h"
#include "effects/TextureCache.h"
#include "effects/ToggledImageEffect.h"
#include "host/gfx/gfxTestSupport.h"

#include <memory>

namespace {

using namespace effectstest;
using gfxtest::colorNear;

// These are opaque colours in 0xAARRGGBB form, and every pixel check compares against them with a
// small tolerance.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// A 64 × 64 screen; textures by load position: 0 red at half opacity, 1 red | blue (2 × 1), 2 white.
class ImageEffects : public ::testing::Test {
  protected:
    // The textures are loaded in a fixed order, so a record's texture index is the position in
    // this list. The layer is given the interval 0 .. 1000 so that scene times from 0 to 1000 are
    // drawn.
    void SetUp() override {
        ASSERT_TRUE(target.create(64, 64));
        target.applyApplicationStates();
        cache = std::make_unique<effects::TextureCache>(target.device);
        for (const char* name : {"halfred.png", "redblue.png", "white.png"})
            ASSERT_EQ(cache->LoadTexture(name, files.archive), host::gfx::D3D_OK);
        fixture = std::make_unique<SceneFixture>(target.device);
        ASSERT_TRUE(fixture->layer->addInterval(0, 1000));
    }
    void TearDown() override { fixture.reset(); } // the effects go before the textures they borrow

    // An effect of class E added to the layer and loaded from its record: x, y, width, height,
    // fades, texture index, uStart, vStart 0, both extents `extent`, then `tail`.
    template <typename E>
    E* load(float x, float width, std::int32_t fade, std::int32_t texture, float uStart = 0.0f,
            float extent = 1.0f, const std::string& tail = {}) {
        // The layer takes the effect. TearDown destroys it by resetting the fixture, which happens
        // before the cache's textures go.
        auto* effect = new E(target.device, fixture->layer);
        EXPECT_TRUE(fixture->layer->addEffect(effect));
        RecordBytes record;
        // The y of 1.0 and height of 2.0 make every effect span the full screen vertically, so row
        // 32 always lies inside it. The one fade value is written as both the fade-in and the
        // fade-out.
        record.f32(x).f32(1.0f).f32(width).f32(2.0f).i32(fade).i32(fade).i32(texture).f32(uStart).f32(0.0f);
        // The extent is written twice, for u and then v. The tail bytes follow raw, so a derived
        // class can read its own fields after the common ones.
        ByteReader bytes(record.f32(extent).f32(extent).bytes + tail);
        effect->Load(*cache, bytes.reader, files.archive);
        EXPECT_FALSE(bytes.reader.failed()) << bytes.reader.error();
        // An image record is eleven 4-byte fields, so it consumes 44 bytes. A toggled image adds
        // its 4-byte signal, for 48.
        consumed = bytes.reader.offset();
        return effect;
    }

    // One frame at scene time t and global time g; the pixel at (x, 32).
    std::uint32_t frameAt(std::int32_t t, std::int32_t g, int x = 32) {
        // The screen is cleared to black before each frame, so the sampled pixel shows only what
        // this frame drew.
        target.device->BeginScene();
        target.device->Clear(0, nullptr, host::gfx::D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        fixture->scene.DrawAt(t, g);
        target.device->EndScene();
        target.device->Present();
        return target.pixel(target.frame(), x, 32);
    }

    gfxtest::OffscreenDevice target;
    // The 0x80 alpha of this texture lets a test show that the texture's own opacity plays no part
    // in the drawn result.
    TestArchive files{{{"halfred.png", solidPng(4, 4, 0x80FF0000)},
                       {"redblue.png", pngOf(2, 1, {kRed, kBlue})},
                       {"white.png", solidPng(4, 4, kWhite)}}};
    std::unique_ptr<effects::TextureCache> cache;
    std::unique_ptr<SceneFixture> fixture;
    std::uint64_t consumed = 0;
};

// With x from -1 and width 1, the image covers pixels 0 .. 31. Pixel 34 lies outside it. At t 50
// with a 100 fade-in, the alpha is 50 / 100 × 255 = 127.5, truncated to 127. At t 975 there are 25
// left of the interval, giving 63.75, which becomes 63.
TEST_F(ImageEffects, DrawsInItsRectangleWithTheFadesOpacityNotTheTextures) {
    auto* image = load<effects::ImageEffect>(-1.0f, 1.0f, 100, 0); // the left half
    EXPECT_EQ(consumed, 44u);
    EXPECT_EQ(image->GetTypeCode(), 0);
    EXPECT_TRUE(colorNear(frameAt(500, 0, 2), kRed, 2)) << "the texture's own alpha is ignored";
    EXPECT_TRUE(colorNear(frameAt(500, 0, 30), kRed, 2));
    EXPECT_TRUE(colorNear(frameAt(500, 0, 34), kBlack, 2)) << "nothing outside the rectangle";
    EXPECT_TRUE(colorNear(frameAt(50, 0, 16), 0xFF7F0000, 2)) << "alpha 127 of the fade-in";
    EXPECT_TRUE(colorNear(frameAt(975, 0, 16), 0xFF3F0000, 2)) << "alpha 63 of the fade-out";
}

// Texture 1 is red then blue. The left image has extents of 0.5, yet pixel 24 (three quarters
// across it) is blue. The right image starts at u 0.5, so its first quarter is blue and its last
// is red. The tolerance of 8 allows for filtering near the texel boundary.
TEST_F(ImageEffects, SpansOneWholeTextureUnitWhateverTheExtentsShiftedByUStart) {
    load<effects::ImageEffect>(-1.0f, 1.0f, 0, 1, 0.0f, 0.5f);
    load<effects::ImageEffect>(0.0f, 1.0f, 0, 1, 0.5f);
    EXPECT_TRUE(colorNear(frameAt(0, 0, 8), kRed, 8));
    EXPECT_TRUE(colorNear(frameAt(0, 0, 24), kBlue, 8)) << "an extent of 0.5 would show red only";
    EXPECT_TRUE(colorNear(frameAt(0, 0, 40), kBlue, 8)) << "shifted by half, wrapping round";
    EXPECT_TRUE(colorNear(frameAt(0, 0, 56), kRed, 8));
}

// An index of -1 resolves to texture 0. An index of 3 equals the number of loaded textures and
// gives no texture.
TEST_F(ImageEffects, TextureIndexMinusOneIsTheFirstAndTheCountIsNone) {
    auto* first = load<effects::ImageEffect>(-1.0f, 1.0f, 0, -1);
    auto* none = load<effects::ImageEffect>(0.0f, 1.0f, 0, 3);
    EXPECT_EQ(first->texture(), cache->TextureAt(0));
    EXPECT_EQ(none->texture(), nullptr);
    EXPECT_TRUE(colorNear(frameAt(0, 0, 16), kRed, 2));
    EXPECT_TRUE(colorNear(frameAt(0, 0, 48), kBlack, 2)) << "no texture: nothing drawn";
}

// Toggled images reuse the image fixture, with a white effect over the full width and its signal
// number as the record's tail.
class ToggledImages : public ImageEffects {
  protected:
    // A white toggled image over the whole screen.
    effects::ToggledImageEffect* loadToggled(std::int32_t fade, std::int32_t signal) {
        auto* effect = load<effects::ToggledImageEffect>(-1.0f, 2.0f, fade, 2, 0.0f, 1.0f,
                                                         RecordBytes().i32(signal).bytes);
        EXPECT_EQ(consumed, 48u);
        return effect;
    }
    // The scene time is held at 0. Only the global time moves, and the toggled image counts its
    // show and hide times on that global time.
    std::uint32_t at(std::int32_t g) { return frameAt(0, g); }
    audio::Player& player() { return fixture->disk.player; }
};

// Showing and hiding each lag one frame behind the signal. The frame that takes a signal still
// draws in its previous state.
TEST_F(ToggledImages, WithoutFadesShowsTheFrameAfterTheSignalAndHidesTheFrameAfterTheNext) {
    auto* effect = loadToggled(0, 2);
    EXPECT_EQ(effect->GetTypeCode(), 10);
    EXPECT_TRUE(colorNear(at(0), kBlack, 2)) << "hidden until signalled";
    player().RaiseSignal(2);
    EXPECT_TRUE(colorNear(at(10), kBlack, 2)) << "the frame that takes the signal draws nothing";
    EXPECT_TRUE(colorNear(at(20), kWhite, 2));
    player().RaiseSignal(2);
    EXPECT_TRUE(colorNear(at(30), kWhite, 2)) << "the frame that takes the hide signal still draws";
    EXPECT_TRUE(colorNear(at(40), kBlack, 2));
    player().RaiseSignal(2);
    EXPECT_TRUE(colorNear(at(50), kBlack, 2));
    EXPECT_TRUE(colorNear(at(60), kWhite, 2)) << "a third signal shows it again";
}

// With fades of 100, showing starts at 1000, so 1050 gives alpha 127 (0x7F white over black). The
// hide signal raised during the fade-in is taken only at 1100. After that, 1150 gives 255 - 127 =
// 128, and 1199 gives 255 - 252 = 3 (99 / 100 × 255 truncated). At 1200 the image is hidden.
TEST_F(ToggledImages, FadesCountFromTheSignalsAndAHideSignalWaitsForTheFadeIn) {
    auto* effect = loadToggled(100, 0);
    player().RaiseSignal(0);
    EXPECT_TRUE(colorNear(at(1000), kBlack, 2));
    player().RaiseSignal(0); // during the fade-in
    EXPECT_TRUE(colorNear(at(1050), 0xFF7F7F7F, 2));
    EXPECT_EQ(effect->hideStart(), -1) << "not taken while fading in";
    EXPECT_TRUE(colorNear(at(1100), kWhite, 2));
    EXPECT_EQ(effect->hideStart(), 1100) << "taken in the first frame after the fade-in";
    EXPECT_TRUE(colorNear(at(1150), 0xFF808080, 2)) << "255 - 127";
    EXPECT_TRUE(colorNear(at(1199), 0xFF030303, 2));
    EXPECT_TRUE(colorNear(at(1200), kBlack, 2));
    EXPECT_FALSE(effect->shown());
}

// A signal of -1 matches none of the raised signals. Drawing also leaves signal 0 unconsumed for
// other takers.
TEST_F(ToggledImages, SignalMinusOneIsNeverShown) {
    loadToggled(0, -1);
    for (std::int32_t signal = 0; signal < 4; ++signal)
        player().RaiseSignal(signal);
    EXPECT_TRUE(colorNear(at(0), kBlack, 2));
    EXPECT_TRUE(colorNear(at(10), kBlack, 2));
    EXPECT_TRUE(player().TakeSignal(0)) << "signals of others are left alone";
}

} // namespace
