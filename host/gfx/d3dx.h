#pragma once
// host/gfx: d3dx
//
// PLATFORM:     stands in for the D3DX 9 texture functions the system calls: D3DXCreateTexture,
//               D3DXCreateTextureFromFileInMemory and D3DXCreateTextureFromFileInMemoryEx.
// BUILT ON:     the device's textures and the stb image codecs (images.h). Mip chains are built
//               on the CPU with a 2 × 2 box filter; default-pool textures are filled through a
//               system-memory staging texture and UpdateTexture, as D3DX does.
// LIMITATIONS:  sizes taken from the file are kept as they are (no rounding up to powers of two:
//               OpenGL samples any size, and texture coordinates 0..1 cover the image either
//               way); an explicit size or one beyond the device's limit is reached by resampling
//               whatever the filter argument says; the mip filter is always the box filter.
//               Results are A8R8G8B8 or X8R8G8B8 textures.
// LEAVES OUT:   palettes, DDS files, volume and cube textures, loading from files and resources.

#include "host/gfx/d3dTypes.h"

namespace host::gfx {

class Device;
class Texture;

// D3DXCreateTexture: sizes 0 or D3DX_DEFAULT are 256; mip levels 0 or D3DX_DEFAULT a full chain;
// D3DFMT_UNKNOWN is A8R8G8B8.
HRESULT createTexture(Device* device, UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool, Texture** texture);

// D3DXCreateTextureFromFileInMemoryEx: decodes PNG, JPEG, BMP, TGA, GIF (first frame), PNM or HDR
// from `size` bytes at `data`. Sizes 0, D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2 or D3DX_FROM_FILE take
// the image's; mip levels 0 or D3DX_DEFAULT make a full chain, D3DX_FROM_FILE one level. A
// nonzero colorKey (0xAARRGGBB, alpha significant) turns matching pixels transparent black. A
// file that does not decode gives D3DXERR_INVALIDDATA and no texture.
HRESULT createTextureFromFileInMemoryEx(Device* device, const void* data, UINT size, UINT width, UINT height,
                                        UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                        D3DXIMAGE_INFO* info, PALETTEENTRY* palette, Texture** texture);

// D3DXCreateTextureFromFileInMemory: the Ex form with the image's size, a full mip chain, the
// image's format and the managed pool.
HRESULT createTextureFromFileInMemory(Device* device, const void* data, UINT size, Texture** texture);

} // namespace host::gfx
