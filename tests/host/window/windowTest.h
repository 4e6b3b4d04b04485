#pragma once
// The fixture of the window tests: one test window of the recording class, destroyed at the end.

#include "windowTestSupport.h"

#include <gtest/gtest.h>

namespace wintest {

constexpr DWORD kWindowed = 0x00CA0000;       // caption, system menu, minimize box
constexpr DWORD kWindowedToggle = 0x00CB0000; // the same plus the maximize box

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!displayAvailable() || GetSystemMetrics(SM_CXSCREEN) == 0)
            GTEST_SKIP() << "no display: DISPLAY is unset and Xvfb cannot be started";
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

} // namespace wintest
