// The window, its procedure, the Direct3D device and the display-mode toggle.

#include "app/DiskApp.h"
#include "app/displayGeometry.h"
#include "app/fatalError.h"
#include "effects/Scene.h"
#include "effects/TextureCache.h"
#include "effects/textBitmap.h"
#include "host/gfx/Device.h"
#include "host/gfx/Direct3D.h"
#include "host/window/user.h"
#include "platform/formatText.h"
#include "platform/memory.h"

#include <cstring>

namespace app {

using namespace host::window;
namespace gfx = host::gfx;

namespace {

// The class name registered in CreateWindowAndDevice and then used by CreateWindowExW; the two
// must match for the window to be created.
constexpr WCHAR kClassName[] = u"vrem";
constexpr unsigned kIconResource = 101;
constexpr std::uintptr_t kWindowBackground = 5 + 1; // COLOR_WINDOW + 1
// Flags for repainting the desktop area after leaving fullscreen: invalidate and erase everything
// there, frames and child windows included, and paint at once.
constexpr UINT kRedrawDesktop =
    RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME;

// GetKeyState's result is negative when the key's high bit is set, that is while Alt is held as of
// the message being handled.
bool altHeld() {
    return GetKeyState(VK_MENU) < 0;
}

// Resizes the window so that its client area is exactly width x height, centred on the desktop.
void fitClientArea(HWND window, HWND insertAfter, int width, int height, int desktopWidth, int desktopHeight,
                   UINT flags) {
    RECT client{};
    GetClientRect(window, &client);
    // The current outer size must equal the requested client size, as it does right after
    // CreateWindowExW or SetWindowPos; the frame then takes width - client.right, which is added
    // once more. Example: asked 800 wide, client 784, so the window becomes 816 wide with a client
    // of 800.
    const int outerWidth = 2 * width - client.right;
    const int outerHeight = 2 * height - client.bottom;
    SetWindowPos(window, insertAfter, (desktopWidth - outerWidth) / 2, (desktopHeight - outerHeight) / 2,
                 outerWidth, outerHeight, flags);
}

// The device state the effects rely on: no culling or lighting, blending by source alpha, and
// anisotropic filtering on sampler 0.
void applyDeviceStates(gfx::Device& device) {
    device.SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
    device.SetRenderState(gfx::D3DRS_LIGHTING, 0);
    device.SetRenderState(gfx::D3DRS_SPECULARENABLE, 0);
    device.SetRenderState(gfx::D3DRS_ZENABLE, gfx::D3DZB_TRUE);
    device.SetRenderState(gfx::D3DRS_ZWRITEENABLE, 1);
    device.SetRenderState(gfx::D3DRS_ZFUNC, gfx::D3DCMP_LESSEQUAL);
    device.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 1);
    device.SetRenderState(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
    device.SetRenderState(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA);
    device.SetSamplerState(0, gfx::D3DSAMP_MAGFILTER, gfx::D3DTEXF_ANISOTROPIC);
    device.SetSamplerState(0, gfx::D3DSAMP_MINFILTER, gfx::D3DTEXF_ANISOTROPIC);
    device.SetSamplerState(0, gfx::D3DSAMP_MIPFILTER, gfx::D3DTEXF_ANISOTROPIC);
}

// The presentation parameters of the player's device, on screen or off: a back buffer of the
// display's size (the desktop, or the off-screen display), one buffer, shown every retrace.
gfx::D3DPRESENT_PARAMETERS presentParametersFor(const RECT& display) {
    gfx::D3DPRESENT_PARAMETERS parameters{};
    // The desktop rectangle starts at 0, so right and bottom are its size; the back buffer has the
    // desktop's size in both modes, and ToggleDisplayMode changes only the window.
    parameters.BackBufferWidth = gfx::UINT(display.right);
    parameters.BackBufferHeight = gfx::UINT(display.bottom);
    parameters.BackBufferFormat = gfx::D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = gfx::D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = gfx::D3DSWAPEFFECT_FLIP;
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 0;
    // Present waits for a vertical retrace, which paces the render thread to the display's refresh
    // rate.
    parameters.PresentationInterval = gfx::D3DPRESENT_INTERVAL_ONE;
    return parameters;
}

} // namespace

// The window is made before the Direct3D device, which is created for it; the texture cache and
// the audio engine follow the device. Each failure shows a box and returns false.
bool DiskApp::CreateWindowAndDevice() {
    GetWindowRect(GetDesktopWindow(), &desktopRect);
    // The aspect the disk asked for, kept because fullscreen overwrites aspect with the desktop's;
    // leaving fullscreen restores it.
    windowedAspect = aspect.load(std::memory_order_relaxed);
    const int desktopWidth = desktopRect.right;
    const int desktopHeight = desktopRect.bottom;

    WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCE(kIconResource));
    windowClass.hCursor = LoadCursorW(instance, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(kWindowBackground);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);

    // The title, with the hint when the display mode can be toggled, in UTF-16.
    const char* bareTitle = title ? title.get() : "";
    const std::uint32_t titleLength = std::uint32_t(std::strlen(bareTitle));
    // With the hint, 40 bytes hold its 39 characters and the terminator, so a title "Demo" takes
    // 44 bytes.
    const std::uint32_t narrowBytes = allowModeToggle ? titleLength + 40 : titleLength + 1;
    char* narrowTitle = static_cast<char*>(platform::memAlloc(narrowBytes, 0x30));
    if (narrowTitle)
        platform::formatText(narrowTitle, narrowBytes,
                             allowModeToggle ? "%s (press alt+enter to toggle fullscreen)" : "%s", bareTitle);
    // Null when the conversion fails: the window then has no title.
    WCHAR* wideTitle = effects::wideFromAnsi(narrowTitle);

    const std::int32_t height = windowHeight.load(std::memory_order_relaxed);
    const int width = windowedClientWidth(height, windowedAspect);
    // Created with an outer size of width x height at the centre; fitClientArea below then
    // enlarges it so that the client area has that size.
    window = CreateWindowExW(WS_EX_WINDOWEDGE, kClassName, wideTitle, windowedStyle(allowModeToggle),
                             (desktopWidth - width) / 2, (desktopHeight - height) / 2, width, height, nullptr,
                             nullptr, instance, nullptr);
    platform::memFree(narrowTitle);
    platform::memFree(wideTitle);

    if (window) {
        fitClientArea(window, HWND_NOTOPMOST, width, height, desktopWidth, desktopHeight, 0);
        // WindowProc finds the app through this pointer. Messages sent before it is stored, during
        // CreateWindowExW, see null, which is why every case checks app.
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // ToggleDisplayMode flips windowed, so storing true here makes the render thread's first
    // toggle go to fullscreen.
    if (!windowed.load(std::memory_order_relaxed)) {
        // Shown framed first; the first frame covers the desktop.
        windowed.store(true, std::memory_order_relaxed);
        (void)input_.postToggle(); // the queue is empty before the render thread starts
    }

    // Without a window no Direct3D object is made, and the failure is reported as the object's.
    direct3d.reset(window ? gfx::direct3DCreate9(gfx::D3D_SDK_VERSION) : nullptr);
    if (!direct3d) {
        showFatalError(window, "Failed to create Direct3D Object");
        return false;
    }

    presentParams = presentParametersFor(desktopRect);
    const gfx::HRESULT created = direct3d->CreateDevice(
        gfx::D3DADAPTER_DEFAULT, gfx::D3DDEVTYPE_HAL, window,
        gfx::D3DCREATE_HARDWARE_VERTEXPROCESSING | gfx::D3DCREATE_MULTITHREADED, &presentParams, device.put());
    if (gfx::FAILED(created) || !device) {
        device.reset();
        showFatalError(window, "Failed to create Direct3D Device");
        return false;
    }

    applyDeviceStates(*device);
    // The texture cache is bound to this device and must be made after it.
    textureCache.reset(new effects::TextureCache(device.get()));
    (void)audioEngine.init(host::audio::kDefaultDevice, host::audio::kOutputRate, 0, window);
    return true;
}

// Sets up the device the same way but without a window, sized by display. Failures are only
// written to loadError_, and no box is shown.
bool DiskApp::CreateOffscreenDevice(const OffscreenDisplay& display) {
    windowedAspect = aspect.load(std::memory_order_relaxed);
    // desktopRect takes the off-screen display's size, so the back buffer and every reader of the
    // desktop size get it.
    desktopRect = {0, 0, LONG(display.width), LONG(display.height)};
    direct3d.reset(gfx::direct3DCreateOffscreen());
    if (!direct3d) {
        platform::formatText(loadError_, sizeof loadError_, "No off-screen Direct3D object (no off-screen OpenGL 3.3 context can be made here).");
        return false;
    }
    presentParams = presentParametersFor(desktopRect);
    if (gfx::FAILED(direct3d->CreateDevice(gfx::D3DADAPTER_DEFAULT, gfx::D3DDEVTYPE_HAL, nullptr,
                                           gfx::D3DCREATE_HARDWARE_VERTEXPROCESSING | gfx::D3DCREATE_MULTITHREADED,
                                           &presentParams, device.put())) ||
        !device) {
        device.reset();
        platform::formatText(loadError_, sizeof loadError_, "No off-screen Direct3D device of %ud x %ud pixels.",
                             display.width, display.height);
        return false;
    }
    applyDeviceStates(*device);
    textureCache.reset(new effects::TextureCache(device.get()));
    // The engine is started only when it has no output yet, so a later off-screen load keeps the
    // one already running.
    if (audioEngine.output() == host::audio::Output::None)
        (void)audioEngine.init(host::audio::kDefaultDevice, host::audio::kOutputRate, 0, nullptr);
    return true;
}

// Runs on the render thread when a toggle is pending. Going fullscreen, the window becomes a
// topmost popup over the desktop and aspect becomes the desktop's, e.g. 1920 / 1080 = 1.78; going
// back restores the disk's style, aspect and size. previousAspect_ is recorded before aspect
// changes, so that ApplyAspectChange rescales from the old aspect to the new one.
void DiskApp::ToggleDisplayMode() {
    const int desktopWidth = desktopRect.right;
    const int desktopHeight = desktopRect.bottom;
    const bool nowWindowed = !windowed.load(std::memory_order_relaxed);
    windowed.store(nowWindowed, std::memory_order_relaxed);
    if (!nowWindowed) {
        SetWindowLongPtrW(window, GWL_STYLE, LONG_PTR(WS_POPUP));
        SetWindowPos(window, HWND_TOPMOST, 0, 0, desktopWidth, desktopHeight, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        previousAspect_ = aspect.load(std::memory_order_relaxed);
        aspect.store(float(desktopWidth) / float(desktopHeight), std::memory_order_relaxed);
        ApplyAspectChange();
    } else {
        previousAspect_ = aspect.load(std::memory_order_relaxed);
        aspect.store(windowedAspect, std::memory_order_relaxed);
        SetWindowLongPtrW(window, GWL_STYLE, LONG_PTR(windowedStyle(allowModeToggle)));
        SetWindowLongPtrW(window, GWL_EXSTYLE, LONG_PTR(WS_EX_WINDOWEDGE));
        const std::int32_t height = windowHeight.load(std::memory_order_relaxed);
        const float width = float(height) * windowedAspect;
        // Example: a desktop of 1920 x 1080 with height 600 and aspect 1.6 gives width 960 at
        // (480, 240); fitClientArea then adds the frame around that client size.
        SetWindowPos(window, HWND_NOTOPMOST, int(float(desktopWidth) - width) / 2, (desktopHeight - height) / 2,
                     int(width), height, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        fitClientArea(window, HWND_TOP, int(width), height, desktopWidth, desktopHeight,
                      SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        ApplyAspectChange();
        RedrawWindow(nullptr, &desktopRect, nullptr, kRedrawDesktop);
    }
    // Cleared only after the toggle, so any number of toggle events drained before it make one
    // toggle.
    toggleRequested_ = false;
}

void DiskApp::ApplyAspectChange() {
    const float current = aspect.load(std::memory_order_relaxed);
    // Scenes are rescaled only on a real change and never from an aspect of 0; the current aspect
    // is recorded either way.
    if (previousAspect_ != 0.0f && current != previousAspect_) {
        for (std::uint32_t i = 0; i < scenes.count(); ++i)
            scenes.get<effects::Scene>(i)->Rescale(previousAspect_, current);
    }
    previousAspect_ = current;
}

// Runs on the window's thread. It reaches the player and the scenes only by posting to the input
// queue or through RequestQuit, and it reads windowed, aspect and windowHeight through the atomics
// the render thread writes.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* app = reinterpret_cast<DiskApp*>(GetWindowLongPtrW(window, GWL_USERDATA));
    switch (message) {
    case WM_DESTROY:
        if (app)
            app->RequestQuit();
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MAXSHOW) {
            if (app)
                (void)app->input().postToggle();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_ACTIVATE:
        // In fullscreen, activation makes the popup topmost again and deactivation (wParam 0)
        // drops that, so other windows can come in front.
        if (app && !app->windowed.load(std::memory_order_relaxed)) {
            SetWindowPos(window, wParam == 0 ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, app->desktopRect.right,
                         app->desktopRect.bottom, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        }
        return 0;
    case WM_PAINT:
        // The render thread draws with Present; validating here stops Windows from sending
        // WM_PAINT again and again.
        ValidateRect(window, nullptr);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!app)
            return 0;
        // Neither message goes to DefWindowProcW, so Alt+F4 closes the window only through the
        // case below; the listener keys act only while Alt is not held.
        if (wParam == VK_RETURN) {
            if (app->allowModeToggle && altHeld())
                (void)app->input().postToggle();
        } else if (wParam == VK_ESCAPE) {
            app->RequestQuit();
        } else if (wParam == VK_F4 && altHeld()) {
            app->RequestQuit();
        } else if (ListenerRequest request; !altHeld() && listenerRequestForKey(int(wParam), request)) {
            (void)app->input().postListener(request.action, request.argument);
        }
        return 0;
    case kRaiseMessage:
        // On top of the other windows (a covering window stays topmost), activated when shown.
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return 0;
    case kQuitMessage:
        if (app)
            app->RequestQuit();
        return 0;
    case WM_SYSCOMMAND:
        if (altHeld())
            return 0; // Alt alone must not open the system menu
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
        if (app) {
            // The client position is converted with the mode, aspect and sizes of the moment
            // before it is queued.
            const PointerPosition pointer = mapPointer(
                GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), app->windowed.load(std::memory_order_relaxed),
                app->aspect.load(std::memory_order_relaxed), app->windowHeight.load(std::memory_order_relaxed),
                app->desktopRect.right, app->desktopRect.bottom);
            (void)app->input().postMove(pointer.x, pointer.y);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (app)
            (void)app->input().postPress();
        return 0;
    case WM_LBUTTONUP:
        if (app)
            (void)app->input().postRelease();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace app
