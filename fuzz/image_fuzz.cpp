// Decodes arbitrary bytes as an image file the way the texture cache loads a disk's textures:
// createTextureFromFileInMemoryEx with the cache's arguments (sizes, levels and format from the
// file, the default pool, the triangle filter) on an off-screen device. Decoding may fail, but
// never crash, hang or allocate more than an image of the largest size the decoder accepts
// needs. Beyond that it checks that:
// - a texture is made exactly when the decoder reads the bytes as an image, and only then;
// - a decoded image is 1 to 16384 pixels on each side, and the texture has its size (cut to the
//   device's largest), the format its alpha asks for and a full mip chain;
// - loaded into a lockable texture (as createTextureFromFileInMemory does), level 0 holds the
//   decoded pixels (colour channels only where the format has no alpha), for images up to 2^18
//   pixels.
// Images of more than 2^22 pixels are only decoded (see kTexturedPixels).
// Nothing is written to disk.

#include "support/fuzzSupport.h"

#include "host/gfx/Device.h"
#include "host/gfx/Texture.h"
#include "host/gfx/d3dx.h"
#include "host/gfx/images.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kTarget = "image_fuzz";
constexpr int kLargestSide = 16384;              // pixels; the decoder refuses larger images
constexpr std::size_t kComparedPixels = 1 << 18; // images up to this size are compared pixel by pixel
constexpr std::size_t kTexturedPixels = 1 << 22; // images up to this size are made into textures

host::gfx::UINT fullChain(host::gfx::UINT width, host::gfx::UINT height) {
    host::gfx::UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max<host::gfx::UINT>(1, width / 2);
        height = std::max<host::gfx::UINT>(1, height / 2);
        ++levels;
    }
    return levels;
}

// Level 0 of a managed texture made from the same bytes holds the decoded pixels.
void comparePixels(host::gfx::Device* device, const std::uint8_t* data, std::size_t size,
                   const host::gfx::Image& image) {
    using namespace host::gfx;
    Texture* texture = nullptr;
    if (createTextureFromFileInMemory(device, data, UINT(size), &texture) != D3D_OK || !texture)
        fuzzsupport::fault(kTarget, "bytes that made a texture make no managed texture");
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        fuzzsupport::fault(kTarget, "level 0 of a managed texture does not lock");
    const std::uint32_t mask = image.hasAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch);
        for (int x = 0; x < image.width; ++x)
            if ((row[x] & mask) !=
                (image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] & mask))
                fuzzsupport::fault(kTarget, "level 0 does not hold the decoded pixels");
    }
    (void)texture->UnlockRect(0);
    texture->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace host::gfx;
    static Device* const device = [] {
        Device* created = fuzzsupport::createOffscreenDevice();
        if (!created)
            fuzzsupport::giveUp(kTarget, "no off-screen device");
        return created;
    }();
    static const std::uint8_t empty = 0;
    const std::uint8_t* bytes = size ? data : &empty;

    // The largest images the decoder accepts (up to 8192 x 8192 pixels from a few hundred bytes
    // of a run-length TGA) take seconds to decode twice and to make into a texture with a full mip
    // chain under the sanitizers: past kTexturedPixels only the decoder is run and its result
    // checked, so that no single input runs into the time limit. The texture code is the same
    // for every size below the device's largest.
    Image image;
    const bool decoded = decodeImage(bytes, size, image);
    if (decoded && std::size_t(image.width) * std::size_t(image.height) > kTexturedPixels) {
        if (!image.pixels || image.width > kLargestSide || image.height > kLargestSide)
            fuzzsupport::fault(kTarget, "a decoded image has no pixels or a size outside 1 to 16384");
        return 0;
    }

    Texture* texture = nullptr;
    D3DXIMAGE_INFO info;
    const HRESULT result = createTextureFromFileInMemoryEx(
        device, bytes, UINT(size), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
        D3DPOOL_DEFAULT, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, &info, nullptr, &texture);
    if ((result == D3D_OK) != (texture != nullptr) || (result == D3D_OK && !decoded) ||
        (result == D3DXERR_INVALIDDATA && decoded))
        fuzzsupport::fault(kTarget, "the result disagrees with the texture or with the decoder");
    if (!decoded) {
        if (texture)
            texture->Release();
        return 0;
    }
    if (!image.pixels || image.width < 1 || image.height < 1 || image.width > kLargestSide ||
        image.height > kLargestSide)
        fuzzsupport::fault(kTarget, "a decoded image has no pixels or a size outside 1 to 16384");
    if (!texture)
        return 0; // the device refused: out of memory
    const UINT limit = device->maxTextureSize() > 0 ? device->maxTextureSize() : UINT(kLargestSide);
    const UINT width = std::min(UINT(image.width), limit), height = std::min(UINT(image.height), limit);
    const D3DFORMAT format = image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    D3DSURFACE_DESC level{};
    if (info.Width != UINT(image.width) || info.Height != UINT(image.height) || info.Format != format ||
        texture->GetLevelDesc(0, &level) != D3D_OK || level.Width != width || level.Height != height ||
        level.Format != format || texture->GetLevelCount() != fullChain(width, height))
        fuzzsupport::fault(kTarget, "the texture's size, format or levels differ from the image's");
    texture->Release();
    if (width == UINT(image.width) && height == UINT(image.height) &&
        std::size_t(image.width) * std::size_t(image.height) <= kComparedPixels)
        comparePixels(device, bytes, size, image);
    return 0;
}
