#pragma once
// host/gfx: Direct3D
//
// PLATFORM:     stands in for Direct3DCreate9 and the Direct3D object (IDirect3D9) with its
//               CreateDevice: the one adapter, hardware device type.
// BUILT ON:     two targets, each a GlContext back end. direct3DCreate9 gives the on-screen
//               object: its devices draw into a window of host/window (whose video must be
//               running). direct3DCreateOffscreen gives the off-screen object: its devices need
//               no display.
// LIMITATIONS:  windowed devices only (full screen is a borderless window covering the desktop,
//               which the window module makes); no multisampling.
// LEAVES OUT:   adapter enumeration, display modes, capabilities queries.

#include "host/gfx/d3dTypes.h"

#include <atomic>

namespace host::gfx {

class Device;

class Direct3D {
  public:
    Direct3D(const Direct3D&) = delete;
    Direct3D& operator=(const Direct3D&) = delete;

    ULONG AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release();

    // Creates a device whose context is current on the calling thread. The presentation
    // parameters give the back buffer's size (0: the window's drawable size, written back), its
    // format (X8R8G8B8; A8R8G8B8 keeps alpha), the presentation interval and an optional
    // automatic depth(-stencil) buffer. The window is hDeviceWindow, else focusWindow; the
    // off-screen object needs none. A negative result and no device on failure.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, Device** device);
    [[nodiscard]] bool offScreen() const { return offScreen_; }

  private:
    friend Direct3D* direct3DCreate9(UINT sdkVersion);
    friend Direct3D* direct3DCreateOffscreen();

    explicit Direct3D(bool offScreen) : offScreen_(offScreen) {}
    ~Direct3D() = default;

    std::atomic<ULONG> refs_{1};
    bool offScreen_;
};

// The on-screen Direct3D object; null when the SDK version is not D3D_SDK_VERSION or the window
// system's video is not running.
[[nodiscard]] Direct3D* direct3DCreate9(UINT sdkVersion);
// The off-screen Direct3D object; null when this machine offers no off-screen contexts.
[[nodiscard]] Direct3D* direct3DCreateOffscreen();

// A device of the off-screen object `direct3d`, as tests, benchmarks and fuzz targets draw with:
// a back buffer of width × height pixels (X8R8G8B8, one buffer), an automatic D24S8
// depth-stencil buffer when `depthBuffer`, current on the calling thread. CreateDevice's result;
// no device on failure.
[[nodiscard]] HRESULT createOffscreenDevice(Direct3D& direct3d, UINT width, UINT height, bool depthBuffer,
                                            Device** device);

} // namespace host::gfx
