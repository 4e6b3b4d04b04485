// Input the X server delivers (through xdotool) arriving as window messages (POSIX systems).

#include "messagesTest.h"
#include "windowTestSupportX11.h"

#include <gtest/gtest.h>

namespace {

using namespace wintest;

// The window is shown first, then the loop is pumped until xwininfo reports it IsViewable, so
// xdotool's focus and key press reach a mapped window.
TEST_F(MessagesTest, XKeyboardInputArrivesAsWindowMessages) {
    ShowWindow(window_, SW_SHOWNORMAL);
    const std::string id = std::to_string(xWindowId(window_));
    ASSERT_TRUE(pumpUntil([&] { return run("xwininfo -id " + id).find("IsViewable") != std::string::npos; }));
    run("xdotool windowfocus --sync " + id + " key alt+Return 2>/dev/null");
    // Alt alone also arrives as a WM_SYSKEYDOWN, so only a Return among them proves the
    // combination got through.
    ASSERT_TRUE(pumpUntil([] {
        for (const MSG& m : only(WM_SYSKEYDOWN))
            if (m.wParam == WPARAM(VK_RETURN))
                return true;
        return false;
    })) << "no Alt+Enter from xdotool";
    // Every Return system key-down recorded must carry the Alt bit in lParam.
    for (const MSG& m : only(WM_SYSKEYDOWN)) {
        if (m.wParam == WPARAM(VK_RETURN)) {
            EXPECT_NE(m.lParam & KF_ALTDOWN_BIT, 0);
        }
    }
}

TEST_F(MessagesTest, PointerMovesAndButtonsArriveInClientPixels) {
    ShowWindow(window_, SW_SHOWNORMAL);
    const std::string id = std::to_string(xWindowId(window_));
    ASSERT_TRUE(pumpUntil([&] { return run("xwininfo -id " + id).find("IsViewable") != std::string::npos; }));
    // With --sync, xdotool waits for the pointer to reach 426,240 relative to the window. The last
    // WM_MOUSEMOVE must carry exactly those coordinates, so X window pixels map one to one onto
    // client pixels.
    run("xdotool mousemove --window " + id + " --sync 426 240 2>/dev/null");
    ASSERT_TRUE(pumpUntil([] {
        const auto moves = only(WM_MOUSEMOVE);
        return !moves.empty() && GET_X_LPARAM(moves.back().lParam) == 426 &&
               GET_Y_LPARAM(moves.back().lParam) == 240;
    }));
    // The click lands at the pointer's current spot. Waiting for the button-up means the
    // button-down was already recorded, and its x must still be 426.
    run("xdotool click 1 2>/dev/null");
    ASSERT_TRUE(pumpUntil([] { return !only(WM_LBUTTONUP).empty(); }));
    EXPECT_FALSE(only(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(GET_X_LPARAM(only(WM_LBUTTONDOWN)[0].lParam), 426);
}

} // namespace
