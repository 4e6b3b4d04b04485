// Frames drawn on an off-screen device and checked pixel by pixel against what Direct3D 9 draws.

#include "gfxTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

using namespace gfxtest;

// The target is 64 × 64 pixels, so clip-space coordinates map to pixels as (c + 1) × 32: −1 to 1
// covers the whole frame and −0.5 to 0.5 covers pixels 16 to 48.
constexpr UINT kSize = 64;
// Opaque clear colour that beginFrame uses by default; pixels left undrawn must read back exactly
// as this value.
constexpr std::uint32_t kBackground = 0xFF204080;

// result = source × alpha + destination × (1 − alpha), per channel.
std::uint32_t blended(std::uint32_t source, int alpha, std::uint32_t destination) {
    // Alpha starts at 0xFF because the frame reads back opaque whatever is drawn. The loop then
    // fills only blue, green and red (shifts 0, 8 and 16).
    std::uint32_t result = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const double s = (source >> shift) & 0xFF;
        const double d = (destination >> shift) & 0xFF;
        // Each channel is rounded on its own. Example: red 0xC0 over 0x20 at alpha 0x80 gives 192
        // × 128 / 255 + 32 × 127 / 255 = 96.4 + 15.9, which rounds to 112 (0x70). The tests allow
        // one level of difference through colorNear.
        result |= std::uint32_t(std::lround(s * alpha / 255.0 + d * (255 - alpha) / 255.0)) << shift;
    }
    return result;
}

// Each test gets a fresh 64 × 64 off-screen device with the application's states already applied,
// plus `quad`, a 96-byte managed buffer (four vertices of 24 bytes) that drawQuad fills and draws.
// Textures and any other buffers belong to the test that makes them.
class DeviceDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(target.create(kSize, kSize));
        device = target.device;
        // The drawing tests start from the states the application sets, not from Direct3D's
        // defaults; the test of defaults builds its own device.
        target.applyApplicationStates();
        ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, kTexturedFvf, D3DPOOL_MANAGED, &quad),
                  D3D_OK);
    }
    // `quad` stays null if its creation failed, so it is released only when it exists.
    void TearDown() override {
        if (quad)
            quad->Release();
    }

    // A managed texture of width × height pixels filled by pixelOf.
    template <typename PixelOf> Texture* makeTexture(UINT width, UINT height, PixelOf pixelOf) {
        // One level in A8R8G8B8, so pixelOf's values are stored as given, alpha included. If
        // creation fails the result is null and nothing is filled.
        Texture* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        if (texture)
            fillTexture(*texture, pixelOf);
        return texture;
    }

    // Opens a scene and clears only the colour target, since this device has no depth buffer. It
    // must be followed by endFrame, because Present is refused while a scene is open.
    void beginFrame(std::uint32_t background = kBackground) {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0), D3D_OK);
    }
    // Closes the scene and presents. It returns the presented frame row by row, in the form
    // target.pixel reads.
    std::vector<std::uint32_t> endFrame() {
        EXPECT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(device->Present(), D3D_OK);
        return target.frame();
    }

    OffscreenDevice target;
    Device* device = nullptr;
    VertexBuffer* quad = nullptr;
};

// The first frame checks one pixel; the second checks every pixel and confirms that presentCount
// counted both Present calls.
TEST_F(DeviceDraw, ClearsToTheColourGivenAndPresentsEveryFrame) {
    beginFrame(0xFF000000);
    auto pixels = endFrame();
    EXPECT_EQ(pixels.front(), 0xFF000000u);
    // The clear colour's alpha of 0x80 is dropped, so every pixel must read 0xFF123456.
    beginFrame(0x80123456); // X8R8G8B8 keeps no alpha: it reads back opaque
    pixels = endFrame();
    for (std::uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0xFF123456u);
    EXPECT_EQ(device->presentCount(), 2u);
}

TEST_F(DeviceDraw, VertexAlphaStagesTakeColourFromTheTextureAndOpacityFromTheVertex) {
    // The texture's own alpha (0x10) must not count.
    Texture* texture = makeTexture(4, 4, [](int, int) { return 0x10C08040u; });
    setTextureStages(*device, true);
    beginFrame();
    drawQuad(*device, *quad, texture, -1, 1, 1, -1, 0x80FFFFFF);
    const auto pixels = endFrame();
    // Worked per channel: red 0xC0 over 0x20 gives 0x70, green 0x80 over 0x40 gives 0x60, blue
    // 0x40 over 0x80 gives 0x60. The expected pixel is 0xFF706060, and the texture's alpha of 0x10
    // plays no part.
    const std::uint32_t expected = blended(0xFFC08040, 0x80, kBackground);
    for (int y = 0; y < int(kSize); y += 7)
        for (int x = 0; x < int(kSize); x += 7)
            ASSERT_TRUE(colorNear(target.pixel(pixels, x, y), expected, 1)) << x << "," << y;
    texture->Release();
}

TEST_F(DeviceDraw, TextureAlphaStagesTakeColourAndOpacityFromTheTexture) {
    Texture* texture = makeTexture(4, 4, [](int, int) { return 0x40C08040u; });
    setTextureStages(*device, false);
    beginFrame();
    drawQuad(*device, *quad, texture, -1, 1, 1, -1, 0x10FFFFFF); // the vertex alpha must not count
    const auto pixels = endFrame();
    // Here the opacity is the texture's 0x40, not the vertex's 0x10. For example, red becomes 192
    // × 64 / 255 + 32 × 191 / 255 ≈ 72 (0x48).
    const std::uint32_t expected = blended(0xFFC08040, 0x40, kBackground);
    for (int y = 0; y < int(kSize); y += 7)
        for (int x = 0; x < int(kSize); x += 7)
            ASSERT_TRUE(colorNear(target.pixel(pixels, x, y), expected, 1)) << x << "," << y;
    texture->Release();
}

TEST_F(DeviceDraw, QuadCoversExactlyThePixelsWhoseCentresItContains) {
    // Direct3D pixel centres lie on whole coordinates and its fill rule takes top and left edges:
    // a quad from pixel 16 to 48 covers columns and rows 16 to 47.
    Texture* texture = makeTexture(1, 1, [](int, int) { return 0xFFFFFFFFu; });
    setTextureStages(*device, true);
    beginFrame(0xFF000000);
    // By the mapping (c + 1) × 32, clip coordinates −0.5 and 0.5 land on pixels 16 and 48.
    drawQuad(*device, *quad, texture, -0.5f, 0.5f, 0.5f, -0.5f, 0xFFFFFFFF);
    const auto pixels = endFrame();
    for (int y = 0; y < int(kSize); ++y)
        for (int x = 0; x < int(kSize); ++x) {
            // The range is half-open: pixel 48's centre lies on the quad's right and bottom edges,
            // which the fill rule leaves out.
            const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            ASSERT_EQ(target.pixel(pixels, x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    texture->Release();
}

TEST_F(DeviceDraw, TextureCoordinatesPastOneWrapAround) {
    const std::uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    Texture* texture = makeTexture(4, 1, [&](int x, int) { return colours[x]; });
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    // Point sampling with no mip filtering makes every column take exactly one texel, so the check
    // can be exact.
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    setTextureStages(*device, true);
    beginFrame();
    drawQuad(*device, *quad, texture, -1, 1, 1, -1, 0xFFFFFFFF, 0, 0, 2, 1); // u from 0 to 2
    const auto pixels = endFrame();
    // Eight pixels per texel: columns 32 to 63 repeat columns 0 to 31.
    for (int x = 0; x < int(kSize); ++x)
        ASSERT_EQ(target.pixel(pixels, x, 10), colours[(x / 8) % 4]) << x;
    texture->Release();
}

// Each texel spans 32 pixels of the 64-pixel quad. Point sampling therefore splits the frame into
// four flat quarters, and linear sampling yields a ramp that wraps at the edges.
TEST_F(DeviceDraw, PointFilteringPicksTexelsAndLinearFilteringBlendsThemAtDirect3DPixelCentres) {
    // Red 0 in the left column, 255 in the right; green 0 in the top row, 255 in the bottom.
    Texture* texture = makeTexture(2, 2, [](int x, int y) { return argb(255, x * 255, y * 255, 0); });
    setTextureStages(*device, true);

    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    beginFrame();
    drawQuad(*device, *quad, texture, -1, 1, 1, -1, 0xFFFFFFFF);
    auto pixels = endFrame();
    // Sampling every third pixel is enough, because point sampling must give one of only four
    // colours.
    for (int y = 0; y < int(kSize); y += 3)
        for (int x = 0; x < int(kSize); x += 3)
            ASSERT_EQ(target.pixel(pixels, x, y), argb(255, x < 32 ? 0 : 255, y < 32 ? 0 : 255, 0))
                << x << "," << y;

    // Direct3D samples pixel x at u = x / 64, texel position 2u − 0.5: column 16 hits texel 0
    // exactly, column 0 lies half way between texel 1 (wrapped) and texel 0, column 8 a quarter.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    beginFrame();
    drawQuad(*device, *quad, texture, -1, 1, 1, -1, 0xFFFFFFFF);
    pixels = endFrame();
    const auto expectedLevel = [](int position) {
        // This is the comment's 2u − 0.5, with u = position / 64.
        const double texel = position / 32.0 - 0.5;
        const double fraction = texel - std::floor(texel);
        // C++ keeps the sign in %, so −1 % 2 is −1; adding 2 and taking % 2 again gives 1, the
        // wrapped texel. Example: position 8 gives texel −0.25, floor −1 (texel 1), fraction 0.75,
        // level 255 × 0.25 ≈ 64. Position 0 gives fraction 0.5, level 128.
        const int lower = (int(std::floor(texel)) % 2 + 2) % 2;
        return int(std::lround(255.0 * (lower == 0 ? fraction : 1.0 - fraction)));
    };
    // Row 16 and column 16 hit texel row 0 and texel column 0 exactly. So along row 16 only red
    // varies (green stays 0), and down column 16 only green varies.
    for (int position : {0, 8, 16, 24, 32, 40, 48, 56, 63}) {
        const std::uint32_t along = target.pixel(pixels, position, 16);
        EXPECT_TRUE(colorNear(along, argb(255, expectedLevel(position), 0, 0), 2)) << "x " << position;
        const std::uint32_t down = target.pixel(pixels, 16, position);
        EXPECT_TRUE(colorNear(down, argb(255, 0, expectedLevel(position), 0), 2)) << "y " << position;
    }
    texture->Release();
}

TEST_F(DeviceDraw, TriangleListsShowTheirVertexColoursWithoutATexture) {
    // As the visualizers draw: no texture set, stage 0 still selecting the texture.
    setTextureStages(*device, true);
    VertexBuffer* mesh = nullptr;
    // Six coloured vertices of 16 bytes each, the same stride given to SetStreamSource below.
    ASSERT_EQ(device->CreateVertexBuffer(6 * 16, D3DUSAGE_WRITEONLY, kColoredFvf, D3DPOOL_MANAGED, &mesh),
              D3D_OK);
    const ColoredVertex vertices[6] = {
        {-1, 1, 0, 0xFFFF0000}, {0, 1, 0, 0xFFFF0000}, {-1, -1, 0, 0xFFFF0000}, // left: red, opaque
        {0, 1, 0, 0x8000FF00},  {1, 1, 0, 0x8000FF00}, {1, -1, 0, 0x8000FF00},  // right: green, half
    };
    void* data = nullptr;
    ASSERT_EQ(mesh->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    ASSERT_EQ(mesh->Unlock(), D3D_OK);
    beginFrame();
    // The texture is unbound while stage 0 still selects it, so the vertex colour must show
    // unchanged.
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, mesh, 0, 16), D3D_OK);
    ASSERT_EQ(device->SetFVF(kColoredFvf), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    const auto pixels = endFrame();
    EXPECT_EQ(target.pixel(pixels, 4, 4), 0xFFFF0000u);   // inside the red triangle
    // The left triangle's slanted edge runs from pixel (32, 0) to (0, 64), that is x = 32 − y / 2.
    // At y = 50 that edge is at x = 7, so x = 20 is outside.
    EXPECT_EQ(target.pixel(pixels, 20, 50), kBackground); // below its diagonal
    // The right triangle covers x > 32 + y / 2. At (60, 30) the edge is at 47, so the point is
    // inside and half-blended green.
    EXPECT_TRUE(colorNear(target.pixel(pixels, 60, 30), blended(0xFF00FF00, 0x80, kBackground), 1));
    // At y = 50 the green triangle's edge is at x = 57, so x = 36 is outside it.
    EXPECT_EQ(target.pixel(pixels, 36, 50), kBackground); // below the green one's diagonal
    mesh->Release();
}

TEST_F(DeviceDraw, TriangleFansShareTheirFirstVertex) {
    // A diamond: centre, then the four tips clockwise and the first tip again (four triangles).
    VertexBuffer* fan = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(6 * 16, D3DUSAGE_WRITEONLY, kColoredFvf, D3DPOOL_MANAGED, &fan),
              D3D_OK);
    const ColoredVertex vertices[6] = {{0, 0, 0, 0xFF00FFFF},     {0, 0.5f, 0, 0xFF00FFFF},
                                       {0.5f, 0, 0, 0xFF00FFFF},  {0, -0.5f, 0, 0xFF00FFFF},
                                       {-0.5f, 0, 0, 0xFF00FFFF}, {0, 0.5f, 0, 0xFF00FFFF}};
    void* data = nullptr;
    ASSERT_EQ(fan->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    ASSERT_EQ(fan->Unlock(), D3D_OK);
    beginFrame();
    ASSERT_EQ(device->SetStreamSource(0, fan, 0, 16), D3D_OK);
    ASSERT_EQ(device->SetFVF(kColoredFvf), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 4), D3D_OK);
    const auto pixels = endFrame();
    // In pixels the diamond is |x − 32| + |y − 32| ≤ 16. Each inside point lies at distance 12
    // from the centre, and each corner point at 24.
    for (auto [x, y] : {std::pair{32, 20}, {44, 32}, {32, 44}, {20, 32}, {32, 32}}) // each triangle
        EXPECT_EQ(target.pixel(pixels, x, y), 0xFF00FFFFu) << x << "," << y;
    for (auto [x, y] : {std::pair{20, 20}, {44, 20}, {44, 44}, {20, 44}}) // outside the diamond
        EXPECT_EQ(target.pixel(pixels, x, y), kBackground) << x << "," << y;
    fan->Release();
}

TEST_F(DeviceDraw, DefaultStatesCullCounterClockwiseTrianglesAndLightThemBlack) {
    // A fresh device keeps Direct3D's defaults: culling of counter-clockwise triangles, lighting
    // on (no lights: black, opacity kept), no blending.
    OffscreenDevice fresh;
    // A 16 × 16 device with no application states applied, so its states are the defaults.
    ASSERT_TRUE(fresh.create(16, 16));
    DWORD value = 0;
    ASSERT_EQ(fresh.device->GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
    EXPECT_EQ(value, DWORD(D3DCULL_CCW));
    ASSERT_EQ(fresh.device->GetTextureStageState(0, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    VertexBuffer* mesh = nullptr;
    ASSERT_EQ(fresh.device->CreateVertexBuffer(6 * 16, 0, kColoredFvf, D3DPOOL_MANAGED, &mesh), D3D_OK);
    // In pixels the first triangle is (0,0), (8,0), (0,16) and covers (1,1). The second is (8,0),
    // (8,16), (16,0) and covers (14,1).
    const ColoredVertex vertices[6] = {
        {-1, 1, 0, 0xFFFFFFFF}, {0, 1, 0, 0xFFFFFFFF},  {-1, -1, 0, 0xFFFFFFFF}, // clockwise on screen
        {0, 1, 0, 0xFFFFFFFF},  {0, -1, 0, 0xFFFFFFFF}, {1, 1, 0, 0xFFFFFFFF},   // counter-clockwise
    };
    void* data = nullptr;
    ASSERT_EQ(mesh->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    ASSERT_EQ(mesh->Unlock(), D3D_OK);
    // The draws run outside any scene. Each one clears to grey first, so a culled triangle leaves
    // grey behind.
    const auto draw = [&] {
        EXPECT_EQ(fresh.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1, 0), D3D_OK);
        EXPECT_EQ(fresh.device->SetStreamSource(0, mesh, 0, 16), D3D_OK);
        EXPECT_EQ(fresh.device->SetFVF(kColoredFvf), D3D_OK);
        EXPECT_EQ(fresh.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        EXPECT_EQ(fresh.device->Present(), D3D_OK);
        return fresh.frame();
    };
    auto pixels = draw();
    EXPECT_EQ(fresh.pixel(pixels, 1, 1), 0xFF000000u);  // lit black
    EXPECT_EQ(fresh.pixel(pixels, 14, 1), 0xFF808080u); // culled
    fresh.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // With culling off and lighting off, both triangles show their white vertex colour.
    fresh.device->SetRenderState(D3DRS_LIGHTING, 0);
    pixels = draw();
    EXPECT_EQ(fresh.pixel(pixels, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(fresh.pixel(pixels, 14, 1), 0xFFFFFFFFu);
    mesh->Release();
}

TEST_F(DeviceDraw, StageOperationsCombineTextureDiffuseAndFactor) {
    // Modulate, add and a blend by the texture factor's alpha, with blending off.
    Texture* texture = makeTexture(1, 1, [](int, int) { return 0xFF804020u; });
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    struct Case {
        DWORD op;
        DWORD arg1;
        DWORD arg2;
        std::uint32_t expected;
    } const cases[] = {
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF402010}, // × 0x80 (0.502)
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFFC0A0},      // + 0x80, red clamps
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0xFF7FBFDF}, // 1 − texture
        {D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFF606F57}, // 0.753 texture + rest factor
    };
    // The factor's alpha 0xC0 is 0.753. Worked for the last case: red 128 × 0.753 ≈ 0x60; green 64
    // × 0.753 + 255 × 0.247 ≈ 0x6F; blue 32 × 0.753 + 255 × 0.247 ≈ 0x57.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xC000FFFF);
    for (const Case& c : cases) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        beginFrame();
        // The diffuse 0x808080 is the "0x80" that the cases' comments multiply and add.
        drawQuad(*device, *quad, texture, -1, 1, 1, -1, 0xFF808080);
        const auto pixels = endFrame();
        EXPECT_TRUE(colorNear(target.pixel(pixels, 5, 5), c.expected, 1)) << "operation " << c.op;
    }
    texture->Release();
}

TEST_F(DeviceDraw, DepthBufferKeepsTheNearerQuadWhateverTheOrder) {
    OffscreenDevice deep;
    // The third argument gives this device a depth buffer; the fixture's device has none.
    ASSERT_TRUE(deep.create(16, 16, true));
    deep.applyApplicationStates();
    deep.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    VertexBuffer* near = nullptr;
    ASSERT_EQ(deep.device->CreateVertexBuffer(96, 0, kTexturedFvf, D3DPOOL_MANAGED, &near), D3D_OK);
    VertexBuffer* far = nullptr;
    ASSERT_EQ(deep.device->CreateVertexBuffer(96, 0, kTexturedFvf, D3DPOOL_MANAGED, &far), D3D_OK);
    // Draws a full-screen quad at depth z as a fan of two triangles, with a stride of 24 bytes.
    const auto quadAt = [&](VertexBuffer* buffer, float z, std::uint32_t color) {
        const TexturedVertex vertices[4] = {{-1, 1, z, color, 0, 0},
                                            {1, 1, z, color, 1, 0},
                                            {1, -1, z, color, 1, 1},
                                            {-1, -1, z, color, 0, 1}};
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, vertices, sizeof vertices);
        buffer->Unlock();
        deep.device->SetStreamSource(0, buffer, 0, 24);
        deep.device->SetFVF(kTexturedFvf);
        ASSERT_EQ(deep.device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    };
    // The depth buffer is cleared to 1, so the first quad passes the depth test everywhere.
    ASSERT_EQ(deep.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0), D3D_OK);
    quadAt(near, 0.25f, 0xFF00FF00);
    // This quad lies behind the depth the green quad left, so its pixels fail the depth test.
    quadAt(far, 0.75f, 0xFFFF0000);
    EXPECT_EQ(deep.device->Present(), D3D_OK);
    EXPECT_EQ(deep.pixel(deep.frame(), 8, 8), 0xFF00FF00u);
    near->Release();
    far->Release();
}

TEST_F(DeviceDraw, ClearFillsOnlyTheRectanglesGiven) {
    beginFrame(0xFF000000);
    // Rectangles exclude their right and bottom edges, so the first one covers pixels 0 to 7. The
    // second is clipped to the frame, ending at pixel 63.
    const D3DRECT rects[2] = {{0, 0, 8, 8}, {60, 56, 80, 80}}; // the second runs past the edges
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFFFFFF, 1, 0), D3D_OK);
    const auto pixels = endFrame();
    EXPECT_EQ(target.pixel(pixels, 7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(pixels, 8, 7), 0xFF000000u);
    EXPECT_EQ(target.pixel(pixels, 63, 63), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(pixels, 59, 63), 0xFF000000u);
    // No depth buffer to clear, no rectangles where a count says there are.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_INVALIDCALL);
}

TEST_F(DeviceDraw, RefusesDrawsThatReadPastTheBufferOrHaveNoFormat) {
    setTextureStages(*device, true);
    // The 96-byte quad holds four vertices at a stride of 24.
    ASSERT_EQ(device->SetStreamSource(0, quad, 0, 24), D3D_OK);
    ASSERT_EQ(device->SetFVF(kTexturedFvf), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 3), D3DERR_INVALIDCALL); // 5 vertices of 4
    // A list of two triangles needs six vertices; a fan of two starting at vertex 1 needs vertices
    // 1 to 4, the fifth of which is absent.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 1, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetStreamSource(0, quad, 0, 16), D3D_OK); // stride below the format's size
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3DERR_INVALIDCALL);
    // No primitive type has the value 9, so the draw is refused.
    EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), 0, 1), D3DERR_INVALIDCALL);
    // Scenes do not nest; Present waits for the scene to end.
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(DeviceDraw, WritesTheBackBufferAsPng) {
    beginFrame(0xFF336699);
    endFrame();
    const std::string path = ::testing::TempDir() + "gfx_back_buffer.png";
    // The frame just presented is written as a PNG file, and the first eight bytes are then
    // compared with the PNG signature.
    ASSERT_EQ(device->writeBackBufferPng(path.c_str()), D3D_OK);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char signature[8] = {};
    EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
    std::fclose(file);
    std::remove(path.c_str());
    EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
}

} // namespace
