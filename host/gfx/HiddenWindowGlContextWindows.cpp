// The off-screen back end on Windows, which has no surfaceless EGL: an OpenGL 3.3 core context of
// a hidden SDL window (WGL underneath). The window is never shown and its own back buffer is never
// drawn into: the device draws into its framebuffer object and reads it back, as with EGL.

#include "host/gfx/GlContext.h"
#include "host/gfx/GlContextParts.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <new>

namespace host::gfx {

namespace {

// SDL's video subsystem counts its users: each context holds it for its life.
bool holdVideo() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

class HiddenWindowGlContext final : public OffscreenGlContext {
  public:
    HiddenWindowGlContext(SDL_Window* window, SDL_GLContext context, int width, int height)
        : OffscreenGlContext(width, height), window_(window), context_(context) {}
    ~HiddenWindowGlContext() override {
        if (SDL_GL_GetCurrentContext() == context_)
            SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    HiddenWindowGlContext(const HiddenWindowGlContext&) = delete;
    HiddenWindowGlContext& operator=(const HiddenWindowGlContext&) = delete;

    bool makeCurrent() override { return makeSdlContextCurrent(window_, context_); }
    void releaseCurrent() override { releaseSdlContext(window_); }

  private:
    SDL_Window* window_;
    SDL_GLContext context_;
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
    const SDL_GLContext context = createSdlCoreContext(window); // current from here on
    if (!context) {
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
