// The teardown gives everything back, also after a load that stopped half-way: every allocator
// block the load took, and every device object (each holds a reference on its device, so the
// device's last reference is the test's own once they are all released).

#include "appTestSupport.h"

#include "../host/audio/proTrackerWriter.h"
#include "app/DiskApp.h"
#include "effects/TextureCache.h"
#include "host/gfx/Device.h"
#include "platform/memory.h"

namespace {

using namespace apptest;

// A disk whose intro holds one effect of each kind that owns device objects or strings, and whose
// main scene fails to load: a visualizer asking for more bars than any may have.
content::DiskDescription halfLoadingDisk() {
    content::DiskDescription disk;
    disk.songs = {{.fileName = "one.mod", .title = "One", .isStream = false, .moduleFlags = 0}};
    disk.textures = {"red.png", "blue.png"};

    content::LayerRecord intro;
    intro.intervals.push_back({0, 44100});
    content::ImageEffectRecord image;
    image.texture = 0;
    intro.effects.push_back(image);
    content::ButtonEffectRecord button;
    button.hover.texture = 1;
    intro.effects.push_back(button);
    content::AnimationEffectRecord animation;
    animation.listName = "frames.txt";
    intro.effects.push_back(animation);
    content::SongNameEffectRecord songName;
    intro.effects.push_back(songName);
    content::VerticalScrollerEffectRecord scroller;
    scroller.text = "Credits";
    intro.effects.push_back(scroller);
    content::BouncingEQVisualizerRecord bars;
    intro.effects.push_back(bars);

    content::LayerRecord broken;
    broken.intervals.push_back({0, 44100});
    content::VerticalEQBarsVisualizerRecord tooManyBars;
    tooManyBars.analysis.barCount = 1 << 20;
    broken.effects.push_back(tooManyBars);

    disk.scenes = {content::SceneRecord{{intro}}, content::SceneRecord{{broken}}};
    return disk;
}

TEST(TearDown, AfterALoadThatStoppedInTheScenesReleasesEverything) {
    DiskFolder folder;
    const std::vector<std::uint8_t> frame = solidPng(4, 4, 0x00FF00);
    const std::string list = "frame0.png\nframe1.png\n";
    folder.writeDisk(halfLoadingDisk(),
                     {{"red.png", solidPng(4, 4, 0xFF0000)},
                      {"blue.png", solidPng(4, 4, 0x0000FF)},
                      {"frame0.png", frame},
                      {"frame1.png", frame},
                      {"frames.txt", std::vector<std::uint8_t>(list.begin(), list.end())}},
                     content::ContentChecks::Skip);
    testmedia::ProTrackerSong song;
    ASSERT_TRUE(testmedia::writeProTrackerModule(folder.path("music/one.mod"), song));

    {
        app::DiskApp app{nullptr};
        ASSERT_TRUE(app.audioEngine.initManualClock());
        const std::uint32_t blocksBefore = platform::memStatistics().liveBlocks;
        const app::DiskApp::OffscreenDisplay display{32, 18};
        ASSERT_FALSE(app.LoadArchive(folder.archivePath().c_str(), &display, folder.path("music").c_str()));
        EXPECT_NE(std::string(app.loadError()).find("barCount"), std::string::npos) << app.loadError();
        ASSERT_EQ(app.scenes.count(), 2u) << "the intro and the main scene were built before the failure";
        ASSERT_EQ(app.textureCache->count(), 2u);

        host::gfx::Device* device = app.device.get();
        ASSERT_NE(device, nullptr);
        device->AddRef(); // outlives the teardown, to count what still holds the device
        app.TearDown();
        EXPECT_EQ(app.scenes.count(), 0u);
        EXPECT_FALSE(app.device);
        EXPECT_EQ(app.textureCache, nullptr);
        EXPECT_EQ(platform::memStatistics().liveBlocks, blocksBefore)
            << "the scenes, effects, songs and textures gave their blocks back";
        EXPECT_EQ(device->Release(), 0u) << "no texture or vertex buffer still holds the device";
    }
}

} // namespace
