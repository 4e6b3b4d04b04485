#include "app/archiveName.h"
#include "app/displayGeometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

namespace {

std::string archiveName(const char* programPath) {
    char out[64];
    return app::archiveNameFor(programPath, out, sizeof out) ? std::string(out) : std::string("<none>");
}

} // namespace

TEST(ArchiveName, NamesTheArchiveAfterTheProgramWithOrWithoutExtension) {
    EXPECT_EQ(archiveName("./mydisk"), "mydisk.mdp");
    EXPECT_EQ(archiveName("mydisk"), "mydisk.mdp");
    EXPECT_EQ(archiveName("/opt/x/mydisk"), "mydisk.mdp");
    EXPECT_EQ(archiveName("/opt/x.y/mydisk"), "mydisk.mdp");
    EXPECT_EQ(archiveName("player.exe"), "player.mdp");
    EXPECT_EQ(archiveName("C:\\disk\\player.exe"), "player.mdp");
    EXPECT_EQ(archiveName("../bin/demo.disk.exe"), "demo.disk.mdp");
}

TEST(ArchiveName, RefusesPathsWithoutAFileNameAndSmallBuffers) {
    EXPECT_EQ(archiveName(""), "<none>");
    EXPECT_EQ(archiveName("/opt/x/"), "<none>");
    EXPECT_EQ(archiveName(nullptr), "<none>");
    char tight[12]; // "mydisk.mdp" and its terminator, and the spare byte the path library keeps
    EXPECT_TRUE(app::archiveNameFor("/a/mydisk", tight, sizeof tight));
    EXPECT_STREQ(tight, "mydisk.mdp");
    char small[11];
    EXPECT_FALSE(app::archiveNameFor("/a/mydisk", small, sizeof small));
    EXPECT_STREQ(small, "");
}

TEST(DisplayGeometry, DefaultSettingsGiveAWindowOf853By480) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(1.778f), 0x3FE39581u);
    EXPECT_EQ(app::windowedClientWidth(480, 1.778f), 853);
    EXPECT_EQ(app::windowedClientWidth(600, 4.0f / 3.0f), 800);
}

TEST(DisplayGeometry, WindowedStylesHaveTheMaximizeBoxOnlyWithTheToggle) {
    EXPECT_EQ(app::windowedStyle(false), 0x00CA0000u);
    EXPECT_EQ(app::windowedStyle(true), 0x00CB0000u);
}

TEST(DisplayGeometry, MapsWindowPixelsToDeviceCoordinates) {
    // Windowed 853 x 480 (853.44 rounded): corners and the example pixel.
    auto p = app::mapPointer(0, 0, true, 1.778f, 480, 1920, 1080);
    EXPECT_FLOAT_EQ(p.x, -1.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    p = app::mapPointer(426, 240, true, 1.778f, 480, 1920, 1080);
    EXPECT_FLOAT_EQ(p.x, 426.0f / 853.0f * 2.0f - 1.0f);
    EXPECT_NEAR(p.x, -0.0012f, 0.0001f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    p = app::mapPointer(852, 479, true, 1.778f, 480, 1920, 1080);
    EXPECT_NEAR(p.x, 1.0f, 0.003f);
    EXPECT_NEAR(p.y, -1.0f, 0.005f);
    // A fraction of one half or more rounds the width up: 100 x 1.005 = 100.5 -> 101.
    p = app::mapPointer(101, 0, true, 1.005f, 100, 1920, 1080);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    // Covering the desktop, the desktop's size counts.
    p = app::mapPointer(960, 270, false, 1.778f, 480, 1920, 1080);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.5f);
    // Pointer positions left of or above the client area (negative words) stay negative.
    p = app::mapPointer(-10, -5, false, 1.778f, 480, 1920, 1080);
    EXPECT_LT(p.x, -1.0f);
    EXPECT_GT(p.y, 1.0f);
}
