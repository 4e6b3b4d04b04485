/*
 * Texture keeps a CPU copy of every level, packed level after level at four bytes per texel.
 * LockRect hands out pointers into that copy and tracks locked and written levels with one bit per
 * level, and the destructor passes the OpenGL name to the device.
 */
#include "host/gfx/Texture.h"

#include "host/gfx/Device.h"

namespace host::gfx {

Texture::Texture(Device& device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                 D3DPOOL pool)
    : Resource(device), width_(width), height_(height), levels_(levels), glLevels_(levels), usage_(usage),
      format_(format), pool_(pool) {}

Texture::~Texture() {
    device()->retireTexture(glName_);
}

// Sums width * height * 4 over each level below: with levels of 4x4 and 2x2, level 2 starts at 64
// + 16 = 80 bytes.
std::size_t Texture::levelOffset(UINT level) const {
    std::size_t offset = 0;
    for (UINT below = 0; below < level; ++below)
        offset += std::size_t(levelWidth(below)) * levelHeight(below) * 4;
    return offset;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked)
        return D3DERR_INVALIDCALL;
    *locked = D3DLOCKED_RECT{};
    // Default-pool textures live in OpenGL only, unless they are dynamic.
    if (level >= levels_ || !hasCpuCopy() || (lockedLevels_ & (1u << level)))
        return D3DERR_INVALIDCALL;
    const UINT width = levelWidth(level);
    const UINT height = levelHeight(level);
    std::size_t offset = levelOffset(level);
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            UINT(rect->right) > width || UINT(rect->bottom) > height)
            return D3DERR_INVALIDCALL;
        // The window's start inside the level: top 2 and left 3 on a width of 8 add (2 * 8 + 3) *
        // 4 = 76 bytes, while Pitch stays a whole level row.
        offset += (std::size_t(rect->top) * width + std::size_t(rect->left)) * 4;
    }
    lockedLevels_ |= 1u << level;
    // A read-only lock marks nothing for upload.
    if (!(flags & D3DLOCK_READONLY) && hasGlTexture())
        dirtyLevels_ |= 1u << level;
    locked->Pitch = INT(width * 4);
    locked->pBits = cpuLevels_.get() + offset;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    // Unlocking a level that is not locked fails.
    if (level >= levels_ || !(lockedLevels_ & (1u << level)))
        return D3DERR_INVALIDCALL;
    lockedLevels_ &= ~(1u << level);
    return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* description) const {
    if (level >= levels_ || !description)
        return D3DERR_INVALIDCALL;
    description->Format = format_;
    description->Type = D3DRTYPE_SURFACE;
    description->Usage = usage_;
    description->Pool = pool_;
    description->MultiSampleType = D3DMULTISAMPLE_NONE;
    description->MultiSampleQuality = 0;
    description->Width = levelWidth(level);
    description->Height = levelHeight(level);
    return D3D_OK;
}

} // namespace host::gfx
