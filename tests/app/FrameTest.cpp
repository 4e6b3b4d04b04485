// Whole frames of loaded disks on an off-screen device: what the back buffer shows as songs
// play and end (the audio engine's manual clock stands in for playback), and that a frame takes
// nothing from the allocator.

#include "appTestSupport.h"

#include "../host/audio/proTrackerWriter.h"
#include "app/DiskApp.h"
#include "host/gfx/Device.h"
#include "platform/memory.h"


namespace {

using namespace apptest;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;

content::ImageEffectRecord fullScreen(std::int32_t texture) {
    content::ImageEffectRecord image;
    image.texture = texture;
    return image;
}

content::SceneRecord sceneOf(std::int32_t texture, std::int32_t length) {
    content::LayerRecord layer;
    layer.intervals.push_back({0, length});
    layer.effects.push_back(fullScreen(texture));
    return content::SceneRecord{{layer}};
}

// Two short songs: the intro (green) lasts a quarter second, song 0's scene is red, song 1's blue.
class Frames : public ::testing::Test {
  protected:
    void SetUp() override {
        content::DiskDescription disk;
        disk.songs = {{.fileName = "one.mod", .title = "One", .isStream = false, .moduleFlags = 0},
                      {.fileName = "two.mod", .title = "Two", .isStream = false, .moduleFlags = 0}};
        disk.textures = {"red.png", "blue.png", "green.png"};
        disk.scenes = {sceneOf(2, 11025), content::SceneRecord{}, sceneOf(0, 44100), sceneOf(1, 44100)};
        folder.writeDisk(disk, {{"red.png", solidPng(4, 4, kRed)},
                                {"blue.png", solidPng(4, 4, kBlue)},
                                {"green.png", solidPng(4, 4, kGreen)}});
        testmedia::ProTrackerSong song; // 16 rows of one tick: 14 112 frames
        ASSERT_TRUE(testmedia::writeProTrackerModule(folder.path("music/one.mod"), song));
        ASSERT_TRUE(testmedia::writeProTrackerModule(folder.path("music/two.mod"), song));
        songFrames = std::uint32_t(testmedia::proTrackerFrames(song));

        std::error_code error;
        std::filesystem::current_path(folder.dir(), error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_TRUE(app.audioEngine.initManualClock());
        const app::DiskApp::OffscreenDisplay display{32, 18};
        ASSERT_TRUE(app.LoadArchive(folder.archivePath().c_str(), &display)) << app.loadError();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
    }

    std::uint32_t centrePixel() {
        std::vector<std::uint32_t> pixels(32 * 18);
        EXPECT_EQ(app.device->readBackBuffer(pixels.data(), pixels.size()), 0);
        return pixels[9 * 32 + 16] & 0xFFFFFF;
    }

    DiskFolder folder;
    app::DiskApp app{nullptr};
    std::uint32_t songFrames = 0;
};

TEST_F(Frames, PlaysTheSongsOneAfterAnotherWithTheirScenes) {
    app.player.StartFirstSong();
    app.DrawFrame();
    EXPECT_EQ(centrePixel(), kGreen) << "the intro shows first";

    ASSERT_TRUE(app.audioEngine.advance(11025 + 100));
    app.DrawFrame();
    EXPECT_EQ(app.timeline().sceneState(), app::kMainPhase);
    EXPECT_EQ(centrePixel(), kRed) << "song 0's scene follows the intro";

    // Song 0 ends: the next frame moves on to song 1, the one after shows its scene.
    ASSERT_TRUE(app.audioEngine.advance(songFrames));
    app.DrawFrame();
    EXPECT_EQ(app.player.currentSong(), 1);
    app.DrawFrame();
    EXPECT_EQ(centrePixel(), kBlue);

    // After the last song the list starts again.
    ASSERT_TRUE(app.audioEngine.advance(songFrames + 100));
    app.DrawFrame();
    EXPECT_EQ(app.player.currentSong(), 0);
    ASSERT_TRUE(app.audioEngine.advance(100));
    app.DrawFrame();
    EXPECT_EQ(centrePixel(), kRed);
}

TEST_F(Frames, AStoppedSongDoesNotAdvance) {
    app.player.StartFirstSong();
    app.player.RunCommand(audio::kCommandStop, 0);
    ASSERT_TRUE(app.audioEngine.advance(songFrames * 2));
    app.DrawFrame();
    app.DrawFrame();
    EXPECT_EQ(app.player.currentSong(), 0);
    EXPECT_TRUE(app.player.stopped());
}

TEST_F(Frames, AFrameAllocatesNothing) {
    app.player.StartFirstSong();
    ASSERT_TRUE(app.audioEngine.advance(11025 + 100));
    app.DrawFrame(); // the first frame may set things up
    const platform::MemStatistics before = platform::memStatistics();
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_TRUE(app.audioEngine.advance(441));
        app.DrawFrame();
    }
    EXPECT_EQ(platform::memStatistics().allocations, before.allocations);
}

} // namespace
