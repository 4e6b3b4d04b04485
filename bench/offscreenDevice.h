#pragma once
// The off-screen device the drawing benchmarks share: a back buffer of the given size with the
// player's blending states (no culling, no lighting, alpha blending by source alpha).

#include "host/gfx/Device.h"
#include "host/gfx/Direct3D.h"

namespace benchsupport {

// False, with nothing to release, when no off-screen device can be had.
inline bool createOffscreenDevice(host::gfx::UINT width, host::gfx::UINT height, host::gfx::Direct3D*& direct3d,
                                  host::gfx::Device*& device) {
    namespace gfx = host::gfx;
    direct3d = gfx::direct3DCreateOffscreen();
    if (!direct3d)
        return false;
    if (gfx::createOffscreenDevice(*direct3d, width, height, false, &device) != gfx::D3D_OK) {
        direct3d->Release();
        direct3d = nullptr;
        device = nullptr;
        return false;
    }
    device->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
    device->SetRenderState(gfx::D3DRS_LIGHTING, 0);
    device->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
    device->SetRenderState(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA);
    return true;
}

} // namespace benchsupport
