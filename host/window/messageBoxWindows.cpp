// The message box on Windows: the system's own, owned by the player's window when the call comes
// from the window's thread (the box is then modal to it and placed over it).

#include "host/window/Window.h"
#include "host/window/user.h"

#include <SDL.h>

#include "host/os/windowsApi.h" // after the project's headers: see there

#include <SDL_syswm.h> // includes <windows.h> itself

namespace host::window {

namespace {

::HWND nativeWindow(HWND owner) {
    if (!owner || !detail::onMainThread())
        return nullptr;
    SDL_Window* const window = sdlWindow(owner);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return nullptr;
    return info.info.win.window;
}

} // namespace

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
    // The icon bits have the system's values; anything else asked for is shown as OK alone, as
    // on other systems.
    const UINT icon = type & 0xF0;
    const auto* wideText = reinterpret_cast<const wchar_t*>(text ? text : u"");
    const auto* wideCaption = reinterpret_cast<const wchar_t*>(caption ? caption : u"Error");
    const int answer = ::MessageBoxW(nativeWindow(owner), wideText, wideCaption, MB_OK | MB_SETFOREGROUND | icon);
    return answer == 0 ? 0 : IDOK;
}

} // namespace host::window
