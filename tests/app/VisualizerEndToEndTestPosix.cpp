// The real player on a disk with all four visualizers, under the X server DISPLAY names, with SDL's
// dummy audio driver (the engine's silent clock still plays the song): while a generated song with
// a loud, varying tone plays, the regions of the three drawing visualizers change between two
// screenshots and the beat flower's stays empty.

#include "appTestSupportX11.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>

namespace {

using namespace apptest;
using content::BeatFlowerVisualizerRecord;
using content::BouncingEQVisualizerRecord;
using content::DiskDescription;
using content::LayerRecord;
using content::PlasmaVisualizerRecord;
using content::SceneRecord;
using content::VerticalEQBarsVisualizerRecord;

constexpr std::int32_t kMinute = 44100 * 60;

// Ten seconds of a tone sweeping from 100 Hz to 8 kHz twice a second, loud for the first tenth of
// each half second: 16-bit stereo WAV at 44100 Hz.
bool writeVaryingTone(const std::string& path) {
    constexpr std::int64_t kFrames = 10 * 44100;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(std::size_t(kFrames) * 2);
    double phase = 0.0;
    for (std::int64_t n = 0; n < kFrames; ++n) {
        phase += 2.0 * std::numbers::pi * (100.0 + 7900.0 * double(n % 22050) / 22050.0) / 44100.0;
        const float level = n % 22050 < 2205 ? 0.9f : 0.3f;
        samples[std::size_t(2 * n)] = samples[std::size_t(2 * n + 1)] = level * float(std::sin(phase));
    }
    const bool written = sf_writef_float(file, samples.data(), kFrames) == kFrames;
    return sf_close(file) == 0 && written;
}

template <typename Record> Record placed(Record record, float x, float y) {
    record.x = x;
    record.y = y;
    record.width = 1.0f;
    record.height = 1.0f;
    return record;
}

// The intro, a minute long, in quarters: plasma top left, weaving bars top right, bouncing EQ
// bottom left, beat flower bottom right.
DiskDescription visualizerDisk() {
    DiskDescription disk;
    disk.title = "Visualizers";
    disk.songs.push_back({.fileName = "tone.wav", .title = "Tone", .isStream = true, .moduleFlags = 0});
    PlasmaVisualizerRecord plasma = placed(PlasmaVisualizerRecord{}, -1.0f, 1.0f);
    plasma.columns = 16;
    plasma.rows = 16;
    VerticalEQBarsVisualizerRecord weaving = placed(VerticalEQBarsVisualizerRecord{}, 0.0f, 1.0f);
    weaving.analysis.ceiling = 0.05f;
    BouncingEQVisualizerRecord bouncing = placed(BouncingEQVisualizerRecord{}, -1.0f, 0.0f);
    bouncing.analysis.barCount = 16;
    bouncing.analysis.ceiling = 0.05f;
    bouncing.baseColour = 0xFF0000FF;
    bouncing.peakColour = 0xFFFF0000;
    BeatFlowerVisualizerRecord flower = placed(BeatFlowerVisualizerRecord{}, 0.0f, 0.0f);
    LayerRecord layer;
    layer.intervals.push_back({0, kMinute});
    layer.effects = {plasma, weaving, bouncing, flower};
    disk.scenes.push_back(SceneRecord{{layer}});
    return disk;
}

// Pixels (of 3 bytes) that differ between two captures of the same region.
std::size_t changedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
            ++changed;
    return changed;
}

bool allBlack(const std::vector<std::uint8_t>& pixels) {
    for (std::uint8_t value : pixels)
        if (value != 0)
            return false;
    return !pixels.empty();
}

TEST(VisualizerEndToEnd, TheVisualizersMoveWhileMusicPlays) {
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X server (DISPLAY) with xdotool, xwininfo and ImageMagick";
    DiskFolder folder;
    folder.writeDisk(visualizerDisk());
    ASSERT_TRUE(writeVaryingTone(folder.path("music/tone.wav")));
    PlayerProcess player(folder);
    ASSERT_TRUE(player.started());
    const unsigned long window = waitForWindow(player.pid());
    ASSERT_NE(window, 0u) << player.standardError();
    const WindowGeometry client = windowGeometry(window);
    const int halfWidth = client.width / 2;
    const int halfHeight = client.height / 2;
    // The quarters, a few pixels in from their edges.
    struct Region {
        const char* name;
        int x, y;
    };
    const Region regions[] = {{"plasma", client.x, client.y},
                              {"weaving bars", client.x + halfWidth, client.y},
                              {"bouncing EQ", client.x, client.y + halfHeight},
                              {"beat flower", client.x + halfWidth, client.y + halfHeight}};
    const auto capture = [&](const Region& region) {
        return screenRegion(region.x + 4, region.y + 4, halfWidth - 8, halfHeight - 8);
    };
    ASSERT_TRUE(eventually([&] { return !allBlack(capture(regions[0])); })) << "the plasma does not show";

    std::vector<std::vector<std::uint8_t>> before, after;
    for (const Region& region : regions)
        before.push_back(capture(region));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    for (const Region& region : regions)
        after.push_back(capture(region));

    const std::size_t area = std::size_t(halfWidth - 8) * std::size_t(halfHeight - 8);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(before[std::size_t(i)].size(), area * 3) << regions[i].name;
        EXPECT_GT(changedPixels(before[std::size_t(i)], after[std::size_t(i)]), area / 100)
            << "the " << regions[i].name << " region does not change";
    }
    EXPECT_TRUE(allBlack(before[3]) && allBlack(after[3])) << "the beat flower draws nothing";

    pressKeys(window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

} // namespace
