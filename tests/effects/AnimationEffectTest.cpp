// Frame animations on an off-screen device: frame lists read from the archive (line ends, blank
// lines, a last line without its end, repeats, absent and undecodable frames), and the frame shown
// as the layer's interval goes on.

#include "effectsTestSupport.h"

#include "effects/AnimationEffect.h"
#include "effects/TextureCache.h"
#include "effects/contentLimits.h"
#include "host/gfx/gfxTestSupport.h"
#include "platform/memory.h"

#include <memory>

namespace {

using namespace effectstest;
using gfxtest::colorNear;

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

std::vector<std::uint8_t> textOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A 64 × 64 screen and an archive of four coloured frames, a file that is not an image, and
// frame lists.
class Animations : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(target.create(64, 64));
        target.applyApplicationStates();
        cache = std::make_unique<effects::TextureCache>(target.device);
        fixture = std::make_unique<SceneFixture>(target.device);
        ASSERT_TRUE(fixture->layer->addInterval(0, 100000));
    }
    void TearDown() override { fixture.reset(); }

    // A whole-screen animation of the list `listName`.
    effects::AnimationEffect* load(const std::string& listName, std::int32_t frameDuration = 1470,
                                   std::int32_t fadeIn = 0) {
        auto* animation = new effects::AnimationEffect(target.device, fixture->layer);
        EXPECT_TRUE(fixture->layer->addEffect(animation));
        RecordBytes common;
        common.f32(-1.0f).f32(1.0f).f32(2.0f).f32(2.0f).i32(fadeIn).i32(0);
        ByteReader bytes(common.bytes + listName + '\0' + RecordBytes().i32(frameDuration).bytes);
        animation->Load(*cache, bytes.reader, files.archive);
        EXPECT_FALSE(bytes.reader.failed()) << bytes.reader.error();
        consumed = bytes.reader.offset();
        return animation;
    }

    // The centre pixel of a frame at scene time t (elapsed = t).
    std::uint32_t at(std::int32_t t) {
        target.device->BeginScene();
        target.device->Clear(0, nullptr, host::gfx::D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        fixture->scene.DrawAt(t, 0);
        target.device->EndScene();
        target.device->Present();
        return target.pixel(target.frame(), 32, 32);
    }

    gfxtest::OffscreenDevice target;
    TestArchive files{{
        {"red.png", solidPng(4, 4, kRed)},
        {"green.png", solidPng(4, 4, kGreen)},
        {"blue.png", solidPng(4, 4, kBlue)},
        {"white.png", solidPng(4, 4, kWhite)},
        {"broken.png", textOf("not an image at all")},
        {"four.txt", textOf("red.png\r\ngreen.png\nblue.png\rwhite.png\n")},
        {"blank.txt", textOf("\nred.png\n\n\r\n\rgreen.png\n")},
        {"open.txt", textOf("red.png\ngreen.png")},
        {"twice.txt", textOf("RED.png\nred.png\n")},
        {"gaps.txt", textOf("red.png\nmissing.png\nbroken.png\nblue.png\n")},
    }};
    std::unique_ptr<effects::TextureCache> cache;
    std::unique_ptr<SceneFixture> fixture;
    std::uint64_t consumed = 0;
};

TEST_F(Animations, ShowFrameElapsedOverDurationModuloTheCountFaded) {
    auto* animation = load("four.txt", 1470, 100);
    EXPECT_EQ(consumed, 24u + 9u + 4u);
    EXPECT_EQ(animation->GetTypeCode(), 3);
    EXPECT_EQ(animation->frameCount(), 4u) << "CR LF, LF and CR all end a line";
    EXPECT_TRUE(colorNear(at(50), 0xFF7F0000, 2)) << "alpha 127 of the fade-in";
    const struct {
        std::int32_t elapsed;
        std::uint32_t colour;
    } cases[] = {{100, kRed},   {1469, kRed},   {1470, kGreen}, {2940, kBlue},
                 {4409, kBlue}, {4410, kWhite}, {5880, kRed},   {7350, kGreen}};
    for (const auto& c : cases)
        EXPECT_TRUE(colorNear(at(c.elapsed), c.colour, 2)) << "elapsed " << c.elapsed;
}

TEST_F(Animations, ShowTheFirstFrameForADurationOfZeroOrLess) {
    for (std::int32_t duration : {0, -1470}) {
        auto* animation = load("four.txt", duration);
        EXPECT_EQ(animation->frameIndexAt(5000), 0u) << duration;
        EXPECT_EQ(animation->frameIndexAt(-5000), 0u) << duration;
    }
    EXPECT_TRUE(colorNear(at(5000), kRed, 2));
}

TEST_F(Animations, SkipBlankLinesTakeALastLineWithoutEndAndLoadARepeatTwice) {
    EXPECT_EQ(load("blank.txt")->frameCount(), 2u);
    EXPECT_EQ(load("open.txt")->frameCount(), 2u);
    auto* twice = load("twice.txt");
    ASSERT_EQ(twice->frameCount(), 2u);
    EXPECT_NE(twice->frameAt(0), twice->frameAt(1));
}

TEST_F(Animations, LeaveOutAbsentAndUndecodableFramesAndFreeWhatLoadingUsed) {
    auto* animation = load("gaps.txt");
    ASSERT_EQ(animation->frameCount(), 2u);
    EXPECT_TRUE(colorNear(at(1470), kBlue, 2));
    const std::uint32_t before = platform::memStatistics().liveBlocks;
    animation->LoadFrames(files.archive); // replaces the frames
    EXPECT_EQ(animation->frameCount(), 2u);
    EXPECT_EQ(platform::memStatistics().liveBlocks, before) << "entry streams and data buffers are freed";
}

// Every line of a frame list makes a texture of its own, so a list of endless repeats would take
// all memory: the first kMaxAnimationFrames frames are loaded, the rest left out.
TEST_F(Animations, LoadNoMoreFramesThanTheLimit) {
    std::string lines;
    for (std::uint32_t i = 0; i < effects::kMaxAnimationFrames + 3; ++i)
        lines += "red.png\n";
    TestArchive endless{{{"red.png", solidPng(4, 4, kRed)}, {"endless.txt", textOf(lines)}}};
    auto* animation = load("endless.txt");
    EXPECT_EQ(animation->frameCount(), 0u) << "not in the fixture's archive";
    animation->LoadFrames(endless.archive);
    EXPECT_EQ(animation->frameCount(), effects::kMaxAnimationFrames);
    EXPECT_TRUE(colorNear(at(1470 * 50), kRed, 2)) << "frame 50";
}

TEST_F(Animations, HaveNoFramesWithoutTheirList) {
    EXPECT_EQ(load("absent.txt")->frameCount(), 0u);
    EXPECT_TRUE(colorNear(at(0), kBlack, 2));
}

} // namespace
