/*
 * Creates the Direct3D objects and their devices, checking the presentation parameters before
 * choosing a GlContext back end. direct3DCreate9 and direct3DCreateOffscreen return null when
 * their back end is unavailable, otherwise an object holding one reference. CreateDevice works on
 * a copy of the caller's parameters: it fills in defaults, rejects what is unsupported, makes a
 * window or off-screen context, then builds and initialises a Device. Only on success are the
 * adjusted parameters written back and the device handed out.
 */
#include "host/gfx/Direct3D.h"

#include "host/gfx/Device.h"
#include "host/gfx/GlContext.h"

#include <new>
#include <utility>

namespace host::gfx {

namespace {

// Turns a presentation interval into a count of retraces to wait per swap; for example
// D3DPRESENT_INTERVAL_TWO gives 2 and IMMEDIATE gives 0, meaning no wait.
int swapIntervalOf(UINT presentationInterval) {
    switch (presentationInterval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE:
        return 0;
    case D3DPRESENT_INTERVAL_TWO:
        return 2;
    case D3DPRESENT_INTERVAL_THREE:
        return 3;
    case D3DPRESENT_INTERVAL_FOUR:
        return 4;
    default:
        return 1; // default and one: every retrace
    }
}

} // namespace

Direct3D* direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || !windowContextsAvailable())
        return nullptr;
    // The nothrow allocation yields null on failure, the same result as an unavailable back end.
    return new (std::nothrow) Direct3D(false);
}

Direct3D* direct3DCreateOffscreen() {
    if (!offscreenContextsAvailable())
        return nullptr;
    return new (std::nothrow) Direct3D(true);
}

HRESULT createOffscreenDevice(Direct3D& direct3d, UINT width, UINT height, bool depthBuffer,
                              Device** device) {
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = depthBuffer;
    parameters.AutoDepthStencilFormat = depthBuffer ? D3DFMT_D24S8 : D3DFMT_UNKNOWN;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    // Going through CreateDevice means its checks apply, and the parameters it chooses are written
    // back into this local copy.
    return direct3d.CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &parameters,
                                 device);
}

ULONG Direct3D::Release() {
    // fetch_sub returns the count before the decrement, so one is subtracted; a count of 1 becomes
    // 0 and the object deletes itself.
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD /*behaviorFlags*/,
                               D3DPRESENT_PARAMETERS* parameters, Device** device) {
    // The output pointer is checked and cleared first, so every later failure leaves *device null.
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!parameters || adapter != D3DADAPTER_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // Working on a copy means *parameters changes only when a device is actually created.
    D3DPRESENT_PARAMETERS wanted = *parameters;
    if (wanted.BackBufferFormat == D3DFMT_UNKNOWN)
        wanted.BackBufferFormat = D3DFMT_X8R8G8B8;
    // Only the two 32-bit formats, no multisampling and at most three back buffers are accepted.
    if ((wanted.BackBufferFormat != D3DFMT_X8R8G8B8 && wanted.BackBufferFormat != D3DFMT_A8R8G8B8) ||
        wanted.MultiSampleType != D3DMULTISAMPLE_NONE || wanted.BackBufferCount > 3)
        return D3DERR_NOTAVAILABLE;
    if (wanted.EnableAutoDepthStencil && wanted.AutoDepthStencilFormat != D3DFMT_D24S8 &&
        wanted.AutoDepthStencilFormat != D3DFMT_D24X8 && wanted.AutoDepthStencilFormat != D3DFMT_D16)
        return D3DERR_NOTAVAILABLE;

    std::unique_ptr<GlContext> context;
    if (offScreen_) {
        if (wanted.BackBufferWidth == 0 || wanted.BackBufferHeight == 0)
            return D3DERR_INVALIDCALL; // no window to take the size from
        context = createOffscreenGlContext(int(wanted.BackBufferWidth), int(wanted.BackBufferHeight));
    } else {
        HWND window = wanted.hDeviceWindow ? wanted.hDeviceWindow : focusWindow;
        if (!window)
            return D3DERR_INVALIDCALL;
        if (!wanted.Windowed)
            return D3DERR_NOTAVAILABLE; // display modes are never changed
        context = createWindowGlContext(window, swapIntervalOf(wanted.PresentationInterval));
        // A zero dimension is taken from the drawable; for example, asking for 0×600 on a 1024×768
        // drawable gives 1024×600.
        if (context && (wanted.BackBufferWidth == 0 || wanted.BackBufferHeight == 0)) {
            int width = 0;
            int height = 0;
            context->drawableSize(width, height);
            wanted.BackBufferWidth = wanted.BackBufferWidth ? wanted.BackBufferWidth : UINT(width);
            wanted.BackBufferHeight = wanted.BackBufferHeight ? wanted.BackBufferHeight : UINT(height);
        }
    }
    if (!context)
        return D3DERR_NOTAVAILABLE;
    // A back buffer count of 0 means one back buffer.
    if (wanted.BackBufferCount == 0)
        wanted.BackBufferCount = 1;

    Device* created = new (std::nothrow) Device(*this, std::move(context), wanted);
    if (!created)
        return E_OUTOFMEMORY;
    // When initialisation fails, the device is released and *device stays null.
    if (!created->initialise()) {
        created->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *parameters = wanted; // Direct3D reports the sizes and format it chose
    *device = created;
    return D3D_OK;
}

} // namespace host::gfx
