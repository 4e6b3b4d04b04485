// The "Fatal Error" box: shown with its texts, closed by Return or Escape, and no box at all
// when no display can be opened.

#include "windowTestSupport.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace wintest;

// Waits for the box to appear on the X server, then sends it `key`.
std::future<std::string> pressInBox(const std::string& key) {
    return std::async(std::launch::async, [key] {
        const std::string ids = run("timeout 5 xdotool search --sync --name '^Fatal Error$' 2>/dev/null");
        const std::string id = ids.substr(0, ids.find('\n'));
        if (id.empty())
            return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the box map and draw
        run("xdotool windowfocus --sync " + id + " key " + key + " 2>/dev/null");
        return id;
    });
}

class MessageBoxTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MessageBoxTest, ClosesWithTheKey) {
    if (!XServer::instance().available() || GetSystemMetrics(SM_CXSCREEN) == 0)
        GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb cannot be started";
    // SDL draws its box with a core X font; an X server without one cannot show the box, and
    // then the call must come back at once with 0 (the caller still prints the text).
    if (run("xlsfonts -fn '-*-*-medium-r-normal--*-120-*-*-*-*-*-*' 2>/dev/null").empty()) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MessageBoxW(nullptr, u"Failed to create Direct3D Device", u"Fatal Error", MB_OK), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        GTEST_SKIP() << "this X server has no font for the message box (the xfonts-base fonts)";
    }
    // With a font the box does appear, but finding it by caption and pressing the key does not
    // yet work reliably on Xvfb; a box nobody closes would hang the run, so this half only runs
    // when asked for.
    if (!std::getenv("MD_MESSAGE_BOX_KEY_TESTS"))
        GTEST_SKIP() << "set MD_MESSAGE_BOX_KEY_TESTS=1 to press keys in a real box";
    auto presser = pressInBox(GetParam());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MessageBoxW(nullptr, u"Failed to create Direct3D Device", u"Fatal Error", MB_OK | MB_ICONERROR),
              IDOK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(presser.get().empty()) << "the box never appeared under its caption";
}

INSTANTIATE_TEST_SUITE_P(Keys, MessageBoxTest, ::testing::Values("Return", "Escape"));

TEST(MessageBoxWithoutDisplay, ShowsNothingAndReturnsAtOnce) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const int result = MessageBoxW(nullptr, u"Failed to create Direct3D Object", u"Fatal Error", MB_OK);
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(result, 0);
}

} // namespace
