// The real player on disks written by the content writer, under the X server DISPLAY names, with
// SDL's dummy audio driver: the window, the keys, the pictures, the exit codes and the messages
// of bad disks.

#include "appTestSupportX11.h"

#include "../host/audio/proTrackerWriter.h"

#include <cstdlib>

namespace {

using namespace apptest;
using content::DiskDescription;
using content::ImageEffectRecord;
using content::LayerRecord;
using content::SceneRecord;

// One minute counted at 44100 per second, 44100 * 60 = 2646000, used as the end of the intro
// layer's interval so the pictures stay up for the whole test.
constexpr std::int32_t kMinute = 44100 * 60;
// Packed as 0xRRGGBB in the same form that screenPixel returns, so the checks below compare these
// constants directly against captured pixels.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;

// The intro checks the image at x -1, width 1 at a quarter of the client width and the one at x 0
// at three quarters, so these coordinates run from -1 to 1 across the client area, with y 1 at the
// top and a height of 2 spanning it.
ImageEffectRecord image(std::int32_t texture, float x, float y, float width, float height) {
    ImageEffectRecord effect;
    effect.texture = texture;
    effect.x = x;
    effect.y = y;
    effect.width = width;
    effect.height = height;
    return effect;
}

// A disk whose intro shows red on the left half and blue on the right half for a minute, with a
// half-minute module playing under it.
DiskDescription introDisk(bool windowed, bool allowModeToggle) {
    DiskDescription disk;
    disk.title = "Test disk";
    disk.display.windowed = windowed;
    disk.display.allowModeToggle = allowModeToggle;
    // The file name is looked up under music/ beside the archive, where writeIntroDisk puts the
    // module.
    disk.songs.push_back({.fileName = "long.mod", .title = "Long song", .isStream = false, .moduleFlags = 0});
    // Effects name their texture by its index in this list: 0 is red.png and 1 is blue.png.
    disk.textures = {"red.png", "blue.png"};
    LayerRecord layer;
    layer.intervals.push_back({0, kMinute});
    layer.effects.push_back(image(0, -1.0f, 1.0f, 1.0f, 2.0f));
    layer.effects.push_back(image(1, 0.0f, 1.0f, 1.0f, 2.0f));
    // One scene holding the single layer, so both images are drawn from sample 0 on.
    disk.scenes.push_back(SceneRecord{{layer}});
    return disk;
}

void writeIntroDisk(const DiskFolder& folder, bool windowed, bool allowModeToggle) {
    // The two 8 x 8 solid images carry the names listed in disk.textures and are stretched to fill
    // each half of the window.
    folder.writeDisk(introDisk(windowed, allowModeToggle),
                     {{"red.png", solidPng(8, 8, kRed)}, {"blue.png", solidPng(8, 8, kBlue)}});
    testmedia::ProTrackerSong song;
    // Four orders of 64 rows at speed 6 come to 4 * 64 * 6 = 1536 ticks.
    song.rows = 64;
    song.speed = 6;
    song.orders = 4;
    // The module goes into the music folder beside the archive, not into it, which is what the
    // started-from-elsewhere test relies on.
    ASSERT_TRUE(testmedia::writeProTrackerModule(folder.path("music/long.mod"), song));
}

// Whether the intro disk's red and blue images show side by side in the client area.
bool introShows(const WindowGeometry& client) {
    // Samples the middle of each half; for an 853 x 480 client that is x + 213 and x + 639, both
    // at y + 240.
    return screenPixel(client.x + client.width / 4, client.y + client.height / 2) == kRed &&
           screenPixel(client.x + 3 * client.width / 4, client.y + client.height / 2) == kBlue;
}

class DiskEndToEnd : public ::testing::Test {
  protected:
    // Every window test needs the X tools; without them the test is skipped rather than failed.
    void SetUp() override {
        if (!haveDisplay())
            GTEST_SKIP() << "needs an X server (DISPLAY) with xdotool, xwininfo and ImageMagick";
    }
};

TEST_F(DiskEndToEnd, OpensItsWindowDrawsTheIntroAndQuitsWithEscape) {
    DiskFolder folder;
    writeIntroDisk(folder, true, true);
    PlayerProcess player(folder);
    ASSERT_TRUE(player.started());
    const unsigned long window = waitForWindow(player.pid());
    ASSERT_NE(window, 0u) << player.standardError();

    // The alt+enter hint is added to the disk title only when the disk allows the mode toggle.
    EXPECT_EQ(windowName(window), "Test disk (press alt+enter to toggle fullscreen)");
    const WindowGeometry client = windowGeometry(window);
    // 853 x 480 is the 16:9 shape at 480 rows (480 * 16 / 9 = 853.3).
    EXPECT_EQ(client.width, 853);
    EXPECT_EQ(client.height, 480);
    // Polled, since the window can be mapped before its first frame is drawn.
    EXPECT_TRUE(eventually([&] { return introShows(client); })) << "the intro's two images do not show";

    pressKeys(window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

TEST_F(DiskEndToEnd, StartedByItsPathFromAnotherFolderItFindsItsArchiveAndSongsBesideIt) {
    // The player copy sits in the disk's folder, and the process is started from the empty folder
    // named nodisk, so the archive and songs must be found beside the executable rather than in
    // the working directory.
    DiskFolder folder("mydisk", DiskFolder::Player::Copy);
    writeIntroDisk(folder, true, true);
    DiskFolder elsewhere("nodisk");
    PlayerProcess player(folder, true, {}, elsewhere.dir());
    ASSERT_TRUE(player.started());
    const unsigned long window = waitForWindow(player.pid());
    ASSERT_NE(window, 0u) << player.standardError();
    const WindowGeometry client = windowGeometry(window);
    EXPECT_TRUE(eventually([&] { return introShows(client); })) << "the intro's two images do not show";
    pressKeys(window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
    // Any mention of long.mod on standard error would mean the song beside the archive went
    // unfound.
    EXPECT_EQ(player.standardError().find("long.mod"), std::string::npos)
        << "the song beside the archive is found: " << player.standardError();
}

TEST_F(DiskEndToEnd, AltEnterCoversTheDesktopAndRestoresTheWindow) {
    DiskFolder folder;
    writeIntroDisk(folder, true, true);
    PlayerProcess player(folder);
    const unsigned long window = waitForWindow(player.pid());
    ASSERT_NE(window, 0u) << player.standardError();
    // The framed position is recorded before toggling so the restored window can be checked
    // against it.
    const WindowGeometry framed = windowGeometry(window);
    pressKeys(window, "alt+Return");
    EXPECT_TRUE(eventually([&] {
        const WindowGeometry covering = windowGeometry(window);
        // 1920 x 1080 is the desktop size of the X server these tests run under.
        return covering.x == 0 && covering.y == 0 && covering.width == 1920 && covering.height == 1080;
    })) << "the window does not cover the 1920 x 1080 desktop";
    // The picture is scaled to the whole desktop.
    EXPECT_TRUE(eventually([&] { return screenPixel(480, 540) == kRed && screenPixel(1440, 540) == kBlue; }));

    pressKeys(window, "alt+Return");
    EXPECT_TRUE(eventually([&] {
        const WindowGeometry restored = windowGeometry(window);
        return restored.width == 853 && restored.height == 480;
    })) << "the framed window does not come back at 853 x 480";
    const WindowGeometry restored = windowGeometry(window);
    // Restoring must put the framed window back where it was, not just give it its old size.
    EXPECT_EQ(restored.x, framed.x);
    EXPECT_EQ(restored.y, framed.y);

    pressKeys(window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

TEST_F(DiskEndToEnd, AltF4Quits) {
    DiskFolder folder;
    writeIntroDisk(folder, true, true);
    PlayerProcess player(folder);
    const unsigned long window = waitForWindow(player.pid());
    ASSERT_NE(window, 0u) << player.standardError();
    pressKeys(window, "alt+F4");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

TEST_F(DiskEndToEnd, WithoutTheToggleTheTitleIsBareAndAltEnterDoesNothing) {
    DiskFolder folder;
    writeIntroDisk(folder, true, false);
    PlayerProcess player(folder);
    const unsigned long window = waitForWindow(player.pid());
    ASSERT_NE(window, 0u) << player.standardError();
    EXPECT_EQ(windowName(window), "Test disk");
    pressKeys(window, "alt+Return");
    // With nothing to wait for, a fixed half second gives an ignored toggle time to show itself
    // before the size is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const WindowGeometry client = windowGeometry(window);
    EXPECT_EQ(client.width, 853);
    EXPECT_EQ(client.height, 480);
    pressKeys(window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

TEST_F(DiskEndToEnd, ADiskThatStartsCoveringTheDesktopDoesSoOnTheFirstFrame) {
    DiskFolder folder;
    // windowed false makes the disk start covering the desktop; the toggle is off as well.
    writeIntroDisk(folder, false, false);
    PlayerProcess player(folder);
    const unsigned long window = waitForWindow(player.pid());
    ASSERT_NE(window, 0u) << player.standardError();
    EXPECT_TRUE(eventually([&] {
        const WindowGeometry covering = windowGeometry(window);
        return covering.x == 0 && covering.y == 0 && covering.width == 1920 && covering.height == 1080;
    }));
    pressKeys(window, "Escape");
    EXPECT_EQ(player.waitForExit(), 0) << player.standardError();
}

// ---- Bad disks ----------------------------------------------------------------------------

// Runs the player on the folder with no display (no message box can show) and returns its exit
// code; the standard error comes back in `message`.
int runWithoutDisplay(const DiskFolder& folder, std::string& message) {
    // false starts the player with no display, so any fatal error can only reach standard error.
    PlayerProcess player(folder, false);
    const int exitCode = player.waitForExit();
    message = player.standardError();
    return exitCode;
}

// Runs the player with the display: the fatal error box, if one shows, is closed with Return.
int runClosingTheBox(const DiskFolder& folder, std::string& message) {
    PlayerProcess player(folder, true);
    // The closer keeps looking for the box until the process is gone; its result is ignored
    // because not every run shows a box.
    std::thread closer([pid = player.pid()] {
        (void)pressInBox("Fatal Error", "Return", [pid] { return !testsupport::processExists(pid); });
    });
    const int exitCode = player.waitForExit();
    // Joined before standard error is read, so the closer never outlives the process object it
    // watches.
    closer.join();
    message = player.standardError();
    return exitCode;
}

TEST(BadDisk, AMissingArchiveIsNamedWithTheWorkingDirectory) {
    DiskFolder folder("nodisk");
    std::string message;
    // Exit code 1 marks a fatal error, and the message must also carry the folder's path, which is
    // the working directory here.
    EXPECT_EQ(runWithoutDisplay(folder, message), 1);
    EXPECT_NE(message.find("Fatal Error: The disk archive \"nodisk.mdp\" was not found in " + folder.dir()),
              std::string::npos)
        << message;
}

TEST(BadDisk, AFileThatIsNoZipArchiveIsSaidToBeSo) {
    DiskFolder folder;
    // Nine bytes of plain text stand where the archive should be.
    folder.writeFile("mydisk.mdp", {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'});
    std::string message;
    EXPECT_EQ(runWithoutDisplay(folder, message), 1);
    EXPECT_NE(message.find("\"mydisk.mdp\" is not a ZIP archive"), std::string::npos) << message;
}

TEST(BadDisk, AFolderInPlaceOfTheArchiveIsSaidToBeNoZipArchive) {
    DiskFolder folder;
    // A directory under the archive's name must draw the same message as a non-ZIP file.
    std::filesystem::create_directory(folder.dir() + "/mydisk.mdp");
    std::string message;
    EXPECT_EQ(runWithoutDisplay(folder, message), 1);
    EXPECT_NE(message.find("\"mydisk.mdp\" is not a ZIP archive"), std::string::npos) << message;
}

TEST(BadDisk, AnArchiveWithoutTheConfigurationEntryIsSaidToBeSo) {
    DiskFolder folder;
    folder.writeDisk(DiskDescription{});
    // Rename the entry: the same archive without "musicdisk.cfg".
    std::string message;
    // The old archive is removed first because zip adds entries to an existing archive instead of
    // replacing it.
    shell("cd " + folder.dir() + " && rm mydisk.mdp && echo x > other.txt && zip -q mydisk.mdp other.txt");
    EXPECT_EQ(runWithoutDisplay(folder, message), 1);
    EXPECT_NE(message.find("has no entry \"musicdisk.cfg\""), std::string::npos) << message;
}

TEST(BadDisk, ATruncatedConfigurationNamesTheFieldAndTheByteOffset) {
    DiskFolder folder;
    // The title and the windowed flag, then nothing: the toggle flag at offset 6 is missing.
    shell("cd " + folder.dir() + " && printf 'Hello\\000\\001' > musicdisk.cfg && zip -q mydisk.mdp musicdisk.cfg");
    std::string message;
    EXPECT_EQ(runWithoutDisplay(folder, message), 1);
    EXPECT_NE(message.find("musicdisk.cfg"), std::string::npos) << message;
    // "Hello" fills offsets 0 to 4, its terminating zero sits at 5 and the windowed flag at 6, so
    // reading fails at offset 7.
    EXPECT_NE(message.find("byte offset 7"), std::string::npos) << message;
}

TEST(BadDisk, AnUnknownEffectTypeStopsLoadingWithTheRecordNamed) {
    // Loading errors after the window exists go to a message box, so this case needs a display and
    // the box closer.
    if (!haveDisplay())
        GTEST_SKIP() << "the window exists before the scenes are read";
    DiskFolder folder;
    DiskDescription disk;
    LayerRecord layer;
    layer.intervals.push_back({0, 100});
    layer.effects.push_back(content::RawEffectRecord{.typeCode = 42, .body = {}});
    disk.scenes.push_back(SceneRecord{{layer}});
    // Skipping the content checks lets the writer store a record with type code 42 and an empty
    // body.
    folder.writeDisk(disk, {}, content::ContentChecks::Skip);
    std::string message;
    EXPECT_EQ(runClosingTheBox(folder, message), 1);
    EXPECT_NE(message.find("unknown effect type 42"), std::string::npos) << message;
    // Scene, layer and effect are counted from 0.
    EXPECT_NE(message.find("scene 0, layer 0, effect 0"), std::string::npos) << message;
}

TEST(BadDisk, ASongNameLeavingTheMusicFolderIsRefused) {
    if (!haveDisplay())
        GTEST_SKIP() << "the window exists before the songs are read";
    DiskFolder folder;
    DiskDescription disk;
    // The name climbs out of the music folder; the message must quote it as written.
    disk.songs.push_back({.fileName = "../../etc/passwd", .title = "x", .isStream = true, .moduleFlags = 0});
    folder.writeDisk(disk, {}, content::ContentChecks::Skip);
    std::string message;
    EXPECT_EQ(runClosingTheBox(folder, message), 1);
    EXPECT_NE(message.find("../../etc/passwd"), std::string::npos) << message;
}

TEST(BadDisk, NamesFromTheDiskAreQuotedAsUtf8) {
    if (!haveDisplay())
        GTEST_SKIP() << "the window exists before the songs are read";
    DiskFolder folder;
    DiskDescription disk;
    disk.songs.push_back(
        {.fileName = "../\xe9t\xe9 \x93live\x94.mod", .title = "x", .isStream = true, .moduleFlags = 0});
    folder.writeDisk(disk, {}, content::ContentChecks::Skip);
    std::string message;
    EXPECT_EQ(runClosingTheBox(folder, message), 1);
    EXPECT_NE(message.find("../\u00e9t\u00e9 \u201clive\u201d.mod"), std::string::npos) << message;
}

TEST(BadDisk, WithoutADisplayTheDeviceCannotBeCreated) {
    DiskFolder folder;
    writeIntroDisk(folder, true, true);
    std::string message;
    EXPECT_EQ(runWithoutDisplay(folder, message), 1);
    // The disk is valid, so the failure can only come from having no display; it still ends with
    // exit code 1.
    EXPECT_NE(message.find("Fatal Error: Failed to create Direct3D Object"), std::string::npos) << message;
}

} // namespace
