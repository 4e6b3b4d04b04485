// Slider bars on an off-screen device: the knob's width and where it rests, dragging with a
// command every frame, the unclamped value near the ends, and the volume slider that always
// shows the master volume.

#include "effectsTestSupport.h"

#include "effects/SliderBarEffect.h"
#include "effects/TextureCache.h"
#include "host/gfx/gfxTestSupport.h"

#include <memory>

namespace {

using namespace effectstest;
using gfxtest::colorNear;

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

// A 64 × 64 screen with the audio engine on its manual clock; textures by load position: 0 white,
// 1 red at half opacity, 2 four red then four blue texels (8 × 1).
class Sliders : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(target.create(64, 64));
        target.applyApplicationStates();
        cache = std::make_unique<effects::TextureCache>(target.device);
        for (const char* name : {"white.png", "halfred.png", "redblue.png"})
            ASSERT_EQ(cache->LoadTexture(name, files.archive), host::gfx::D3D_OK);
        fixture = std::make_unique<SceneFixture>(target.device);
        ASSERT_TRUE(fixture->layer->addInterval(0, 1000));
        ASSERT_TRUE(engine().initManualClock());
    }
    void TearDown() override { fixture.reset(); } // the effects go before the textures they borrow

    struct Placement {
        float x, y, width, height;
    };
    // The whole width of the screen, 16 pixels high around row 32: a square knob is 8 pixels wide
    // (kw 0.25) and travels 1.75.
    static constexpr Placement kWide{-1.0f, 0.25f, 2.0f, 0.5f};
    // x -0.5 .. 0.5 with a square knob of kw 0.1.
    static constexpr Placement kNarrow{-0.5f, 0.1f, 1.0f, 0.2f};

    effects::SliderBarEffect* load(Placement at, std::int32_t command, std::int32_t texture = 0,
                                   std::int32_t knobWidth = 16, std::int32_t knobHeight = 16,
                                   float uMax = 1.0f) {
        auto* slider = new effects::SliderBarEffect(target.device, fixture->layer);
        EXPECT_TRUE(fixture->layer->addEffect(slider));
        RecordBytes record;
        record.f32(at.x).f32(at.y).f32(at.width).f32(at.height).i32(0).i32(0);
        record.i32(texture).i32(knobWidth).i32(knobHeight).i32(command).f32(uMax).f32(1.0f);
        ByteReader bytes(record.bytes);
        slider->Load(*cache, bytes.reader, files.archive);
        EXPECT_FALSE(bytes.reader.failed()) << bytes.reader.error();
        consumed = bytes.reader.offset();
        return slider;
    }

    void pointer(float x, float y, bool down) {
        fixture->disk.mouseX = x;
        fixture->disk.mouseY = y;
        fixture->disk.mouseDown = down;
    }

    // One frame; row 32 of the back buffer.
    std::vector<std::uint32_t> frame() {
        target.device->BeginScene();
        target.device->Clear(0, nullptr, host::gfx::D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        fixture->scene.DrawAt(500, 0);
        target.device->EndScene();
        target.device->Present();
        const std::vector<std::uint32_t> pixels = target.frame();
        return {pixels.begin() + 32 * 64, pixels.begin() + 33 * 64};
    }
    // The columns of row 32 that are not black: [first, last], or {-1, -1}.
    std::pair<int, int> knobColumns() {
        const std::vector<std::uint32_t> row = frame();
        int first = -1, last = -1;
        for (int x = 0; x < 64; ++x) {
            if (!colorNear(row[std::size_t(x)], kBlack, 8)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return {first, last};
    }

    host::audio::Engine& engine() { return fixture->disk.audioEngine; }

    gfxtest::OffscreenDevice target;
    TestArchive files{{{"white.png", solidPng(4, 4, kWhite)},
                       {"halfred.png", solidPng(4, 4, 0x80FF0000)},
                       {"redblue.png", pngOf(8, 1, {kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue})}}};
    std::unique_ptr<effects::TextureCache> cache;
    std::unique_ptr<SceneFixture> fixture;
    std::uint64_t consumed = 0;
};

TEST_F(Sliders, SizeTheKnobFromItsPixelRatioAndHalfTheHeight) {
    auto* slider = load({-1.0f, 0.0f, 1.0f, 0.1f}, 6, 0, 32, 64, 0.5f);
    EXPECT_EQ(consumed, 48u);
    EXPECT_EQ(slider->GetTypeCode(), 5);
    EXPECT_EQ(slider->command(), 6);
    EXPECT_FLOAT_EQ(slider->knobWidth(), 0.025f);
}

TEST_F(Sliders, WithAnotherCommandRestAtTheRightEndDrawingTheKnobsAlphaUpToUMax) {
    load(kWide, 7, 1);
    load({-1.0f, -0.5f, 2.0f, 0.5f}, 7, 2, 16, 16, 0.5f); // below, rows 48 .. 63
    pointer(0.0f, 0.0f, false);
    EXPECT_EQ(knobColumns(), std::make_pair(56, 63)) << "l = -1 + 1.75";
    EXPECT_TRUE(colorNear(frame()[60], 0xFF800000, 3)) << "half-transparent red over black";
    EXPECT_TRUE(colorNear(target.pixel(target.frame(), 62, 56), kRed, 8)) << "u 0.41: red; 0.81: blue";
    pointer(0.9f, 0.9f, true); // held outside the bar
    EXPECT_EQ(knobColumns(), std::make_pair(56, 63));
}

TEST_F(Sliders, ForTheVolumeShowTheKnobAtTheMasterVolumeAndFollowADrag) {
    load(kWide, 6);
    ASSERT_TRUE(engine().setVolume(0.0f));
    EXPECT_EQ(knobColumns(), std::make_pair(0, 7));
    ASSERT_TRUE(engine().setVolume(0.5f));
    EXPECT_EQ(knobColumns(), std::make_pair(28, 35)) << "l = -1 + 1.75 x 0.5";
    // The pointer at the knob's centre a quarter along: value = (px + 1 - 0.125) / 1.75.
    pointer(-1.0f + 0.125f + 1.75f * 0.25f, 0.0f, true);
    EXPECT_EQ(knobColumns(), std::make_pair(14, 21)) << "moved in the same frame";
    EXPECT_FLOAT_EQ(engine().getVolume(), 0.25f);
    pointer(0.0f, 0.0f, false);
    EXPECT_EQ(knobColumns(), std::make_pair(14, 21)) << "released: stays at the volume";
}

TEST_F(Sliders, PressedAtTheCentreOfABarOfWidthOneWithKnobTenthSendFifty) {
    load(kNarrow, 6);
    pointer(0.0f, 0.0f, true);
    frame();
    EXPECT_FLOAT_EQ(engine().getVolume(), 0.5f);
}

TEST_F(Sliders, RunTheCommandEveryFrameWhileHeldOverTheBar) {
    load(kNarrow, 7); // argument 50 at the centre: raise signal 50
    audio::Player& player = fixture->disk.player;
    int commands = 0;
    pointer(0.0f, 0.0f, true);
    for (int i = 0; i < 5; ++i) {
        frame();
        commands += player.TakeSignal(50) ? 1 : 0;
    }
    EXPECT_EQ(commands, 5);
    pointer(0.0f, 0.0f, false);
    frame();
    EXPECT_FALSE(player.TakeSignal(50)) << "not with the button up";
    pointer(0.5f, 0.0f, true); // the right edge: (1 - 0.05) / 0.9, unclamped
    frame();
    EXPECT_TRUE(player.TakeSignal(105));
}

TEST_F(Sliders, LeaveTheVolumeAndKnobAloneForArgumentsBeyondTheEnds) {
    load(kWide, 6);
    load({-0.5f, -0.5f, 1.0f, 1.0f}, 6, 0, 2, 1); // kw = width: the value divides by zero
    ASSERT_TRUE(engine().setVolume(0.5f));
    for (float px : {-1.0f, 1.0f, 0.25f}) { // arguments -7 and 107, then none that is usable
        pointer(px, px == 0.25f ? -0.75f : 0.0f, true);
        EXPECT_EQ(knobColumns(), std::make_pair(28, 35)) << px;
        EXPECT_FLOAT_EQ(engine().getVolume(), 0.5f) << px;
    }
}

TEST_F(Sliders, WithoutATextureDrawAndRunNothing) {
    load(kNarrow, 7, 3);
    pointer(0.0f, 0.0f, true);
    EXPECT_EQ(knobColumns(), std::make_pair(-1, -1));
    EXPECT_FALSE(fixture->disk.player.TakeSignal(50));
}

} // namespace
