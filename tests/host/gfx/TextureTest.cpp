// Textures: staged updates, automatic mip levels, lock rules and reference counts.

#include "gfxTestSupport.h"

#include "host/gfx/d3dx.h"

namespace {

using namespace gfxtest;

// With a 64-pixel square target, a texture of this size drawn over the whole frame maps exactly
// one texel to one pixel.
constexpr UINT kSize = 64;

// Each test gets a fresh 64×64 offscreen device with the application's states, texture stages set
// for sampling and a managed quad buffer; the device pointer is borrowed from `target`, so only
// the quad is released in TearDown.
class TextureDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(target.create(kSize, kSize));
        device = target.device;
        target.applyApplicationStates();
        setTextureStages(*device, true);
        ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, kTexturedFvf, D3DPOOL_MANAGED, &quad),
                  D3D_OK);
    }
    void TearDown() override {
        // The quad is null when an assertion in SetUp stopped it before the buffer was made.
        if (quad)
            quad->Release();
    }

    // Point sampling for magnification and minification; `mipFilter` decides whether the lower
    // levels are used at all, D3DTEXF_NONE sampling the top level only.
    void pointFiltering(DWORD mipFilter) const {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, mipFilter);
    }

    // Draws `texture` over the rectangle, on black, and returns the frame.
    std::vector<std::uint32_t> show(Texture* texture, float left = -1, float top = 1, float right = 1,
                                    float bottom = -1) {
        // Clearing to opaque black first leaves any pixel outside the rectangle black, so partial
        // draws show exactly what they covered.
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
        drawQuad(*device, *quad, texture, left, top, right, bottom, 0xFFFFFFFF);
        EXPECT_EQ(device->Present(), D3D_OK);
        return target.frame();
    }

    // The text effects' upload: a system-memory staging texture copied into the displayed one.
    template <typename PixelOf> void stagedUpdate(Texture* displayed, PixelOf pixelOf) {
        Texture* staging = nullptr;
        ASSERT_EQ(createTexture(device, kSize, kSize, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                &staging),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        // The lock here only checks the pitch; fillTexture does the writing through its own lock.
        ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, INT(kSize * 4)); // tightly packed, so callers may copy in one block
        ASSERT_EQ(staging->UnlockRect(0), D3D_OK);
        fillTexture(*staging, pixelOf);
        // Sizes of the two textures must match or UpdateTexture is refused, as the lock rules test
        // shows with 8×8 into 64×16.
        ASSERT_EQ(device->UpdateTexture(staging, displayed), D3D_OK);
        // Release reaching 0 shows UpdateTexture kept no reference to the staging texture, so one
        // can be made and dropped per update.
        EXPECT_EQ(staging->Release(), 0u);
    }

    OffscreenDevice target;
    Device* device = nullptr;
    VertexBuffer* quad = nullptr;
};

// Red and green grow by 4 per texel, so 63 gives 252 and still fits a byte; for (3,10) this is
// argb(255, 12, 40, 9), since 3 xor 10 is 9.
std::uint32_t pattern(int x, int y) {
    return argb(255, x * 4, y * 4, (x ^ y) & 0xFF);
}

TEST_F(TextureDraw, StagedUpdatesReachTheDisplayedTexture) {
    Texture* displayed = nullptr;
    ASSERT_EQ(createTexture(device, kSize, kSize, 1, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                            &displayed),
              D3D_OK);
    pointFiltering(D3DTEXF_NONE);
    stagedUpdate(displayed, pattern);
    auto pixels = show(displayed); // one texel per pixel
    for (int y = 0; y < int(kSize); ++y)
        for (int x = 0; x < int(kSize); ++x)
            ASSERT_EQ(target.pixel(pixels, x, y), pattern(x, y)) << x << "," << y;

    // The transposed pattern makes a stale copy visible: pixel (10,3) must now show pattern(3,10),
    // not pattern(10,3).
    stagedUpdate(displayed, [](int x, int y) { return pattern(y, x); }); // the next frame's text
    pixels = show(displayed);
    EXPECT_EQ(target.pixel(pixels, 10, 3), pattern(3, 10));
    EXPECT_EQ(target.pixel(pixels, 63, 0), pattern(0, 63));
    displayed->Release();
}

TEST_F(TextureDraw, AutomaticMipLevelsFollowEachUpdate) {
    Texture* displayed = nullptr;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    &displayed),
              D3D_OK);
    // A level count of 0 with automatic generation reports a single level; the lower levels cannot
    // be locked or updated by the caller.
    EXPECT_EQ(displayed->GetLevelCount(), 1u); // the sub-levels are the device's own
    // Black and white columns: every level below the top is grey.
    stagedUpdate(displayed, [](int x, int) { return x % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
    pointFiltering(D3DTEXF_POINT);
    // The rectangle spans 0.25 of the 2-unit clip width, 8 of 64 pixels, so each pixel covers 8
    // texels, 2 to the 3rd, and level 3, 8×8, is chosen.
    auto pixels = show(displayed, -1, 1, -0.75f, 0.75f); // 64 texels on 8 pixels: level 3
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_TRUE(colorNear(target.pixel(pixels, x, y), 0xFF808080, 1)) << x << "," << y;
    // Without a mip filter the top level is sampled: black or white.
    pointFiltering(D3DTEXF_NONE);
    pixels = show(displayed, -1, 1, -0.75f, 0.75f);
    const std::uint32_t sample = target.pixel(pixels, 3, 3);
    EXPECT_TRUE(sample == 0xFF000000u || sample == 0xFFFFFFFFu) << std::hex << sample;
    displayed->Release();
}

TEST_F(TextureDraw, ManagedTexturesShowWhatWasLastWrittenUnderALock) {
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    pointFiltering(D3DTEXF_NONE);
    fillTexture(*texture, [](int, int) { return 0xFFFF0000u; });
    // Pixel (5,5) is only a point inside the full-frame quad; a 2×2 texture filled with one colour
    // shows it everywhere.
    EXPECT_EQ(target.pixel(show(texture), 5, 5), 0xFFFF0000u);
    fillTexture(*texture, [](int, int) { return 0xFF0000FFu; });
    EXPECT_EQ(target.pixel(show(texture), 5, 5), 0xFF0000FFu);
    texture->Release();
}

TEST_F(TextureDraw, LocksFollowThePoolAndLevelRules) {
    Texture* gpuOnly = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &gpuOnly), D3D_OK);
    // Level count 0 builds the full chain, halving each side but stopping at 1: 64×16, 32×8, 16×4,
    // 8×2, 4×1, 2×1, 1×1.
    EXPECT_EQ(gpuOnly->GetLevelCount(), 7u); // 64×16 down to 1×1
    D3DSURFACE_DESC description;
    ASSERT_EQ(gpuOnly->GetLevelDesc(2, &description), D3D_OK);
    EXPECT_EQ(description.Width, 16u);
    EXPECT_EQ(description.Height, 4u);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(gpuOnly->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL); // default pool: not lockable
    // A refused lock still writes a null pBits, so a caller never holds a stale pointer.
    EXPECT_EQ(locked.pBits, nullptr);

    Texture* staging = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging),
              D3D_OK);
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* base = static_cast<std::uint8_t*>(locked.pBits);
    EXPECT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    ASSERT_EQ(staging->UnlockRect(0), D3D_OK);
    EXPECT_EQ(staging->UnlockRect(0), D3DERR_INVALIDCALL);
    const RECT part{2, 3, 6, 8};
    ASSERT_EQ(staging->LockRect(0, &locked, &part, 0), D3D_OK);
    // Rows are 8 texels of 4 bytes, 32 bytes; the part starting at left 2, top 3 begins 3×32 + 2×4
    // = 104 bytes past the level's base, which also shows the memory stayed in place between
    // locks.
    EXPECT_EQ(static_cast<std::uint8_t*>(locked.pBits), base + 3 * 32 + 2 * 4);
    staging->UnlockRect(0);
    const RECT outside{0, 0, 9, 1};
    // RECT right is exclusive, so 9 reaches one texel past the 8-texel width and the lock is
    // refused.
    EXPECT_EQ(staging->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTexture(0, staging), D3DERR_INVALIDCALL);          // system memory is not sampled
    EXPECT_EQ(device->UpdateTexture(staging, gpuOnly), D3DERR_INVALIDCALL); // sizes differ

    Texture* automatic = nullptr;
    // Automatic mip levels need a texture the device samples, so the system-memory pool refuses
    // them as invalid.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                    &automatic),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &automatic),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(automatic, nullptr);
    staging->Release();
    gpuOnly->Release();
}

TEST_F(TextureDraw, ReleasedTextureStaysUsableWhileSetAndResourcesHoldTheirDevice) {
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    // Each live resource holds one reference on its device, so creating the texture raised the
    // count by one.
    EXPECT_EQ(device->AddRef(), 4u); // the test's, the texture's, the quad buffer's and this one
    EXPECT_EQ(device->Release(), 3u);
    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);
    fillTexture(*texture, [](int, int) { return 0xFF00FF00u; });
    pointFiltering(D3DTEXF_NONE);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u); // gone for the caller, still set on the device
    EXPECT_EQ(device->AddRef(), 3u);   // and no longer holding the device
    EXPECT_EQ(device->Release(), 2u);

    // Drawing with what is set (drawQuad sets the same texture again).
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
    // The quad is filled and drawn here by hand so no call passes the released pointer to
    // SetTexture again; only the device's binding keeps the texture alive.
    void* data = nullptr;
    ASSERT_EQ(quad->Lock(0, 0, &data, 0), D3D_OK);
    // Each vertex is x, y, z, an opaque white colour and u, v, 24 bytes in all; the corners go
    // top-left, top-right, bottom-right, bottom-left, mapping the whole texture over the frame.
    const TexturedVertex vertices[4] = {
        {-1, 1, 0, ~0u, 0, 0}, {1, 1, 0, ~0u, 1, 0}, {1, -1, 0, ~0u, 1, 1}, {-1, -1, 0, ~0u, 0, 1}};
    std::memcpy(data, vertices, sizeof vertices);
    quad->Unlock();
    device->SetStreamSource(0, quad, 0, 24);
    device->SetFVF(kTexturedFvf);
    // A fan of four vertices is two triangles covering the frame.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    ASSERT_EQ(device->Present(), D3D_OK);
    EXPECT_EQ(target.pixel(target.frame(), 30, 30), 0xFF00FF00u);
    // Unbinding drops the device's last hold on the released texture.
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK); // frees it
}

// Sizes no drawing needs are refused whatever the pool, before anything is allocated: a content
// fault that slipped past the loader must not cost gigabytes. Sizes at the limits are made.
TEST_F(TextureDraw, BuffersAndTexturesOfAbsurdSizesAreRefused) {
    // The largest buffer accepted is 64 << 20 = 67108864 bytes, made at the end; one byte more is
    // refused, as are 2^31 and 2^32 − 1.
    for (const UINT length : {UINT(64 << 20) + 1, 0x80000000u, 0xFFFFFFFFu}) {
        VertexBuffer* buffer = nullptr;
        EXPECT_EQ(
            device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, kColoredFvf, D3DPOOL_MANAGED, &buffer),
            D3DERR_INVALIDCALL)
            << length << " bytes";
        EXPECT_EQ(buffer, nullptr);
    }
    const struct {
        UINT width, height;
    } refused[] = {{16385, 1}, {1, 16385}, {16384, 16384}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    // Both pools are tried, so the refusal is shown not to depend on where the texture would live.
    for (const D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
        for (const auto& size : refused) {
            Texture* texture = nullptr;
            EXPECT_EQ(device->CreateTexture(size.width, size.height, 1, 0, D3DFMT_A8R8G8B8, pool, &texture),
                      D3DERR_INVALIDCALL)
                << size.width << " x " << size.height << " in pool " << pool;
            EXPECT_EQ(texture, nullptr);
        }
    }

    VertexBuffer* largest = nullptr;
    ASSERT_EQ(
        device->CreateVertexBuffer(64 << 20, D3DUSAGE_WRITEONLY, kColoredFvf, D3DPOOL_MANAGED, &largest),
        D3D_OK);
    largest->Release();
    Texture* wide = nullptr;
    // At the widest side and 4 bytes per texel this is 16384 × 2 × 4 = 131072 bytes, small enough
    // to be made.
    ASSERT_EQ(device->CreateTexture(16384, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &wide), D3D_OK);
    wide->Release();
}

} // namespace
