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

// An OpenGL 3.3 core context of an SDL window made with SDL_WINDOW_OPENGL, left current on the
// calling thread; null when the window cannot take one.
[[nodiscard]] inline SDL_GLContext createSdlCoreContext(SDL_Window* window) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    const SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context && epoxy_gl_version() < 33) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return context;
}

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
