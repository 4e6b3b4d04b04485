// Window classes, windows, styles, positions, metrics and the cursor, on SDL2 video.

#include "host/window/Window.h"

#include "host/text/codePage.h"
#include "host/window/user.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::window {

namespace {

// LoadIconW returns this id itself as the icon handle; CreateWindowExW compares a class's icon
// with it to set the built-in picture.
constexpr HICON kBuiltInIcon = 101; // the icon resource id the program asks for

// What CreateWindowExW copies from a registered class when it makes a window.
struct WindowClass {
    WNDPROC procedure = nullptr;
    HICON icon = 0;
};

// The mutex guards both the classes and the list of windows. `windows` holds every live HWND;
// IsWindow and windowFromSdlId scan it in order.
struct Registry {
    std::mutex mutex;
    std::map<std::u16string, WindowClass> classes;
    std::vector<HWND> windows;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// SDL's video start runs once, on whichever thread first calls videoAvailable.
std::once_flag videoOnce;
std::atomic<bool> videoUp{false};
// The thread of the first videoAvailable call, set whether or not video starts; onMainThread
// compares against it.
std::atomic<std::thread::id> mainThread{};
// SDL's user event type registered at start, or 0 when registering failed or video is down.
std::atomic<unsigned> wakeType{0};

// The handle last given to SetCursor, returned as its previous cursor.
std::atomic<HCURSOR> currentCursor{0};
// ShowCursor's display counter: it starts at 0 and the cursor shows while it is 0 or more.
std::atomic<int> cursorCount{0};

// It is never pushed into `windows`, so IsWindow refuses it; GetWindowRect answers it with the
// screen size instead.
Window* const kDesktop = reinterpret_cast<Window*>(std::intptr_t(-16)); // never a real window

// Reads a window's outer frame as the window manager reports it; zero without one.
void frameOf(SDL_Window* sdl, int& top, int& left, int& bottom, int& right) {
    top = left = bottom = right = 0;
    // A borderless window has no frame, and a failed query also leaves all four sides at zero.
    if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS)
        return;
    if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
}

void applyStyle(Window& window) {
    const bool popup = (window.style & WS_POPUP) != 0;
    // Restored before the border and resizing change, unless the style itself asks to stay
    // maximized.
    if ((SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_MAXIMIZED) && !(window.style & WS_MAXIMIZE))
        SDL_RestoreWindow(window.sdl); // a maximized window's size belongs to the window manager
    // A border only for a captioned window that is not a popup.
    SDL_SetWindowBordered(window.sdl, (!popup && (window.style & WS_CAPTION)) ? SDL_TRUE : SDL_FALSE);
    // X11 has no maximize box of its own: window managers offer maximizing to resizable windows.
    const bool resizable = (window.style & (WS_MAXIMIZEBOX | WS_THICKFRAME)) != 0;
    SDL_SetWindowResizable(window.sdl, resizable ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(window.sdl, (window.exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
}

// Must run on the main thread, as it calls SDL directly. Returns the visibility before the
// command, as ShowWindow reports it; every command but SW_HIDE, minimizing included, leaves the
// window marked visible.
bool showOnMain(Window& window, int command) {
    const bool wasVisible = window.visible.load();
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(window.sdl);
        window.visible = false;
        return wasVisible;
    case SW_MAXIMIZE:
        SDL_ShowWindow(window.sdl);
        SDL_MaximizeWindow(window.sdl);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        SDL_ShowWindow(window.sdl);
        SDL_MinimizeWindow(window.sdl);
        break;
    case SW_RESTORE:
        SDL_ShowWindow(window.sdl);
        SDL_RestoreWindow(window.sdl);
        break;
    default:
        SDL_ShowWindow(window.sdl);
        break;
    }
    window.visible = true;
    return wasVisible;
}

// Runs `call` on the main thread, returning its result, or `failed` once the loop has ended.
template <typename Result, typename Call> Result onMain(Result failed, Call call) {
    // Called on the main thread, the call runs at once instead of being queued, so a call from
    // that thread does not wait on itself.
    if (detail::onMainThread())
        return call();
    Result result = failed;
    // When runOnMainThread reports false, `failed` is returned.
    if (!runOnMainThread([&] { result = call(); }))
        return failed;
    return result;
}

} // namespace

// ---- Shared with the other files ----------------------------------------------------------

namespace detail {

bool videoAvailable() {
    std::call_once(videoOnce, [] {
        // Recorded before SDL starts, so the first caller becomes the main thread even when there
        // is no display.
        mainThread = std::this_thread::get_id();
        // Hints are set before the video subsystem starts so that it honours them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // Callers only learn that there is no display; the reason goes to the log.
            std::fprintf(stderr, "warning: no display: %s\n", SDL_GetError());
            return;
        }
        // Without a display SDL falls back to drivers that show nothing. Unless asked for by
        // name, such a driver counts as no display: a window nobody can see is no window.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* requested = SDL_getenv("SDL_VIDEODRIVER");
        // A driver chosen by name through SDL_VIDEODRIVER is kept, even one that shows nothing.
        if (driver && (!requested || !*requested) &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
             std::strcmp(driver, "evdev") == 0)) {
            std::fprintf(stderr, "warning: no display: only SDL's invisible '%s' video driver started\n", driver);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return;
        }
        const Uint32 type = SDL_RegisterEvents(1);
        // SDL_RegisterEvents answers Uint32(-1) on failure; wakeType then stays 0.
        if (type != Uint32(-1))
            wakeType = type;
        // Set only after every check passed, so videoAvailable is false on each failure path.
        videoUp = true;
    });
    return videoUp;
}

bool onMainThread() {
    // Called first so that mainThread is set before it is compared.
    videoAvailable();
    return std::this_thread::get_id() == mainThread.load();
}

unsigned wakeEventType() {
    return videoUp ? wakeType.load() : 0;
}

HWND windowFromSdlId(unsigned id) {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    // Linear scan under the lock; null when no live window has that SDL id.
    for (HWND window : reg.windows)
        if (window->sdlId == id)
            return window;
    return nullptr;
}

std::string toUtf8(const WCHAR* text) {
    return text ? host::text::utf16ToUtf8(text) : std::string();
}

} // namespace detail

// ---- Classes, icons and the cursor --------------------------------------------------------

unsigned short RegisterClassExW(const WNDCLASSEXW* windowClass) {
    // A class needs both a name and a procedure; otherwise 0.
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    // Registering a name again replaces its procedure and icon.
    reg.classes[windowClass->lpszClassName] = WindowClass{windowClass->lpfnWndProc, windowClass->hIcon};
    // The value is 0xC000 plus the number of classes, e.g. 0xC001 for the first; re-registering a
    // name returns the current count again.
    return static_cast<unsigned short>(0xC000 + reg.classes.size());
}

HICON LoadIconW(HINSTANCE, std::uintptr_t resource) {
    // Only resource 101 gives an icon; any other gives 0.
    return resource == kBuiltInIcon ? kBuiltInIcon : 0;
}

HCURSOR LoadCursorW(HINSTANCE, std::uintptr_t cursor) {
    return cursor == IDC_ARROW ? IDC_ARROW : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    // The previous cursor is swapped out whether or not the main thread then runs the change.
    const HCURSOR previous = currentCursor.exchange(cursor);
    onMain(0, [cursor] {
        // Created once, on the main thread's first SetCursor; a cursor other than the arrow leaves
        // SDL's cursor as it was.
        static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        if (cursor == IDC_ARROW && arrow)
            SDL_SetCursor(arrow);
        return 0;
    });
    return previous;
}

int ShowCursor(BOOL show) {
    // The returned count is the new one, e.g. from 0, ShowCursor(FALSE) gives -1 and hides the
    // cursor, and ShowCursor(TRUE) then gives 0 and shows it again.
    const int count = (cursorCount += show ? 1 : -1);
    onMain(0, [count] { return SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE); });
    return count;
}

// ---- Windows ------------------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style, int x,
                     int y, int width, int height, HWND, HMENU, HINSTANCE, void* param) {
    // Windows are made on the main thread only, since SDL is called directly here.
    if (!detail::onMainThread() || !detail::videoAvailable() || !className)
        return nullptr;
    WindowClass windowClass;
    {
        Registry& reg = registry();
        std::lock_guard lock(reg.mutex);
        const auto found = reg.classes.find(className);
        if (found == reg.classes.end())
            return nullptr;
        windowClass = found->second;
    }
    // Created hidden; WS_VISIBLE shows it only after WM_CREATE has succeeded.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (style & WS_POPUP)
        flags |= SDL_WINDOW_BORDERLESS;
    if (style & (WS_MAXIMIZEBOX | WS_THICKFRAME))
        flags |= SDL_WINDOW_RESIZABLE;
    if (exStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // CW_USEDEFAULT in x also replaces y, and in width also replaces height (640 x 480).
    if (x == CW_USEDEFAULT)
        x = y = int(SDL_WINDOWPOS_UNDEFINED);
    if (width == CW_USEDEFAULT)
        width = 640, height = 480;
    // Until the window manager has framed the window, its frame is unknown: the outer size is
    // taken for the client size (a caller that needs an exact client area measures and corrects).
    SDL_Window* sdl = SDL_CreateWindow(detail::toUtf8(windowName).c_str(), x, y, std::max(width, 1),
                                       std::max(height, 1), flags);
    if (!sdl) {
        std::fprintf(stderr, "warning: the window could not be created: %s\n", SDL_GetError());
        return nullptr;
    }
    auto* window = new Window;
    window->sdl = sdl;
    window->sdlId = SDL_GetWindowID(sdl);
    window->procedure = windowClass.procedure;
    // WS_VISIBLE is never stored: the `visible` flag holds it and GetWindowLongPtrW adds it back.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    if (windowClass.icon == kBuiltInIcon) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<unsigned char*>(detail::iconPixels()), detail::kIconSize, detail::kIconSize, 32,
            detail::kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(sdl, icon);
            SDL_FreeSurface(icon);
        }
    }
    {
        Registry& reg = registry();
        std::lock_guard lock(reg.mutex);
        // Listed before WM_CREATE, so the procedure can already use the handle and DestroyWindow
        // can find it.
        reg.windows.push_back(window);
    }
    // -1 from WM_CREATE destroys the window, which also sends WM_DESTROY, and the caller gets
    // null.
    if (window->procedure(window, WM_CREATE, 0, LPARAM(param)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        showOnMain(*window, SW_SHOW);
    return window;
}

BOOL DestroyWindow(HWND window) {
    if (!detail::onMainThread() || !IsWindow(window))
        return 0;
    // WM_DESTROY is sent while the window is still listed, so the procedure can still use its
    // handle.
    window->procedure(window, WM_DESTROY, 0, 0);
    {
        Registry& reg = registry();
        std::lock_guard lock(reg.mutex);
        reg.windows.erase(std::find(reg.windows.begin(), reg.windows.end(), window));
    }
    // Messages still queued for the window are dropped before its memory is freed.
    detail::dropMessages(window);
    SDL_DestroyWindow(window->sdl);
    delete window;
    return 1;
}

BOOL IsWindow(HWND window) {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    return std::find(reg.windows.begin(), reg.windows.end(), window) != reg.windows.end();
}

BOOL IsWindowVisible(HWND window) {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    return std::find(reg.windows.begin(), reg.windows.end(), window) != reg.windows.end() &&
           window->visible.load();
}

BOOL ShowWindow(HWND window, int command) {
    // True only when the window was visible before the command.
    return onMain(0, [&]() -> BOOL { return IsWindow(window) && showOnMain(*window, command); });
}

BOOL UpdateWindow(HWND window) {
    return IsWindow(window);
}
BOOL ValidateRect(HWND window, const RECT*) {
    return IsWindow(window);
}
BOOL RedrawWindow(HWND, const RECT*, void*, UINT) {
    return 1;
} // the X server repaints the desktop

SDL_Window* sdlWindow(HWND window) {
    return IsWindow(window) ? window->sdl : nullptr;
}

// ---- Styles, positions and metrics --------------------------------------------------------

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    if (!IsWindow(window))
        return 0;
    // User data is atomic, so it is read and written from any thread without going to the main
    // thread.
    if (index == GWL_USERDATA)
        return window->userData.exchange(value);
    if (index != GWL_STYLE && index != GWL_EXSTYLE)
        return 0;
    return onMain(LONG_PTR(0), [&]() -> LONG_PTR {
        // Checked again on the main thread, since the window may have been destroyed while the
        // call waited.
        if (!IsWindow(window))
            return 0;
        DWORD& field = index == GWL_STYLE ? window->style : window->exStyle;
        // The previous value is read before the store, so it includes WS_VISIBLE as the window
        // showed it.
        const LONG_PTR previous = GetWindowLongPtrW(window, index);
        // Visibility is ShowWindow's business; the style bit only reports it.
        field = DWORD(value) & (index == GWL_STYLE ? ~WS_VISIBLE : ~DWORD(0));
        applyStyle(*window);
        return previous;
    });
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    if (!IsWindow(window))
        return 0;
    if (index == GWL_USERDATA)
        return window->userData.load();
    if (index != GWL_STYLE && index != GWL_EXSTYLE)
        return 0;
    return onMain(LONG_PTR(0), [&]() -> LONG_PTR {
        if (index == GWL_EXSTYLE)
            return LONG_PTR(window->exStyle);
        // WS_VISIBLE comes from the `visible` flag, not from the stored style.
        return LONG_PTR(window->style | (window->visible ? WS_VISIBLE : 0));
    });
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return onMain(0, [&]() -> BOOL {
        if (!IsWindow(window))
            return 0;
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                const bool topmost = insertAfter == HWND_TOPMOST;
                // exStyle is updated with SDL so that GetWindowLongPtrW reports the topmost state.
                window->exStyle =
                    topmost ? (window->exStyle | WS_EX_TOPMOST) : (window->exStyle & ~WS_EX_TOPMOST);
                SDL_SetWindowAlwaysOnTop(window->sdl, topmost ? SDL_TRUE : SDL_FALSE);
            }
            // Raised only when visible and SWP_NOACTIVATE is absent.
            if ((insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) && !(flags & SWP_NOACTIVATE) &&
                window->visible)
                SDL_RaiseWindow(window->sdl);
        }
        int top, left, bottom, right;
        frameOf(window->sdl, top, left, bottom, right);
        // The width and height given are outer sizes: the frame is taken off for SDL's client
        // size, e.g. 800 wide with 2-pixel sides gives 796, and never less than 1.
        if (!(flags & SWP_NOSIZE))
            SDL_SetWindowSize(window->sdl, std::max(1, width - left - right),
                              std::max(1, height - top - bottom));
        // SDL places the client area, so the frame's left and top are added to the outer position
        // given.
        if (!(flags & SWP_NOMOVE))
            SDL_SetWindowPosition(window->sdl, x + left, y + top);
        // With both flags set, showing wins.
        if (flags & SWP_SHOWWINDOW)
            showOnMain(*window, SW_SHOW);
        else if (flags & SWP_HIDEWINDOW)
            showOnMain(*window, SW_HIDE);
        return 1;
    });
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!rect)
        return 0;
    return onMain(0, [&]() -> BOOL {
        if (!IsWindow(window))
            return 0;
        int width = 0, height = 0;
        // The client area is SDL's window size, always from 0, 0.
        SDL_GetWindowSize(window->sdl, &width, &height);
        *rect = RECT{0, 0, width, height};
        return 1;
    });
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!rect)
        return 0;
    // The desktop is answered without going to the main thread or checking the window list.
    if (window == kDesktop) {
        *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return 1;
    }
    return onMain(0, [&]() -> BOOL {
        if (!IsWindow(window))
            return 0;
        int x = 0, y = 0, width = 0, height = 0, top, left, bottom, right;
        SDL_GetWindowPosition(window->sdl, &x, &y);
        SDL_GetWindowSize(window->sdl, &width, &height);
        frameOf(window->sdl, top, left, bottom, right);
        *rect = RECT{x - left, y - top, x + width + right, y + height + bottom};
        return 1;
    });
}

HWND GetDesktopWindow() {
    return kDesktop;
}

int GetSystemMetrics(int index) {
    // Only the screen's width and height are known; every other metric is 0.
    if (index != SM_CXSCREEN && index != SM_CYSCREEN)
        return 0;
    return onMain(0, [index] {
        SDL_DisplayMode mode{};
        // Display 0's desktop mode; 0 when video is down or the query fails.
        if (!detail::videoAvailable() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 0;
        return index == SM_CXSCREEN ? mode.w : mode.h;
    });
}

} // namespace host::window
