// The on-screen back end: an OpenGL 3.3 core context of an SDL2 window. Present scales the back
// buffer into the window's drawable with linear filtering and swaps, waiting for the vertical
// retrace when the swap interval asks for it. The window handle is host/window's: this file is
// the one place where graphics turns it into the SDL window behind it.

#include "host/gfx/GlContext.h"
#include "host/gfx/GlContextParts.h"

#include "host/window/user.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <new>
#include <thread>

namespace host::gfx {

namespace {

using Clock = std::chrono::steady_clock;

class SdlGlContext final : public GlContext {
  public:
    SdlGlContext(SDL_Window* window, SDL_GLContext context, int swapInterval)
        : window_(window), context_(context), swapInterval_(swapInterval) {
        measureRefresh();
    }
    ~SdlGlContext() override { SDL_GL_DeleteContext(context_); }
    SdlGlContext(const SdlGlContext&) = delete;
    SdlGlContext& operator=(const SdlGlContext&) = delete;

    bool makeCurrent() override { return makeSdlContextCurrent(window_, context_); }
    void releaseCurrent() override { releaseSdlContext(window_); }

    void present(unsigned framebuffer, int width, int height) override {
        int drawableWidth = 0;
        int drawableHeight = 0;
        SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
        if (drawableWidth > 0 && drawableHeight > 0) { // a minimised window shows nothing
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, width, height, 0, 0, drawableWidth, drawableHeight, GL_COLOR_BUFFER_BIT,
                              GL_LINEAR);
            SDL_GL_SwapWindow(window_);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        }
        pace();
    }

    bool onScreen() const override { return true; }
    void drawableSize(int& width, int& height) override { SDL_GL_GetDrawableSize(window_, &width, &height); }

  private:
    void measureRefresh() {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(window_);
        int hertz = 60;
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
            hertz = mode.refresh_rate;
        framePeriod_ = std::chrono::microseconds(1'000'000 / hertz);
    }

    // Callers rely on present pacing the render thread to the display. Where swaps do not wait
    // (no retrace sync: virtual X servers, some drivers) this keeps frames at most one per
    // retrace; a swap that did wait has already used up the period, so this then does nothing.
    void pace() {
        if (swapInterval_ <= 0)
            return;
        const auto minimum = framePeriod_ * swapInterval_ - std::chrono::milliseconds(1);
        const auto now = Clock::now();
        if (havePresented_ && now - lastPresent_ < minimum)
            std::this_thread::sleep_for(minimum - (now - lastPresent_));
        lastPresent_ = Clock::now();
        havePresented_ = true;
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    int swapInterval_;
    Clock::duration framePeriod_{};
    Clock::time_point lastPresent_{};
    bool havePresented_ = false;
};

} // namespace

bool windowContextsAvailable() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

std::unique_ptr<GlContext> createWindowGlContext(host::window::HWND handle, int swapInterval) {
    SDL_Window* const window = host::window::sdlWindow(handle); // null unless a live window
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        return nullptr;
    const SDL_GLContext context = createSdlCoreContext(window); // current from here on
    if (!context)
        return nullptr;
    // Best effort: where the driver refuses, pace() keeps the frame rate down instead.
    if (SDL_GL_SetSwapInterval(swapInterval) != 0 && swapInterval > 0)
        SDL_GL_SetSwapInterval(1);
    std::unique_ptr<GlContext> owner(new (std::nothrow) SdlGlContext(window, context, swapInterval));
    if (!owner)
        SDL_GL_DeleteContext(context);
    return owner;
}

} // namespace host::gfx
