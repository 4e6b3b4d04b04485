// Windows, styles and positions, checked through the X server's own view (POSIX systems).

#include "windowTest.h"
#include "windowTestSupportX11.h"

#include <gtest/gtest.h>

namespace {

using namespace wintest;

// The 853 x 480 client comes from create, where int(480 * 1.778f) truncates 853.44 to 853. The
// UTF-16 title must reach SDL as UTF-8, where U+00E9 is the two bytes C3 A9.
TEST_F(WindowTest, CreatesAnOpenGlWindowWithTheClientSizeAndTitleGiven) {
    ASSERT_NE(create(kWindowed, u"Disk \u00e9 (press alt+enter to toggle fullscreen)"), nullptr);
    EXPECT_TRUE(sawMessage(WM_CREATE));
    RECT client;
    ASSERT_TRUE(GetClientRect(window_, &client));
    EXPECT_EQ(client.right, 853);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow(window_)),
                 "Disk \xc3\xa9 (press alt+enter to toggle fullscreen)");
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow(window_)) & SDL_WINDOW_OPENGL);
    // The style has no visible bit, so the window stays hidden until ShowWindow.
    EXPECT_FALSE(IsWindowVisible(window_));
    ShowWindow(window_, SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(window_));
    // xwininfoValue gives -1 until the label appears. For "Map State: " atoi reads a word and
    // yields 0, so >= 0 only means xwininfo describes the window; the next check asks that it be
    // viewable.
    EXPECT_TRUE(pumpUntil([&] { return xwininfoValue(window_, "Map State: ") >= 0; }));
    EXPECT_NE(run("xwininfo -id " + std::to_string(xWindowId(window_))).find("IsViewable"),
              std::string::npos);
}

// registerTestClass gives the class the icon LoadIconW(nullptr, MAKEINTRESOURCE(101)), and the X
// window must carry it as a 32 x 32 _NET_WM_ICON, while resource 102 loads as 0.
TEST_F(WindowTest, CarriesTheBuiltInIcon) {
    ASSERT_NE(create(kWindowed), nullptr);
    SDL_PumpEvents();
    const std::string icon =
        run("xprop -id " + std::to_string(xWindowId(window_)) + " _NET_WM_ICON 2>/dev/null");
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCE(102)), 0u);
}

TEST_F(WindowTest, CoversTheDesktopBorderlessOnTopAndComesBack) {
    ASSERT_NE(create(kWindowedToggle), nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    // The desktop window's rectangle must agree with the screen metrics, because the fullscreen
    // step sizes the window from those metrics.
    const int desktopW = GetSystemMetrics(SM_CXSCREEN), desktopH = GetSystemMetrics(SM_CYSCREEN);
    RECT desktop;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.right, desktopW);
    EXPECT_EQ(desktop.bottom, desktopH);

    // WS_POPUP together with HWND_TOPMOST must show up as SDL's borderless and always-on-top flags
    // and as WS_EX_TOPMOST in the extended style.
    SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR(WS_POPUP));
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, desktopW, desktopH, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    const Uint32 flags = SDL_GetWindowFlags(sdlWindow(window_));
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
    EXPECT_TRUE(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The X geometry settles after the call returns, so this polls xwininfo and prints its whole
    // output on failure.
    EXPECT_TRUE(pumpUntil([&] {
        return xwininfoValue(window_, "Width: ") == desktopW &&
               xwininfoValue(window_, "Height: ") == desktopH &&
               xwininfoValue(window_, "Absolute upper-left X: ") == 0 &&
               xwininfoValue(window_, "Absolute upper-left Y: ") == 0;
    })) << run("xwininfo -id " + std::to_string(xWindowId(window_)));

    // Back to the framed window, centred, with the exact client area.
    SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR(kWindowedToggle));
    SetWindowLongPtrW(window_, GWL_EXSTYLE, LONG_PTR(WS_EX_WINDOWEDGE));
    // SetWindowPos sizes the outer window, so the first call leaves a client area smaller by the
    // frame. Measuring it gives the frame size: if the client came back 843 wide, outerW = 2 * 853
    // - 843 = 863. The second call then centres that outer size.
    const int w = 853, h = 480;
    SetWindowPos(window_, HWND_NOTOPMOST, (desktopW - w) / 2, (desktopH - h) / 2, w, h,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    RECT client;
    ASSERT_TRUE(GetClientRect(window_, &client));
    const int outerW = 2 * w - client.right, outerH = 2 * h - client.bottom;
    SetWindowPos(window_, HWND_TOP, (desktopW - outerW) / 2, (desktopH - outerH) / 2, outerW, outerH,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    // The framed style with HWND_NOTOPMOST and then HWND_TOP must clear both SDL flags, and the X
    // window must then have the exact client size, centred.
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow(window_)) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP));
    EXPECT_TRUE(pumpUntil([&] {
        return xwininfoValue(window_, "Width: ") == w && xwininfoValue(window_, "Height: ") == h &&
               xwininfoValue(window_, "Absolute upper-left X: ") == (desktopW - w) / 2 &&
               xwininfoValue(window_, "Absolute upper-left Y: ") == (desktopH - h) / 2;
    })) << run("xwininfo -id " + std::to_string(xWindowId(window_)));
}

} // namespace
