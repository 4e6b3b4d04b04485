#pragma once
// host/gfx: GlContext
//
// PLATFORM:     stands in for what a Direct3D device gets from its adapter and window: a
//               rendering context and a way to show a finished frame.
// BUILT ON:     one back end per target, each in its own file: SdlGlContext.cpp (an OpenGL 3.3
//               core context of a host/window window, shown with a swap) and, off screen,
//               EglGlContextLinux.cpp (an OpenGL 3.3 core context on Mesa's surfaceless platform,
//               no display) or HiddenWindowGlContextWindows.cpp (the context of a hidden SDL
//               window). Callers reach them only through the factories below.
// LIMITATIONS:  a context is current on at most one thread at a time; the device keeps track of
//               which (a back end is never asked to take a context another thread holds).
// LEAVES OUT:   context sharing between devices, multisampling, full-screen display modes.

#include "host/window/win32Types.h"

#include <memory>

namespace host::gfx {

// A rendering context and the target it shows frames on.
class GlContext {
  public:
    virtual ~GlContext() = default;

    // Makes the context current on the calling thread.
    [[nodiscard]] virtual bool makeCurrent() = 0;
    // Leaves the calling thread without a current context.
    virtual void releaseCurrent() = 0;
    // Shows the colour of `framebuffer` (width × height pixels), scaled to the target; returns
    // once the frame is handed over. Needs the context current.
    virtual void present(unsigned framebuffer, int width, int height) = 0;
    [[nodiscard]] virtual bool onScreen() const = 0;
    // The target's drawable size in pixels (the back buffer size off screen).
    virtual void drawableSize(int& width, int& height) = 0;
};

// True when window contexts can be made: the window system's video is running.
[[nodiscard]] bool windowContextsAvailable();
// The on-screen back end: a context for `window` (a live window of host/window), left current on
// the calling thread; swaps wait `swapInterval` retraces (0: no wait). Null when the handle is not
// a live window or the window cannot take an OpenGL 3.3 core context.
[[nodiscard]] std::unique_ptr<GlContext> createWindowGlContext(host::window::HWND window, int swapInterval);

// True when off-screen contexts can be made (checked once per process).
[[nodiscard]] bool offscreenContextsAvailable();
// The off-screen back end: a context for a back buffer of width × height pixels that needs no
// display, left current on the calling thread. Null when no off-screen OpenGL 3.3 core context
// can be had here.
[[nodiscard]] std::unique_ptr<GlContext> createOffscreenGlContext(int width, int height);

} // namespace host::gfx
