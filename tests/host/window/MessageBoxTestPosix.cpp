// The "Fatal Error" box on an X server: shown with its texts, closed by Return or Escape, and no
// box at all when no display can be opened. SDL's box needs X core fonts; the box of our own, which
// stands in where they are missing, is tested on its own here (closed by keys and by a click on OK).

#include "windowTestSupportX11.h"

#include "host/window/drawnMessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using namespace wintest;

// The X id of the mapped window named exactly `caption`, found through the window tree
// (xdotool's name search does not see SDL's box); empty when there is none.
std::string viewableBox(const std::string& caption) {
    const std::string tree = run("xwininfo -root -tree 2>/dev/null");
    const std::string quoted = " \"" + caption + "\":";
    for (std::size_t at = tree.find(quoted); at != std::string::npos; at = tree.find(quoted, at + 1)) {
        const std::size_t lineStart = tree.rfind('\n', at) + 1; // npos + 1 is 0
        const std::string id = std::to_string(std::strtoul(tree.c_str() + lineStart, nullptr, 16));
        if (id != "0" && run("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") != std::string::npos)
            return id;
    }
    return {};
}

// Until `closed` is set (at most 15 s): finds the box and does `act` with its id, every 300 ms.
// True when a box was seen.
template <typename Act> std::future<bool> actOnBox(const std::atomic<bool>& closed, Act act) {
    return std::async(std::launch::async, [&closed, act] {
        bool seen = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!closed && std::chrono::steady_clock::now() < deadline) {
            const std::string id = viewableBox("Fatal Error");
            if (!id.empty()) {
                seen = true;
                act(id);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return seen;
    });
}

std::future<bool> pressInBox(const std::atomic<bool>& closed, const std::string& key) {
    return actOnBox(closed, [key](const std::string& id) {
        run("timeout 5 xdotool windowfocus --sync " + id + " key " + key + " 2>/dev/null");
    });
}

bool haveServer() {
    return displayAvailable() && GetSystemMetrics(SM_CXSCREEN) != 0 &&
           !run("command -v xdotool xwininfo").empty();
}

// The number after `label` in xwininfo's output for the X window `id`, -1 if absent.
int windowNumber(const std::string& id, const std::string& label) {
    const std::string out = run("xwininfo -id " + id + " 2>/dev/null");
    const auto at = out.find(label);
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + label.size());
}

class MessageBoxTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (!haveServer())
            GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb cannot be started";
    }
};

// SDL's box where the server has the X core fonts, ours where it has not.
TEST_P(MessageBoxTest, ClosesWithTheKey) {
#if defined(__SANITIZE_THREAD__)
    // SDL shows its X11 box from a forked child; forked beside this test's key-pressing thread,
    // the child can hang inside ThreadSanitizer's runtime. The other builds run this test, and
    // the player's own box (FatalErrorBox, a process of its own) runs here too.
    GTEST_SKIP() << "SDL's box is shown from a fork, which ThreadSanitizer cannot follow here";
#endif
    std::atomic<bool> closed{false};
    auto presser = pressInBox(closed, GetParam());
    EXPECT_EQ(MessageBoxW(nullptr, u"Failed to create Direct3D Device", u"Fatal Error", MB_OK | MB_ICONERROR),
              IDOK);
    closed = true;
    EXPECT_TRUE(presser.get()) << "the box never appeared under its caption";
}

TEST_P(MessageBoxTest, OurOwnBoxClosesWithTheKey) {
    std::atomic<bool> closed{false};
    auto presser = pressInBox(closed, GetParam());
    EXPECT_EQ(drawnMessageBox(u"The disk archive \"x.mdp\" was not found in /tmp.", u"Fatal Error"), IDOK);
    closed = true;
    EXPECT_TRUE(presser.get()) << "the box never appeared under its caption";
}

INSTANTIATE_TEST_SUITE_P(Keys, MessageBoxTest, ::testing::Values("Return", "Escape"));

TEST(DrawnMessageBox, ClosesWithAClickOnOkButNotElsewhere) {
    if (!haveServer())
        GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb cannot be started";
    std::atomic<bool> closed{false};
    std::atomic<int> clicks{0};
    auto clicker = actOnBox(closed, [&clicks](const std::string& id) {
        const int x = windowNumber(id, "Absolute upper-left X:");
        const int y = windowNumber(id, "Absolute upper-left Y:");
        const int width = windowNumber(id, "Width:");
        const int height = windowNumber(id, "Height:");
        // First beside the text, which leaves the box open; then on OK, centred 35 pixels above
        // the bottom edge.
        const bool onOk = clicks++ > 0;
        const int atX = onOk ? x + width / 2 : x + 8;
        const int atY = onOk ? y + height - 35 : y + 8;
        run("xdotool mousemove --sync " + std::to_string(atX) + " " + std::to_string(atY) +
            " click 1 2>/dev/null");
    });
    const std::string text(2000, 'x'); // one long word: broken where it must, the box grows
    EXPECT_EQ(drawnMessageBox(std::u16string(text.begin(), text.end()).c_str(), u"Fatal Error"), IDOK);
    closed = true;
    EXPECT_TRUE(clicker.get());
    EXPECT_GE(clicks.load(), 2) << "the click beside the text closed the box";
}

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
