#pragma once
// host/gfx: what the GlContext back ends share (internal to host/gfx).

#include "host/gfx/GlContext.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace host::gfx {

// The off-screen back ends' common part: the device draws into its framebuffer object and reads
// it back, so presenting only starts the rasterisation, and the back buffer has the size asked for.
class OffscreenGlContext : public GlContext {
  public:
    OffscreenGlContext(int width, int height) : width_(width), height_(height) {}

    void present(unsigned, int, int) override { glFlush(); }
    bool onScreen() const override { return false; }
    void drawableSize(int& width, int& height) override {
        width = width_;
        height = height_;
    }

  private:
    int width_;
    int height_;
};

// An SDL window's context made current on the calling thread, or released from it.
[[nodiscard]] inline bool makeSdlContextCurrent(SDL_Window* window, SDL_GLContext context) {
    return SDL_GL_MakeCurrent(window, context) == 0;
}
inline void releaseSdlContext(SDL_Window* window) {
    SDL_GL_MakeCurrent(window, nullptr);
    // SDL keeps the current context in thread storage that it frees only for threads it created;
    // the render thread is not one of them, and may be about to end.
    SDL_TLSCleanup();
}

} // namespace host::gfx
