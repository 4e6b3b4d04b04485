#pragma once
// Shared by the window tests: a display to make windows on, a recording window procedure, and a
// helper that pumps the loop. What asks the X server directly is in windowTestSupportX11.h.

#include "host/window/user.h"

#include <gtest/gtest.h> // before the X11 headers, whose macros clash with it

#include <SDL.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace wintest {

using namespace host::window;

// True when windows can be made: on POSIX systems an X server, the one DISPLAY names or an Xvfb
// started for the test program (windowTestDisplayPosix.cpp); on Windows the desktop.
[[nodiscard]] bool displayAvailable();

// Every message the test windows' procedure saw, in order (main thread only).
inline std::vector<MSG>& seen() {
    static std::vector<MSG> messages;
    return messages;
}

inline LRESULT recordMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen().push_back(MSG{window, message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

inline const WCHAR* kClass = u"vrem";

inline void registerTestClass() {
    WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = recordMessages;
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCE(101));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClass;
    RegisterClassExW(&windowClass);
}

// Pumps the loop (PeekMessageW + DispatchMessageW) until `done` holds or `seconds` pass.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 3.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

inline bool sawMessage(UINT message) {
    for (const MSG& m : seen())
        if (m.message == message)
            return true;
    return false;
}

} // namespace wintest
