// The window procedure turns messages into DiskApp's fields: the pointer, the button, toggle and
// quit requests. Driven with SendMessageW on a real window of the class the player registers; the
// events it posts are applied as the render thread applies them at the top of a frame.

#include "app/DiskApp.h"
#include "app/displayGeometry.h"
#include "host/window/user.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace host::window;

class WindowProcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "needs an X server (DISPLAY)";
        WNDCLASSEXW windowClass{};
        windowClass.lpfnWndProc = app::WindowProc;
        windowClass.lpszClassName = u"vrem-test";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(WS_EX_WINDOWEDGE, u"vrem-test", u"test", app::windowedStyle(false), 0, 0, 853,
                                 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&disk));
    }
    void TearDown() override {
        if (window) {
            SetWindowLongPtrW(window, GWL_USERDATA, 0);
            DestroyWindow(window);
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Whether the messages sent since the last call asked for a display-mode toggle (the events
    // posted are taken from the queue).
    bool toggleAsked() {
        bool asked = false;
        disk.input().drain(
            [&](const app::InputEvent& event) { asked |= event.kind == app::InputKind::Toggle; });
        return asked;
    }

    app::DiskApp disk{nullptr};
    HWND window = nullptr;
};

TEST_F(WindowProcTest, MouseMessagesSetThePointerInDeviceCoordinates) {
    // An off-screen back buffer of 1920 x 1080 pixels stands in for the desktop.
    ASSERT_TRUE(disk.CreateOffscreenDevice({1920, 1080})) << disk.loadError();
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(426, 240));
    disk.ApplyInput();
    EXPECT_FLOAT_EQ(disk.mouseX, 426.0f / 853.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(disk.mouseY, 0.0f);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(426, 240));
    disk.ApplyInput();
    EXPECT_TRUE(disk.mouseDown);
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(426, 240));
    disk.ApplyInput();
    EXPECT_FALSE(disk.mouseDown);

    disk.windowed = false; // covering the desktop: the desktop's size counts
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(1920, 0));
    disk.ApplyInput();
    EXPECT_FLOAT_EQ(disk.mouseX, 1.0f);
    EXPECT_FLOAT_EQ(disk.mouseY, 1.0f);
}

TEST_F(WindowProcTest, MaximizingRequestsTheToggleAndOtherSizesDoNot) {
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(853, 480));
    EXPECT_FALSE(toggleAsked());
    SendMessageW(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1920, 1080));
    EXPECT_TRUE(toggleAsked());
    SendMessageW(window, WM_SIZE, SIZE_MAXSHOW, 0);
    EXPECT_TRUE(toggleAsked());
}

TEST_F(WindowProcTest, ReturnWithoutAltAndOtherKeysDoNothing) {
    disk.allowModeToggle = true;
    SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(window, WM_KEYDOWN, VK_F4, 0);
    SendMessageW(window, WM_KEYDOWN, 'A', 0);
    disk.ApplyInput();
    EXPECT_FALSE(disk.toggleRequested());
    EXPECT_FALSE(disk.quitting());
}

TEST_F(WindowProcTest, EscapeQuitsWithExitCodeZero) {
    EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0), 0);
    disk.ApplyInput();
    EXPECT_TRUE(disk.quitting());
    MSG message;
    bool quitPosted = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_QUIT) {
            quitPosted = true;
            EXPECT_EQ(message.wParam, 0u);
        }
    EXPECT_TRUE(quitPosted);
}

} // namespace
