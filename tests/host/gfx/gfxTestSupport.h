#pragma once
// Off-screen devices and pixel checks shared by the graphics tests.

#include "host/gfx/Device.h"
#include "host/gfx/Direct3D.h"
#include "host/gfx/Texture.h"
#include "host/gfx/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gfxtest {

using namespace host::gfx;

// The two vertex formats of the system: textured quads and coloured visualizer meshes.
struct TexturedVertex {
    float x, y, z;
    std::uint32_t color;
    float u, v;
};
static_assert(sizeof(TexturedVertex) == 24);
struct ColoredVertex {
    float x, y, z;
    std::uint32_t color;
};
static_assert(sizeof(ColoredVertex) == 16);
inline constexpr DWORD kTexturedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x142
inline constexpr DWORD kColoredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;                // 0x42

// An off-screen Direct3D object and device, released at the end of the test.
class OffscreenDevice {
  public:
    OffscreenDevice() = default;
    OffscreenDevice(const OffscreenDevice&) = delete;
    OffscreenDevice& operator=(const OffscreenDevice&) = delete;
    ~OffscreenDevice() {
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
    }

    // A device with a back buffer of width × height pixels; false (with a test failure) when
    // there is none.
    [[nodiscard]] bool create(UINT width, UINT height, bool depth = false) {
        direct3d = direct3DCreateOffscreen();
        if (!direct3d) {
            ADD_FAILURE() << "no surfaceless EGL here";
            return false;
        }
        const HRESULT result = createOffscreenDevice(*direct3d, width, height, depth, &device);
        EXPECT_EQ(result, D3D_OK);
        return device != nullptr;
    }

    // The render states and sampler filters the application sets on its device.
    void applyApplicationStates() const {
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_SPECULARENABLE, 0);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_ANISOTROPIC);
    }

    // The back buffer after Present, top row first.
    [[nodiscard]] std::vector<std::uint32_t> frame() const {
        std::vector<std::uint32_t> pixels(std::size_t(device->backBufferWidth()) *
                                          device->backBufferHeight());
        EXPECT_EQ(device->readBackBuffer(pixels.data(), pixels.size()), D3D_OK);
        return pixels;
    }
    [[nodiscard]] std::uint32_t pixel(const std::vector<std::uint32_t>& pixels, int x, int y) const {
        return pixels[std::size_t(y) * device->backBufferWidth() + std::size_t(x)];
    }

    Direct3D* direct3d = nullptr;
    Device* device = nullptr;
};

// Texture-stage set-ups of the effects: colour from the texture, opacity from the vertex colour
// (vertexAlpha) or from the texture.
inline void setTextureStages(Device& device, bool vertexAlpha) {
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG1, vertexAlpha ? D3DTA_DIFFUSE : D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG2, vertexAlpha ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
}

// Fills level 0 of a lockable texture with pixel(x, y) (0xAARRGGBB).
template <typename PixelOf> void fillTexture(Texture& texture, PixelOf pixelOf) {
    D3DSURFACE_DESC description;
    ASSERT_EQ(texture.GetLevelDesc(0, &description), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture.LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < description.Height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < description.Width; ++x)
            row[x] = pixelOf(int(x), int(y));
    }
    ASSERT_EQ(texture.UnlockRect(0), D3D_OK);
}

// A quad as the effects draw it: a fan from the top-left corner, clockwise, in its own buffer.
inline void drawQuad(Device& device, VertexBuffer& buffer, Texture* texture, float left, float top,
                     float right, float bottom, std::uint32_t color, float u0 = 0, float v0 = 0, float u1 = 1,
                     float v1 = 1) {
    void* data = nullptr;
    ASSERT_EQ(buffer.Lock(0, 96, &data, 0), D3D_OK);
    const TexturedVertex vertices[4] = {{left, top, 0, color, u0, v0},
                                        {right, top, 0, color, u1, v0},
                                        {right, bottom, 0, color, u1, v1},
                                        {left, bottom, 0, color, u0, v1}};
    std::memcpy(data, vertices, sizeof vertices);
    ASSERT_EQ(buffer.Unlock(), D3D_OK);
    ASSERT_EQ(device.SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device.SetStreamSource(0, &buffer, 0, sizeof(TexturedVertex)), D3D_OK);
    ASSERT_EQ(device.SetFVF(kTexturedFvf), D3D_OK);
    ASSERT_EQ(device.DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
}

// Each channel of `actual` within `tolerance` levels of `expected`.
inline ::testing::AssertionResult colorNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF);
        const int e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within "
                                                 << std::dec << tolerance << " of 0x" << std::hex << expected;
    }
    return ::testing::AssertionSuccess();
}

inline std::uint32_t argb(int a, int r, int g, int b) {
    return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

} // namespace gfxtest
