#pragma once
// Shared by the present tests: windows of a plain class, a display for them, and the fixture that
// releases the device, the Direct3D object and the window a test made.

#include "gfxTestSupport.h"

#include "host/window/user.h"

#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>

namespace gfxtest {

namespace win = host::window;

// True when windows can be made and shown: on POSIX systems an X server of the test program's
// own (an Xvfb, else the one DISPLAY names), on Windows the desktop. Else false with the reason.
[[nodiscard]] bool presentDisplayAvailable(std::string& problem);

// Windows of a class whose procedure does what Windows does by default.
inline constexpr win::WCHAR kClassName[] = u"gfx present test";

inline win::HWND createWindow(const win::WCHAR* title, win::DWORD style, int x, int y, int width,
                              int height) {
    win::WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = win::DefWindowProcW;
    windowClass.lpszClassName = kClassName;
    if (win::RegisterClassExW(&windowClass) == 0)
        return nullptr;
    return win::CreateWindowExW(0, kClassName, title, style, x, y, width, height, nullptr, nullptr, nullptr,
                                nullptr);
}

class WindowPresent : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string problem;
        if (!presentDisplayAvailable(problem))
            GTEST_SKIP() << "no display: " << problem;
        // SDL's video stays up until the process ends: quitting it unloads the OpenGL driver,
        // whose blocks would then look leaked to the leak checker.
        static const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!started)
            GTEST_SKIP() << "no X server: SDL cannot open the display: " << SDL_GetError();
    }
    void TearDown() override {
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
        if (window)
            win::DestroyWindow(window);
    }

    void pumpEvents(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            win::MSG message;
            while (win::PeekMessageW(&message, nullptr, 0, 0, win::PM_REMOVE))
                win::DispatchMessageW(&message);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    win::HWND window = nullptr;
    Direct3D* direct3d = nullptr;
    Device* device = nullptr;
};

} // namespace gfxtest
