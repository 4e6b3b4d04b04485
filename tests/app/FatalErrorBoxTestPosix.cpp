// The "Fatal Error" box of the real player, found on the X server and closed with a key: on a
// display with the X core fonts, and on one with only the server's built-in fonts (a fresh system),
// where the box is drawn by the player itself.

#include "appTestSupportX11.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace apptest;

struct BoxRun {
    int exitCode = -1;
    bool boxSeen = false;
    std::string message; // standard error
};

// Starts the player in a folder without its archive on `display` (empty: the inherited one) and
// closes its box with `key`.
BoxRun runWithoutArchive(const std::string& display, const std::string& key) {
    DiskFolder folder("nodisk");
    std::vector<std::string> overrides;
    if (!display.empty())
        overrides.push_back("DISPLAY=" + display);
    PlayerProcess player(folder, true, overrides);
    BoxRun run;
    std::thread closer([&, pid = player.pid()] {
        run.boxSeen = pressInBox(
            "Fatal Error", key, [pid] { return !testsupport::processExists(pid); }, display);
    });
    run.exitCode = player.waitForExit(std::chrono::seconds(30));
    closer.join();
    run.message = player.standardError();
    return run;
}

TEST(FatalErrorBox, AMissingArchiveShowsTheBoxAndReturnClosesIt) {
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X server (DISPLAY) with xdotool and xwininfo";
    const BoxRun run = runWithoutArchive("", "Return");
    EXPECT_TRUE(run.boxSeen) << run.message;
    EXPECT_EQ(run.exitCode, 1) << run.message;
    EXPECT_NE(run.message.find("Fatal Error: The disk archive \"nodisk.mdp\" was not found"),
              std::string::npos)
        << run.message;
}

TEST(FatalErrorBox, AServerWithoutCoreFontsStillShowsTheBoxWhichKeysClose) {
    if (shell("command -v Xvfb xdotool xwininfo xdpyinfo").empty())
        GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    const BareXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb with only its built-in fonts did not start";
    ASSERT_EQ(
        onDisplay(server.display(), "xlsfonts -fn '-*-*-medium-r-normal--*-120-*-*-*-*-*-*' 2>/dev/null"), "")
        << "this server was meant to have no font for SDL's own box";
    for (const char* key : {"Return", "Escape"}) {
        const BoxRun run = runWithoutArchive(server.display(), key);
        EXPECT_TRUE(run.boxSeen) << key << ": no box appeared\n" << run.message;
        EXPECT_EQ(run.exitCode, 1) << key << "\n" << run.message;
        EXPECT_NE(run.message.find("Fatal Error: The disk archive"), std::string::npos) << run.message;
    }
}

} // namespace
