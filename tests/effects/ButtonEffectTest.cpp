// Buttons on an off-screen device: the three looks and their fallback, once-per-press firing as
// the pointer moves and the button goes up and down, the inclusive edges, and the commands a
// press runs through the player.

#include "effectsTestSupport.h"

#include "effects/ButtonEffect.h"
#include "effects/TextureCache.h"
#include "host/gfx/gfxTestSupport.h"

#include <memory>

namespace {

using namespace effectstest;
using gfxtest::colorNear;

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::int32_t kNoTexture = 3; // the cache's count: no texture

// A 64 × 64 screen; textures by load position: 0 red, 1 green, 2 blue. Buttons span x -0.5 .. 0.5
// and y 0.5 .. -0.5 (pixels 16 .. 47), unless placed otherwise.
class Buttons : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(target.create(64, 64));
        target.applyApplicationStates();
        cache = std::make_unique<effects::TextureCache>(target.device);
        for (const char* name : {"red.png", "green.png", "blue.png"})
            ASSERT_EQ(cache->LoadTexture(name, files.archive), host::gfx::D3D_OK);
        fixture = std::make_unique<SceneFixture>(target.device);
        ASSERT_TRUE(fixture->layer->addInterval(0, 1000));
    }
    void TearDown() override { fixture.reset(); } // the effects go before the textures they borrow

    // A button with the textures of the normal, hover and pressed looks.
    effects::ButtonEffect* load(std::int32_t normal, std::int32_t hover, std::int32_t pressed,
                                std::int32_t command, std::int32_t argument, float x = -0.5f,
                                std::int32_t fadeIn = 0) {
        auto* button = new effects::ButtonEffect(target.device, fixture->layer);
        EXPECT_TRUE(fixture->layer->addEffect(button));
        RecordBytes record;
        record.f32(x).f32(0.5f).f32(1.0f).f32(1.0f).i32(fadeIn).i32(0);
        for (std::int32_t texture : {normal, hover, pressed})
            record.i32(texture).f32(0.0f).f32(0.0f).f32(1.0f).f32(1.0f);
        ByteReader bytes(record.i32(command).i32(argument).bytes);
        button->Load(*cache, bytes.reader, files.archive);
        EXPECT_FALSE(bytes.reader.failed()) << bytes.reader.error();
        consumed = bytes.reader.offset();
        return button;
    }

    void pointer(float x, float y, bool down) {
        fixture->disk.mouseX = x;
        fixture->disk.mouseY = y;
        fixture->disk.mouseDown = down;
    }

    // One frame at scene time t; the pixel at (x, 32).
    std::uint32_t frameAt(std::int32_t t = 500, int x = 32) {
        target.device->BeginScene();
        target.device->Clear(0, nullptr, host::gfx::D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        fixture->scene.DrawAt(t, 0);
        target.device->EndScene();
        target.device->Present();
        return target.pixel(target.frame(), x, 32);
    }

    // Frames drawn with the pointer at (x, y), counting those that raised signal 1 (the buttons'
    // command 7 argument 1). A frame raises it at most once, so the count is the commands run.
    int commandsOver(int frames, float x, float y, bool down) {
        pointer(x, y, down);
        int commands = 0;
        for (int i = 0; i < frames; ++i) {
            frameAt();
            commands += fixture->disk.player.TakeSignal(1) ? 1 : 0;
        }
        return commands;
    }

    gfxtest::OffscreenDevice target;
    TestArchive files{{{"red.png", solidPng(4, 4, kRed)},
                       {"green.png", solidPng(4, 4, kGreen)},
                       {"blue.png", solidPng(4, 4, kBlue)}}};
    std::unique_ptr<effects::TextureCache> cache;
    std::unique_ptr<SceneFixture> fixture;
    std::uint64_t consumed = 0;
};

TEST_F(Buttons, ShowTheLookOfThePointerFadedAndFallBackToTheNormalLook) {
    auto* full = load(0, 1, 2, 7, 12, -1.0f, 100); // left half: all three looks
    load(0, kNoTexture, kNoTexture, 7, 2, 0.0f);   // right half: normal look only
    EXPECT_EQ(consumed, 92u);
    EXPECT_EQ(full->GetTypeCode(), 1);
    EXPECT_EQ(full->command(), 7);
    EXPECT_EQ(full->argument(), 12);
    pointer(0.9f, 0.9f, false); // above both
    EXPECT_TRUE(colorNear(frameAt(50, 16), 0xFF7F0000, 2)) << "alpha 127 of the fade-in";
    EXPECT_TRUE(colorNear(frameAt(500, 48), kRed, 2));
    pointer(-0.5f, 0.0f, false);
    EXPECT_TRUE(colorNear(frameAt(500, 16), kGreen, 2)) << "hover";
    pointer(-0.5f, 0.0f, true);
    EXPECT_TRUE(colorNear(frameAt(500, 16), kBlue, 2)) << "pressed, and still pressed while held";
    EXPECT_TRUE(colorNear(frameAt(500, 16), kBlue, 2));
    pointer(0.5f, 0.0f, false);
    EXPECT_TRUE(colorNear(frameAt(500, 48), kRed, 2)) << "no hover look: the normal one";
    pointer(0.5f, 0.0f, true);
    EXPECT_TRUE(colorNear(frameAt(500, 48), kRed, 2)) << "no pressed look: the normal one";
}

TEST_F(Buttons, RunTheCommandOncePerPressOnTheFirstFrameInside) {
    load(0, 1, 2, 7, 1);
    EXPECT_EQ(commandsOver(3, 0.0f, 0.0f, false), 0) << "hovering runs nothing";
    EXPECT_EQ(commandsOver(20, 0.0f, 0.0f, true), 1) << "held for many frames";
    EXPECT_EQ(commandsOver(3, 0.0f, 0.0f, false), 0) << "releasing runs nothing";
    EXPECT_EQ(commandsOver(5, 0.0f, 0.0f, true), 1) << "released and pressed again";
    EXPECT_EQ(commandsOver(3, 0.9f, 0.0f, true), 0) << "dragged off";
    EXPECT_EQ(commandsOver(1, 0.2f, 0.0f, true), 1) << "dragged back on: the first frame inside";
    EXPECT_EQ(commandsOver(3, 0.1f, 0.0f, true), 0) << "moving about inside";
}

TEST_F(Buttons, CountPointsOnTheEdgesAsInsideAndJustBeyondAsOutside) {
    load(0, 1, 2, 7, 1);
    const float inside[][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    const float beyond[][2] = {{-0.5001f, 0.0f}, {0.5001f, 0.0f}, {0.0f, 0.5001f}, {0.0f, -0.5001f}};
    for (int i = 0; i < 4; ++i) {
        commandsOver(1, 0.0f, 0.0f, false);
        EXPECT_EQ(commandsOver(1, inside[i][0], inside[i][1], true), 1)
            << inside[i][0] << ", " << inside[i][1];
        commandsOver(1, 0.0f, 0.0f, false);
        EXPECT_EQ(commandsOver(1, beyond[i][0], beyond[i][1], true), 0)
            << beyond[i][0] << ", " << beyond[i][1];
    }
}

TEST_F(Buttons, WithoutAnyTextureStayInvisibleButStillRunTheirCommand) {
    load(kNoTexture, kNoTexture, kNoTexture, 7, 1);
    EXPECT_EQ(commandsOver(1, 0.0f, 0.0f, true), 1);
    EXPECT_TRUE(colorNear(frameAt(), kBlack, 2));
}

TEST_F(Buttons, PlayTheThirdSongForFiveTwoAndSetThreeQuartersVolumeForSixSeventyFive) {
    ASSERT_TRUE(fixture->disk.audioEngine.initManualClock());
    for (const char* title : {"One", "Two", "Three"})
        fixture->disk.player.AddSong("absent.mod", title, 0, false); // channel 0: commands still move
    load(0, 1, 2, 5, 2, -1.0f);
    load(0, 1, 2, 6, 75, 0.0f);
    commandsOver(1, -0.5f, 0.0f, true);
    EXPECT_EQ(fixture->disk.player.currentSong(), 2);
    commandsOver(1, 0.5f, 0.0f, true);
    EXPECT_FLOAT_EQ(fixture->disk.audioEngine.getVolume(), 0.75f);
}

} // namespace
