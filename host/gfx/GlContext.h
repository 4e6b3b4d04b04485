#pragma once
// host/gfx: GlContext
//
// PLATFORM:     stands in for what a Direct3D device gets from its adapter and window: a
//               rendering context and a way to show a finished frame.
// BUILT ON:     one back end per target, each in its own file: SdlGlContext.cpp (an OpenGL 3.3
//               core context of an SDL2 window, shown with a swap) and EglGlContext.cpp (an
//               OpenGL 3.3 core context on EGL with Mesa's surfaceless platform, no display).
// LIMITATIONS:  a context is current on at most one thread at a time; the device keeps track of
//               which (a back end is never asked to take a context another thread holds).
// LEAVES OUT:   context sharing between devices, multisampling, full-screen display modes.

#include <memory>

struct SDL_Window;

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

// The on-screen back end: a context for `window` (created with SDL_WINDOW_OPENGL), left current
// on the calling thread; swaps wait `swapInterval` retraces (0: no wait). Null on failure.
[[nodiscard]] std::unique_ptr<GlContext> createSdlGlContext(SDL_Window* window, int swapInterval);

// True when EGL offers Mesa's surfaceless platform (checked once per process).
[[nodiscard]] bool eglSurfacelessAvailable();
// The off-screen back end: a context that needs no display, left current on the calling thread.
// Null when surfaceless EGL or OpenGL 3.3 core is not available.
[[nodiscard]] std::unique_ptr<GlContext> createEglGlContext();

} // namespace host::gfx
