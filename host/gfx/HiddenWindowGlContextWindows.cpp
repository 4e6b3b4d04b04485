// The off-screen back end on Windows, which has no surfaceless EGL: an OpenGL 3.3 core context of
// a hidden SDL window (WGL underneath). The window is never shown and its own back buffer is never
// drawn into: the device draws into its framebuffer object and reads it back, as with EGL.

#include "host/gfx/GlContext.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <new>

namespace host::gfx {

namespace {

// SDL's video subsystem counts its users: each context holds it for its life.
bool holdVideo() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

class HiddenWindowGlContext final : public GlContext {
  public:
    HiddenWindowGlContext(SDL_Window* window, SDL_GLContext context, int width, int height)
        : window_(window), context_(context), width_(width), height_(height) {}
    ~HiddenWindowGlContext() override {
        if (SDL_GL_GetCurrentContext() == context_)
            SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    HiddenWindowGlContext(const HiddenWindowGlContext&) = delete;
    HiddenWindowGlContext& operator=(const HiddenWindowGlContext&) = delete;

    bool makeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
    void releaseCurrent() override {
        SDL_GL_MakeCurrent(window_, nullptr);
        // As for window contexts: SDL frees its per-thread state only for threads it created.
        SDL_TLSCleanup();
    }
    // The frame stays in the framebuffer for reading back; flushing starts its rasterisation.
    void present(unsigned, int, int) override { glFlush(); }
    bool onScreen() const override { return false; }
    void drawableSize(int& width, int& height) override {
        width = width_;
        height = height_;
    }

  private:
    SDL_Window* window_;
    SDL_GLContext context_;
    int width_;
    int height_;
};

} // namespace

bool offscreenContextsAvailable() {
    static const bool available = [] {
        if (!holdVideo())
            return false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return true;
    }();
    return available;
}

std::unique_ptr<GlContext> createOffscreenGlContext(int width, int height) {
    if (!holdVideo())
        return nullptr;
    // The window's size does not matter (nothing is drawn to it): the smallest SDL makes.
    SDL_Window* const window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    const SDL_GLContext context = SDL_GL_CreateContext(window); // current from here on
    if (!context || epoxy_gl_version() < 33) {
        if (context)
            SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<GlContext> owner(new (std::nothrow) HiddenWindowGlContext(window, context, width, height));
    if (!owner) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return owner;
}

} // namespace host::gfx
