/*
 * Creates device textures for the D3DX-style calls, either an empty texture sized and formatted to
 * what the device takes or one built from an image file held in memory. The file path decodes the
 * image, applies the color key, resamples it to the requested or device-limited size, picks a
 * level count and creates the texture. fillLevels then writes each mip level, halving the image on
 * the CPU between levels. A default-pool texture that is not dynamic is filled through a
 * system-memory staging texture copied over with UpdateTexture, and any failure releases the
 * texture so the caller gets null.
 */
#include "host/gfx/d3dx.h"

#include "host/gfx/Device.h"
#include "host/gfx/Texture.h"
#include "host/gfx/images.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace host::gfx {

namespace {

constexpr UINT kDefaultSize = 256;

bool sizeFromFile(UINT size) {
    // Zero and every value from D3DX_FROM_FILE upward mean "take the image's size".
    return size == 0 || size >= D3DX_FROM_FILE;
}

// One level per halving of the larger side until it reaches 1, plus the top level: 300 × 5 halves
// through 150, 75, 37, 18, 9, 4, 2 and 1, giving 9 levels.
UINT fullChainLevels(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

// Writes `image` into every level the texture shows, each level the box-filtered half of the
// one above.
HRESULT fillLevels(Texture& texture, Image& image) {
    // Takes the pixels out of `image`, so a caller must not read them afterwards.
    std::unique_ptr<std::uint32_t[]> level = std::move(image.pixels);
    int width = image.width;
    int height = image.height;
    // The texture's own count is used, which can be less than the full chain (1 when the device
    // builds sub-levels).
    const UINT levels = texture.GetLevelCount();
    for (UINT index = 0; index < levels; ++index) {
        D3DLOCKED_RECT locked;
        const HRESULT result = texture.LockRect(index, &locked, nullptr, 0);
        if (FAILED(result))
            return result;
        // Rows are copied one at a time because the locked pitch can be wider than width × 4
        // bytes.
        for (int row = 0; row < height; ++row)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) +
                            std::size_t(row) * std::size_t(locked.Pitch),
                        level.get() + std::size_t(row) * std::size_t(width), std::size_t(width) * 4);
        texture.UnlockRect(index);
        // Stops before halving again, so no unused level is allocated.
        if (index + 1 == levels)
            break;
        // A side already at 1 stays 1 while the other keeps halving: 8 × 1 becomes 4 × 1.
        const int halfWidth = width > 1 ? width / 2 : 1;
        const int halfHeight = height > 1 ? height / 2 : 1;
        std::unique_ptr<std::uint32_t[]> next(
            new (std::nothrow) std::uint32_t[std::size_t(halfWidth) * std::size_t(halfHeight)]);
        if (!next)
            return E_OUTOFMEMORY;
        halveImage(level.get(), width, height, next.get());
        level = std::move(next);
        width = halfWidth;
        height = halfHeight;
    }
    return D3D_OK;
}

} // namespace

HRESULT createTexture(Device* device, UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool, Texture** texture) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device)
        return D3DERR_INVALIDCALL;
    width = width == 0 || width == D3DX_DEFAULT ? kDefaultSize : width;
    height = height == 0 || height == D3DX_DEFAULT ? kDefaultSize : height;
    // A limit of 0 means the device sets no cap.
    if (device->maxTextureSize() > 0) {
        width = std::min(width, device->maxTextureSize());
        height = std::min(height, device->maxTextureSize());
    }
    if (mipLevels == D3DX_DEFAULT)
        mipLevels = 0;
    // D3DX_DEFAULT becomes 0 and passes through min unchanged; a count above the chain is cut, so
    // 10 for 256 × 256 gives 9.
    mipLevels = std::min(mipLevels, fullChainLevels(width, height));
    if (format != D3DFMT_X8R8G8B8)
        format = D3DFMT_A8R8G8B8; // the closest format the device has
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture);
}

HRESULT createTextureFromFileInMemoryEx(Device* device, const void* data, UINT size, UINT width, UINT height,
                                        UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        DWORD /*filter*/, DWORD /*mipFilter*/, D3DCOLOR colorKey,
                                        D3DXIMAGE_INFO* info, PALETTEENTRY* /*palette*/, Texture** texture) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !data || size == 0)
        return D3DERR_INVALIDCALL;
    Image image;
    if (!decodeImage(data, size, image))
        return D3DXERR_INVALIDDATA;
    // Describes the file as decoded, before the color key and resampling change it.
    if (info) {
        info->Width = UINT(image.width);
        info->Height = UINT(image.height);
        info->Depth = 1;
        info->MipLevels = 1;
        info->Format = image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        info->ResourceType = D3DRTYPE_TEXTURE;
        info->ImageFileFormat = image.fileFormat;
    }
    // The whole word is compared, alpha included: 0xFFFF00FF matches only opaque magenta pixels.
    if (colorKey != 0) {
        const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
        for (std::size_t i = 0; i < count; ++i)
            if (image.pixels[i] == colorKey)
                image.pixels[i] = 0;
        // Forces an alpha format below, so the keyed pixels keep their transparency.
        image.hasAlpha = true;
    }

    UINT targetWidth = sizeFromFile(width) ? UINT(image.width) : width;
    UINT targetHeight = sizeFromFile(height) ? UINT(image.height) : height;
    if (device->maxTextureSize() > 0) {
        targetWidth = std::min(targetWidth, device->maxTextureSize());
        targetHeight = std::min(targetHeight, device->maxTextureSize());
    }
    if (targetWidth != UINT(image.width) || targetHeight != UINT(image.height)) {
        Image resized;
        if (!resizeImage(image, int(targetWidth), int(targetHeight), resized))
            return E_OUTOFMEMORY;
        image = std::move(resized);
    }
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)
        format = image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    const UINT fullChain = fullChainLevels(targetWidth, targetHeight);
    // For a 100 × 50 target, 0 or D3DX_DEFAULT gives 7 levels and D3DX_FROM_FILE gives 1.
    UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? fullChain
                  : mipLevels == D3DX_FROM_FILE               ? 1
                                                              : std::min(mipLevels, fullChain);
    if (usage & D3DUSAGE_AUTOGENMIPMAP)
        levels = 1; // the device makes the sub-levels itself

    Texture* created = nullptr;
    HRESULT result = device->CreateTexture(targetWidth, targetHeight, levels, usage, format, pool, &created);
    if (FAILED(result))
        return result;
    if (pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC)) {
        // Not lockable: fill a staging texture and copy it over.
        Texture* staging = nullptr;
        result =
            device->CreateTexture(targetWidth, targetHeight, levels, 0, format, D3DPOOL_SYSTEMMEM, &staging);
        if (SUCCEEDED(result))
            result = fillLevels(*staging, image);
        if (SUCCEEDED(result))
            result = device->UpdateTexture(staging, created);
        // Released on every path; only the created texture remains to release on failure.
        if (staging)
            staging->Release();
    } else {
        result = fillLevels(*created, image);
    }
    if (FAILED(result)) {
        created->Release();
        return result;
    }
    *texture = created;
    return D3D_OK;
}

HRESULT createTextureFromFileInMemory(Device* device, const void* data, UINT size, Texture** texture) {
    // The filter arguments are ignored by the Ex form, so D3DX_DEFAULT there has no effect.
    return createTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                           nullptr, nullptr, texture);
}

} // namespace host::gfx
