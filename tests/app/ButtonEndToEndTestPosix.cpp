// The real player under the X server DISPLAY names: a click on a "next" button moves to the next
// song, and the song title drawn on the main screen changes with it.

#include "appTestSupportX11.h"

#include "../host/audio/proTrackerWriter.h"

namespace {

using namespace apptest;

constexpr std::int32_t kTenMinutes = 44100 * 600;
constexpr std::uint32_t kGrey = 0x303030;
constexpr std::uint32_t kGreen = 0x00C000;

// Intro: none. Main screen: grey, the song title across the top quarter, and a green "next"
// button in the middle of the lower half.
content::DiskDescription buttonDisk() {
    content::DiskDescription disk;
    disk.title = "Button disk";
    disk.songs.push_back({.fileName = "one.mod", .title = "First song", .isStream = false, .moduleFlags = 0});
    disk.songs.push_back({.fileName = "two.mod", .title = "The second tune!", .isStream = false, .moduleFlags = 0});
    disk.textures = {"grey.png", "green.png"};
    disk.scenes.emplace_back(); // an intro without layers is over at once

    content::LayerRecord layer;
    layer.intervals.push_back({0, kTenMinutes});
    content::ImageEffectRecord background;
    background.texture = 0;
    layer.effects.emplace_back(background);
    content::SongNameEffectRecord title;
    title.height = 0.5f;
    layer.effects.emplace_back(title);
    content::ButtonEffectRecord next;
    next.x = -0.25f;
    next.y = -0.25f;
    next.width = 0.5f;
    next.height = 0.5f;
    next.normal.texture = 1;
    next.command = 4;
    layer.effects.emplace_back(next);
    disk.scenes.push_back(content::SceneRecord{{layer}});
    return disk;
}

// Columns of the title strip where any pixel is brighter than the grey background.
std::vector<int> inkColumns(const std::vector<std::uint8_t>& strip, int width, int height) {
    std::vector<int> columns;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* pixel = &strip[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            if (pixel[0] > 0x80 || pixel[1] > 0x80 || pixel[2] > 0x80) {
                columns.push_back(x);
                break;
            }
        }
    return columns;
}

TEST(ButtonEndToEnd, ClickingNextChangesTheSongTitle) {
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X server (DISPLAY) with xdotool, xwininfo and ImageMagick";
    DiskFolder folder;
    folder.writeDisk(buttonDisk(), {{"grey.png", solidPng(8, 8, kGrey)}, {"green.png", solidPng(8, 8, kGreen)}});
    testmedia::ProTrackerSong song;
    song.rows = 64;
    song.speed = 6;
    song.orders = 8; // a minute: neither song ends during the test
    ASSERT_TRUE(testmedia::writeProTrackerModule(folder.path("music/one.mod"), song));
    ASSERT_TRUE(testmedia::writeProTrackerModule(folder.path("music/two.mod"), song));

    PlayerProcess player(folder);
    const unsigned long window = waitForWindow(player.pid());
    ASSERT_NE(window, 0u) << player.standardError();
    const WindowGeometry client = windowGeometry(window);
    ASSERT_EQ(client.width, 853);
    ASSERT_EQ(client.height, 480);

    const int stripHeight = client.height / 4;
    const int buttonX = client.x + client.width / 2; // the button's centre: (0, -0.5)
    const int buttonY = client.y + client.height * 3 / 4;
    std::vector<std::uint8_t> strip;
    const auto titleInk = [&] {
        strip = screenRegion(client.x, client.y, client.width, stripHeight);
        return strip.empty() ? std::vector<int>{} : inkColumns(strip, client.width, stripHeight);
    };
    std::vector<int> first;
    ASSERT_TRUE(eventually([&] {
        first = titleInk();
        return !first.empty() && screenPixel(buttonX, buttonY) == kGreen;
    })) << "the first song's title and the button do not show";

    clickAt(buttonX, buttonY);
    std::vector<int> second;
    EXPECT_TRUE(eventually([&] {
        second = titleInk();
        return !second.empty() && second != first;
    })) << "the title does not change after the click";
    // The second title is the longer one: its ink spreads wider.
    ASSERT_FALSE(second.empty());
    EXPECT_GT(second.back() - second.front(), first.back() - first.front());

    pressKeys(window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

} // namespace
