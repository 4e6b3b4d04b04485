// Windows, styles and positions, checked through SDL and through the X server's own view.

#include "windowTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace wintest;

constexpr DWORD kWindowed = 0x00CA0000;       // caption, system menu, minimize box
constexpr DWORD kWindowedToggle = 0x00CB0000; // the same plus the maximize box

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XServer::instance().available() || GetSystemMetrics(SM_CXSCREEN) == 0)
            GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb cannot be started";
        registerTestClass();
        seen().clear();
    }
    void TearDown() override {
        if (window_)
            DestroyWindow(window_);
    }
    HWND create(DWORD style, const WCHAR* title = u"Disk") {
        const int width = int(480 * 1.778f), height = 480;
        const int desktopW = GetSystemMetrics(SM_CXSCREEN), desktopH = GetSystemMetrics(SM_CYSCREEN);
        window_ = CreateWindowExW(WS_EX_WINDOWEDGE, kClass, title, style, (desktopW - width) / 2,
                                  (desktopH - height) / 2, width, height, nullptr, nullptr, nullptr, nullptr);
        return window_;
    }
    HWND window_ = nullptr;
};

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
    EXPECT_FALSE(IsWindowVisible(window_));
    ShowWindow(window_, SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_TRUE(pumpUntil([&] { return xwininfoValue(window_, "Map State: ") >= 0; }));
    EXPECT_NE(run("xwininfo -id " + std::to_string(xWindowId(window_))).find("IsViewable"),
              std::string::npos);
}

TEST_F(WindowTest, UnknownClassGivesNoWindow) {
    EXPECT_EQ(
        CreateWindowExW(0, u"nosuchclass", u"", kWindowed, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(WindowTest, CarriesTheBuiltInIcon) {
    ASSERT_NE(create(kWindowed), nullptr);
    SDL_PumpEvents();
    const std::string icon =
        run("xprop -id " + std::to_string(xWindowId(window_)) + " _NET_WM_ICON 2>/dev/null");
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCE(102)), 0u);
}

TEST_F(WindowTest, MaximizeBoxOnlyWithTheToggleStyle) {
    ASSERT_NE(create(kWindowed), nullptr);
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow(window_)) & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(GetWindowLongPtrW(window_, GWL_STYLE), LONG_PTR(kWindowed));
    DestroyWindow(window_);
    ASSERT_NE(create(kWindowedToggle), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow(window_)) & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(GetWindowLongPtrW(window_, GWL_STYLE), LONG_PTR(kWindowedToggle));
    EXPECT_EQ(GetWindowLongPtrW(window_, GWL_EXSTYLE), LONG_PTR(WS_EX_WINDOWEDGE));
}

TEST_F(WindowTest, CoversTheDesktopBorderlessOnTopAndComesBack) {
    ASSERT_NE(create(kWindowedToggle), nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    const int desktopW = GetSystemMetrics(SM_CXSCREEN), desktopH = GetSystemMetrics(SM_CYSCREEN);
    RECT desktop;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.right, desktopW);
    EXPECT_EQ(desktop.bottom, desktopH);

    SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR(WS_POPUP));
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, desktopW, desktopH, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    const Uint32 flags = SDL_GetWindowFlags(sdlWindow(window_));
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
    EXPECT_TRUE(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(pumpUntil([&] {
        return xwininfoValue(window_, "Width: ") == desktopW &&
               xwininfoValue(window_, "Height: ") == desktopH &&
               xwininfoValue(window_, "Absolute upper-left X: ") == 0 &&
               xwininfoValue(window_, "Absolute upper-left Y: ") == 0;
    })) << run("xwininfo -id " + std::to_string(xWindowId(window_)));

    // Back to the framed window, centred, with the exact client area.
    SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR(kWindowedToggle));
    SetWindowLongPtrW(window_, GWL_EXSTYLE, LONG_PTR(WS_EX_WINDOWEDGE));
    const int w = 853, h = 480;
    SetWindowPos(window_, HWND_NOTOPMOST, (desktopW - w) / 2, (desktopH - h) / 2, w, h,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    RECT client;
    ASSERT_TRUE(GetClientRect(window_, &client));
    const int outerW = 2 * w - client.right, outerH = 2 * h - client.bottom;
    SetWindowPos(window_, HWND_TOP, (desktopW - outerW) / 2, (desktopH - outerH) / 2, outerW, outerH,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow(window_)) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP));
    EXPECT_TRUE(pumpUntil([&] {
        return xwininfoValue(window_, "Width: ") == w && xwininfoValue(window_, "Height: ") == h &&
               xwininfoValue(window_, "Absolute upper-left X: ") == (desktopW - w) / 2 &&
               xwininfoValue(window_, "Absolute upper-left Y: ") == (desktopH - h) / 2;
    })) << run("xwininfo -id " + std::to_string(xWindowId(window_)));
}

TEST_F(WindowTest, DestroyingSendsWmDestroyAndInvalidatesTheHandle) {
    ASSERT_NE(create(kWindowed), nullptr);
    HWND window = window_;
    EXPECT_TRUE(IsWindow(window));
    PostMessageW(window, WM_USER, 1, 2);
    EXPECT_TRUE(DestroyWindow(window));
    window_ = nullptr;
    EXPECT_TRUE(sawMessage(WM_DESTROY));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(sdlWindow(window), nullptr);
    EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
    seen().clear();
    pumpUntil([] { return false; }, 0.1);
    EXPECT_FALSE(sawMessage(WM_USER)); // the queued message went with the window
}

TEST_F(WindowTest, ClosingDestroysTheWindowThroughTheDefaultHandling) {
    ASSERT_NE(create(kWindowed), nullptr);
    PostMessageW(window_, WM_CLOSE, 0, 0);
    HWND window = window_;
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(window); }));
    window_ = nullptr;
    EXPECT_TRUE(sawMessage(WM_DESTROY));
}

} // namespace
