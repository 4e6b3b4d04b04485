// The off-screen back end: EGL on Mesa's surfaceless platform. The context has no surface of its
// own; the device draws into its framebuffer object and reads it back, so no display, X server or
// GPU is needed (Mesa's software rasteriser serves when there is no GPU).

#include "host/gfx/GlContext.h"
#include "host/gfx/GlContextParts.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <new>

namespace host::gfx {

namespace {

// The surfaceless display, initialised once and kept for the life of the process: eglTerminate
// would pull it from under every other device of the process, and initialising it again costs
// the driver's start-up each time.
EGLDisplay surfacelessDisplay() {
    static const EGLDisplay display = []() -> EGLDisplay {
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base") ||
            !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            return EGL_NO_DISPLAY;
        EGLDisplay candidate =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (candidate == EGL_NO_DISPLAY)
            return EGL_NO_DISPLAY;
        EGLint major = 0;
        EGLint minor = 0;
        if (!eglInitialize(candidate, &major, &minor))
            return EGL_NO_DISPLAY;
        if (!epoxy_has_egl_extension(candidate, "EGL_KHR_surfaceless_context") ||
            !epoxy_has_egl_extension(candidate, "EGL_KHR_create_context") || !eglBindAPI(EGL_OPENGL_API))
            return EGL_NO_DISPLAY;
        return candidate;
    }();
    return display;
}

// A configuration for the context: none when the display takes configless contexts, else the
// first one that renders OpenGL.
bool chooseConfig(EGLDisplay display, EGLConfig& config) {
    if (epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) {
        config = EGL_NO_CONFIG_KHR;
        return true;
    }
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLint count = 0;
    return eglChooseConfig(display, attributes, &config, 1, &count) && count == 1;
}

class EglGlContext final : public OffscreenGlContext {
  public:
    EglGlContext(EGLDisplay display, EGLContext context, int width, int height)
        : OffscreenGlContext(width, height), display_(display), context_(context) {}
    ~EglGlContext() override {
        // A context still current elsewhere is destroyed when that thread lets it go.
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    EglGlContext(const EglGlContext&) = delete;
    EglGlContext& operator=(const EglGlContext&) = delete;

    bool makeCurrent() override {
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    void releaseCurrent() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

  private:
    EGLDisplay display_;
    EGLContext context_;
};

} // namespace

bool offscreenContextsAvailable() {
    return surfacelessDisplay() != EGL_NO_DISPLAY;
}

std::unique_ptr<GlContext> createOffscreenGlContext(int width, int height) {
    const EGLDisplay display = surfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!chooseConfig(display, config))
        return nullptr;
    // The API is per thread in EGL: bind it on the thread that creates the context.
    if (!eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    std::unique_ptr<GlContext> owner(new (std::nothrow) EglGlContext(display, context, width, height));
    if (!owner) {
        eglDestroyContext(display, context);
        return nullptr;
    }
    if (!owner->makeCurrent())
        return nullptr;
    return owner;
}

} // namespace host::gfx
