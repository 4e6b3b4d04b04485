// The message box, on SDL's own message box (which opens its own display connection, so it
// works before any window exists and fails quietly without a display). Where SDL's box cannot be
// drawn (an X server without core fonts) the box of our own stands in.

#include "host/window/Window.h"

#include "host/window/drawnMessageBox.h"

#include "host/window/user.h"

#include <SDL.h>

#include <string>

namespace host::window {

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
    const std::string message = detail::toUtf8(text);
    const std::string title = detail::toUtf8(caption ? caption : u"Error");

    SDL_MessageBoxButtonData ok{};
    ok.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    ok.buttonid = IDOK;
    ok.text = "OK";

    SDL_MessageBoxData box{};
    switch (type & 0xF0) {
    case MB_ICONERROR:
        box.flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONWARNING:
        box.flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        break;
    }
    // An owner is only a hint for placing the box; one from another thread is not touched.
    box.window = (owner && detail::onMainThread()) ? sdlWindow(owner) : nullptr;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = 1;
    box.buttons = &ok;

    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) == 0)
        return IDOK; // OK, Return, Escape and closing the box all mean OK
    // Without a display named, nothing can show a box (and SDL video is not started for it).
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return 0;
    return drawnMessageBox(text, caption);
}

} // namespace host::window
