/*
 * Declares the Direct3D 9 and D3DX names that the rest of host/gfx uses, as plain integers,
 * DWORD-backed enums and small structs with default member initializers. Values keep the Direct3D
 * numbering. Render states, stage states and samplers therefore index arrays sized by
 * kRenderStateCount, kTextureStageStateCount and kSamplerStateCount, and the flag constants
 * combine with |. Result codes are signed 32-bit values, and FAILED and SUCCEEDED test only their
 * sign.
 */
#pragma once
// host/gfx: d3dTypes
//
// PLATFORM:     stands in for the types, constants and result codes of d3d9.h, d3d9types.h and
//               d3dx9tex.h that the system uses, with their Direct3D names and numeric values, so
//               that calls read as they were designed.
// BUILT ON:     nothing but fixed-width integers.
// LIMITATIONS:  the enumerations list the values the device and D3DX understand (and the render
//               states it records without acting on them); HWND is host/window's window handle.
// LEAVES OUT:   TRUE and FALSE (macros of that name come with several C libraries): pass 1 and 0.

#include "host/os/win32Base.h"
#include "host/window/win32Types.h"

#include <cstdint>

namespace host::gfx {

using host::os::BOOL;
using host::os::DWORD;
using host::os::LONG;
using host::os::RECT;
using host::os::UINT;
using ULONG = std::uint32_t;
using INT = std::int32_t;
using HRESULT = std::int32_t;
using D3DCOLOR = DWORD; // 0xAARRGGBB

// ---------------------------------------------------------------------------------------------
// Results

inline constexpr HRESULT D3D_OK = 0;
// Each failure code is written as its unsigned bit pattern and cast; the top bit is set in every
// one, so each reads as negative.
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
inline constexpr HRESULT D3DERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);
inline constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);
inline constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
inline constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
inline constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

// Only the sign counts: D3DERR_INVALIDCALL is below zero and fails, while D3D_OK and any positive
// code succeed.
constexpr bool FAILED(HRESULT result) {
    return result < 0;
}
constexpr bool SUCCEEDED(HRESULT result) {
    return result >= 0;
}

inline constexpr UINT D3D_SDK_VERSION = 32;
inline constexpr UINT D3DADAPTER_DEFAULT = 0;

// ---------------------------------------------------------------------------------------------
// Device creation and presentation

enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3, D3DDEVTYPE_NULLREF = 4 };

// Creation flags are single bits that combine with |, as in D3DCREATE_HARDWARE_VERTEXPROCESSING |
// D3DCREATE_MULTITHREADED = 0x44.
inline constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x02;
inline constexpr DWORD D3DCREATE_MULTITHREADED = 0x04;
inline constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

// Format values are identifiers, not sizes or layouts; only these seven are declared.
enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D16 = 80,
};

enum D3DMULTISAMPLE_TYPE : DWORD { D3DMULTISAMPLE_NONE = 0 };

enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };

// The interval constants are bits, not counts: THREE is 4 and FOUR is 8, so a number of retraces
// takes a mapping, not the value itself. DEFAULT is 0 and IMMEDIATE is the top bit alone.
inline constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
inline constexpr UINT D3DPRESENT_INTERVAL_TWO = 2;
inline constexpr UINT D3DPRESENT_INTERVAL_THREE = 4;
inline constexpr UINT D3DPRESENT_INTERVAL_FOUR = 8;
inline constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// The window of a device: a window of host/window (every one of them can take a context).
using host::window::HWND;

// Every field has a default, so D3DPRESENT_PARAMETERS{} asks for a back buffer of the window's
// drawable size, no depth buffer and the default interval.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth = 0; // pixels; 0 takes the window's drawable size
    UINT BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    UINT BackBufferCount = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    DWORD MultiSampleQuality = 0;
    D3DSWAPEFFECT SwapEffect = D3DSWAPEFFECT_DISCARD;
    HWND hDeviceWindow = nullptr;
    BOOL Windowed = 0;
    BOOL EnableAutoDepthStencil = 0;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    DWORD Flags = 0;
    UINT FullScreen_RefreshRateInHz = 0;
    UINT PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

// ---------------------------------------------------------------------------------------------
// Render states

enum D3DRENDERSTATETYPE : DWORD {
    // The values are sparse and numbered as in Direct3D, so a table indexed by state needs
    // kRenderStateCount entries: 209, the highest here, plus one is 210.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_STENCILENABLE = 52,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_BLENDFACTOR = 193,
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
};
// One past the highest render state value.
inline constexpr DWORD kRenderStateCount = 210;

// Each of these enumerations starts at 1 except D3DZBUFFERTYPE, whose D3DZB_FALSE is 0.
enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// Comparisons start at 1, which leaves 0 free: StageKey's alphaFunc uses 0 for a test that is off,
// and StagePrograms turns D3DCMP_ALWAYS into a test that passes every fragment.
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

// Blend factors are choices numbered 1 to 15, not bits, so they cannot be ORed together.
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
    D3DBLEND_BLENDFACTOR = 14,
    D3DBLEND_INVBLENDFACTOR = 15,
};

enum D3DBLENDOP : DWORD {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

// One bit per channel: writing all four is 1 | 2 | 4 | 8 = 15.
inline constexpr DWORD D3DCOLORWRITEENABLE_RED = 1;
inline constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 2;
inline constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 4;
inline constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 8;

// ---------------------------------------------------------------------------------------------
// Texture stages

enum D3DTEXTURESTAGESTATETYPE : DWORD {
    // Stage states are sparse as well; D3DTSS_CONSTANT, the highest at 32, makes
    // kTextureStageStateCount 33.
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
    D3DTSS_CONSTANT = 32,
};
inline constexpr DWORD kTextureStageStateCount = 33; // one past the highest
// Eight stages are declared, though StageKey carries the states of one stage only.
inline constexpr DWORD kTextureStageCount = 8;

// StagePrograms' operation() has no case for DISABLE, PREMODULATE, BUMPENVMAP or
// BUMPENVMAPLUMINANCE (1, 17, 22, 23), so those pass the current colour through.
enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};

// Texture-stage arguments: a source in the low bits, optionally with modifiers.
inline constexpr DWORD D3DTA_SELECTMASK = 0x0F;
// Sources 0 to 6 fit inside D3DTA_SELECTMASK and the modifiers lie above it, so D3DTA_TEXTURE |
// D3DTA_COMPLEMENT = 0x12 masks back to 0x02; every combination fits StageKey's eight-bit
// arguments.
inline constexpr DWORD D3DTA_DIFFUSE = 0x00;
inline constexpr DWORD D3DTA_CURRENT = 0x01;
inline constexpr DWORD D3DTA_TEXTURE = 0x02;
inline constexpr DWORD D3DTA_TFACTOR = 0x03;
inline constexpr DWORD D3DTA_SPECULAR = 0x04;
inline constexpr DWORD D3DTA_TEMP = 0x05;
inline constexpr DWORD D3DTA_CONSTANT = 0x06;
// Both modifiers may be set at once; StagePrograms applies ALPHAREPLICATE before COMPLEMENT.
inline constexpr DWORD D3DTA_COMPLEMENT = 0x10;
inline constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

// ---------------------------------------------------------------------------------------------
// Samplers

enum D3DSAMPLERSTATETYPE : DWORD {
    // Sampler states run from 1 to 13 without gaps, so kSamplerStateCount = 14 leaves index 0
    // unused.
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_SRGBTEXTURE = 11,
    D3DSAMP_ELEMENTINDEX = 12,
    D3DSAMP_DMAPOFFSET = 13,
};
inline constexpr DWORD kSamplerStateCount = 14; // one past the highest
inline constexpr DWORD kSamplerCount = 16;

enum D3DTEXTUREFILTERTYPE : DWORD {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_PYRAMIDALQUAD = 6,
    D3DTEXF_GAUSSIANQUAD = 7,
};

enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};

// ---------------------------------------------------------------------------------------------
// Resources

enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };

// Only four resource types are declared, and their values keep Direct3D's gaps.
enum D3DRESOURCETYPE : DWORD {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VERTEXBUFFER = 6,
};

// Usage flags are bits that combine with |, as in D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY = 0x208.
inline constexpr DWORD D3DUSAGE_RENDERTARGET = 0x001;
inline constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x002;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x008;
inline constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x010;
inline constexpr DWORD D3DUSAGE_DONOTCLIP = 0x020;
inline constexpr DWORD D3DUSAGE_POINTS = 0x040;
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
inline constexpr DWORD D3DUSAGE_AUTOGENMIPMAP = 0x400;

// Of the lock flags, Texture::LockRect reads only D3DLOCK_READONLY and VertexBuffer::Lock reads
// none.
inline constexpr DWORD D3DLOCK_READONLY = 0x0010;
inline constexpr DWORD D3DLOCK_NOSYSLOCK = 0x0800;
inline constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
inline constexpr DWORD D3DLOCK_DISCARD = 0x2000;
inline constexpr DWORD D3DLOCK_DONOTWAIT = 0x4000;
inline constexpr DWORD D3DLOCK_NO_DIRTY_UPDATE = 0x8000;

// Flexible vertex format bits: elements in this order, each present when its bit is set.
inline constexpr DWORD D3DFVF_XYZ = 0x002;      // 3 floats
inline constexpr DWORD D3DFVF_XYZRHW = 0x004;   // pre-transformed: not supported
inline constexpr DWORD D3DFVF_NORMAL = 0x010;   // 3 floats, skipped (no lighting model)
inline constexpr DWORD D3DFVF_PSIZE = 0x020;    // 1 float, skipped
// A vertex of D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 takes 12 + 4 + 8 = 24 bytes, its elements
// in the order of these bits.
inline constexpr DWORD D3DFVF_DIFFUSE = 0x040;  // 0xAARRGGBB
inline constexpr DWORD D3DFVF_SPECULAR = 0x080; // 0xAARRGGBB
inline constexpr DWORD D3DFVF_TEX0 = 0x000;
// The number of coordinate sets is (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT:
// D3DFVF_TEX1 gives 1 and 0x200 gives 2.
inline constexpr DWORD D3DFVF_TEX1 = 0x100; // per set 2 floats u, v
inline constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
inline constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
// Both D3DFVF_XYZ (0x002) and D3DFVF_XYZRHW (0x004) fall inside this mask, so fvf &
// D3DFVF_POSITION_MASK isolates the position kind.
inline constexpr DWORD D3DFVF_POSITION_MASK = 0x400E;

// For textures Pitch is width * 4, so row y of a lock starts at pBits + y * Pitch.
struct D3DLOCKED_RECT {
    INT Pitch = 0; // bytes from one row to the next
    void* pBits = nullptr;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    DWORD MultiSampleQuality = 0;
    UINT Width = 0;
    UINT Height = 0;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    UINT Size = 0; // bytes
    DWORD FVF = 0;
};

struct D3DRECT {
    LONG x1 = 0;
    LONG y1 = 0;
    LONG x2 = 0;
    LONG y2 = 0;
};

// ---------------------------------------------------------------------------------------------
// Drawing

enum D3DPRIMITIVETYPE : DWORD {
    // Primitive types are values from 1 to 6, not bits.
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Clear flags are bits: target, depth and stencil together are 1 | 2 | 4 = 7.
inline constexpr DWORD D3DCLEAR_TARGET = 0x1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
inline constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// ---------------------------------------------------------------------------------------------
// D3DX

inline constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
// These three sentinels sit at the top of the UINT range, 0xFFFFFFFF down to 0xFFFFFFFD, far above
// any real size or level count, so they can share a parameter with sizes.
inline constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
inline constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;

// Filter choices are 1 to 5 and D3DX_FILTER_DITHER is a lone higher bit, so a choice and the
// dither flag combine with | without overlap: D3DX_FILTER_LINEAR | D3DX_FILTER_DITHER = 0x80003.
inline constexpr DWORD D3DX_FILTER_NONE = 1;
inline constexpr DWORD D3DX_FILTER_POINT = 2;
inline constexpr DWORD D3DX_FILTER_LINEAR = 3;
inline constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
inline constexpr DWORD D3DX_FILTER_BOX = 5;
inline constexpr DWORD D3DX_FILTER_DITHER = 0x80000;

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
    // 0x7FFF0000 lies far from the D3DX values 0 to 8, so it collides with none of them.
    D3DXIFF_GIF = 0x7FFF0000, // not a D3DX value: GIF files are read here as well
};

struct D3DXIMAGE_INFO {
    UINT Width = 0;
    UINT Height = 0;
    UINT Depth = 0;
    UINT MipLevels = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE ResourceType = D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

struct PALETTEENTRY {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};

} // namespace host::gfx
