// Frames of 1000 textured quads on an off-screen device with a desktop-sized back buffer, drawn as
// the effects draw them: per quad the stage states, a lock of the quad's own vertex buffer, four
// vertices written, unlock, texture, stream, format and a two-triangle fan. "CPU" is the time the
// submitting thread spends per frame; "Time" is wall time, in which the rasteriser's own threads
// (Mesa's llvmpipe where there is no GPU) catch up.

#include "offscreenDevice.h"

#include "host/gfx/Device.h"
#include "host/gfx/Direct3D.h"
#include "host/gfx/Texture.h"
#include "host/gfx/VertexBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace host::gfx;

constexpr int kQuads = 1000;
constexpr int kTextures = 8;
constexpr UINT kWidth = 1920;
constexpr UINT kHeight = 1080;

struct Vertex {
    float x, y, z;
    std::uint32_t color;
    float u, v;
};

class Scene {
  public:
    bool create() {
        if (!benchsupport::createOffscreenDevice(kWidth, kHeight, direct3d_, device_))
            return false;
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_ANISOTROPIC);
        for (int i = 0; i < kTextures; ++i) {
            Texture* texture = nullptr;
            if (device_->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture) != D3D_OK)
                return false;
            D3DLOCKED_RECT locked;
            texture->LockRect(0, &locked, nullptr, 0);
            for (int p = 0; p < 64 * 64; ++p)
                static_cast<std::uint32_t*>(locked.pBits)[p] =
                    0x80000000u | std::uint32_t(p * 2654435761u >> 8);
            texture->UnlockRect(0);
            textures_.push_back(texture);
        }
        for (int i = 0; i < kQuads; ++i) {
            VertexBuffer* buffer = nullptr;
            if (device_->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &buffer) !=
                D3D_OK)
                return false;
            buffers_.push_back(buffer);
        }
        return true;
    }

    ~Scene() {
        for (VertexBuffer* buffer : buffers_)
            buffer->Release();
        for (Texture* texture : textures_)
            texture->Release();
        if (device_)
            device_->Release();
        if (direct3d_)
            direct3d_->Release();
    }

    // One frame; quads of 32 × 32 pixels on a grid, fading with the frame number.
    void frame(int number) {
        device_->BeginScene();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        const float width = 64.0f / kWidth;
        const float height = 64.0f / kHeight;
        for (int i = 0; i < kQuads; ++i) {
            const bool vertexAlpha = i % 2 == 0;
            device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, vertexAlpha ? D3DTA_DIFFUSE : D3DTA_TEXTURE);
            device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, vertexAlpha ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
            const float left = -1.0f + float(i % 50) * width * 0.6f;
            const float top = 1.0f - float(i / 50) * height * 0.8f;
            const std::uint32_t color = std::uint32_t((number + i) & 0xFF) << 24 | 0xFFFFFF;
            void* data = nullptr;
            buffers_[i]->Lock(0, 96, &data, 0);
            const Vertex vertices[4] = {{left, top, 0, color, 0, 0},
                                        {left + width, top, 0, color, 1, 0},
                                        {left + width, top - height, 0, color, 1, 1},
                                        {left, top - height, 0, color, 0, 1}};
            std::memcpy(data, vertices, sizeof vertices);
            buffers_[i]->Unlock();
            device_->SetTexture(0, textures_[i % kTextures]);
            device_->SetStreamSource(0, buffers_[i], 0, sizeof(Vertex));
            device_->SetFVF(0x142);
            device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
        }
        device_->EndScene();
        device_->Present();
    }

    // Waits until every frame so far has been rasterised (reads the back buffer back).
    void finish() {
        std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
        device_->readBackBuffer(pixels.data(), pixels.size());
    }

  private:
    Direct3D* direct3d_ = nullptr;
    Device* device_ = nullptr;
    std::vector<Texture*> textures_;
    std::vector<VertexBuffer*> buffers_;
};

void thousandTexturedQuads(benchmark::State& state) {
    Scene scene;
    if (!scene.create()) {
        state.SkipWithError("no off-screen device");
        return;
    }
    int number = 0;
    for (int warm = 0; warm < 5; ++warm) // shaders compiled, buffers allocated
        scene.frame(number++);
    scene.finish();
    for (auto _ : state)
        scene.frame(number++);
    scene.finish();
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["quads"] = kQuads;
}
BENCHMARK(thousandTexturedQuads)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
