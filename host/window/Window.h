#pragma once
// host/window: Window, the object behind a window handle, and what the module's files share.
// Not for callers: they use the handles and functions of host/window/user.h.

#include "host/window/win32Types.h"

#include <atomic>
#include <string>

struct SDL_Window;

namespace host::window {

// One window. The SDL window and the style fields are touched on the main thread only; the
// flags other threads read (IsWindowVisible, GWL_USERDATA) are atomic.
class Window {
  public:
    SDL_Window* sdl = nullptr;
    unsigned sdlId = 0;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::atomic<LONG_PTR> userData{0};
    std::atomic<bool> visible{false};
};

namespace detail {

// Starts SDL video once, on the first thread that asks; that thread is the main thread from
// then on. False when no display can be opened.
bool videoAvailable();
bool onMainThread();
// The live window with this SDL window id, null for none (main thread).
HWND windowFromSdlId(unsigned id);
// The SDL event type that wakes the main thread's wait (0 before video starts).
unsigned wakeEventType();
// Drops the queued messages of a window being destroyed.
void dropMessages(HWND window);
// UTF-16 to UTF-8 for SDL.
std::string toUtf8(const WCHAR* text);

// The built-in program icon: 32 x 32 pixels, RGBA bytes row by row from the top.
inline constexpr int kIconSize = 32;
const unsigned char* iconPixels();
// The same icon drawn at size x size pixels into `rgba` (size x size x 4 bytes).
void drawIcon(int size, unsigned char* rgba);

} // namespace detail
} // namespace host::window
