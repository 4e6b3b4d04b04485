#pragma once
// host/gfx: images
//
// PLATFORM:     stands in for the image file codecs behind D3DX's texture-from-file functions,
//               and for the screenshot path of the tool's rendering.
// BUILT ON:     stb_image (PNG, JPEG, BMP, TGA, GIF, PNM, HDR), stb_image_resize, stb_image_write
//               (PNG), all from Debian's libstb-dev.
// LIMITATIONS:  a GIF gives its first frame; HDR images are tone-mapped to 8 bits by stb; images
//               wider or taller than 16384 pixels, or of more than kMaxImagePixels, are refused
//               before they are decoded.
// LEAVES OUT:   DDS, DIB without a file header, PFM, palettes.

#include "host/gfx/d3dTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace host::gfx {

// Pixels 0xAARRGGBB (A8R8G8B8 in memory), top row first.
struct Image {
    std::unique_ptr<std::uint32_t[]> pixels;
    int width = 0;
    int height = 0;
    bool hasAlpha = false; // the file has an alpha channel (its pixels are opaque otherwise)
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
};

// The most pixels an image may have: 8192 × 8192, whose texture (level 0) is the largest a device
// makes. A few bytes of a file can claim far more (a GIF's screen size), and decoding costs up to
// 13 bytes a pixel, so a larger image is refused before anything is decoded.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t(8192) * 8192;

// Decodes an image file held in memory; false when it is not one of the formats read or is damaged.
[[nodiscard]] bool decodeImage(const void* data, std::size_t size, Image& image);
// Scales `source` to width × height pixels (a filtered resample).
[[nodiscard]] bool resizeImage(const Image& source, int width, int height, Image& resized);
// The next level of a mip chain: each pixel the mean of a 2 × 2 block of `source` (edges
// repeated for odd sizes); `destination` holds max(1, width / 2) × max(1, height / 2) pixels.
void halveImage(const std::uint32_t* source, int width, int height, std::uint32_t* destination);
// What a PNG file keeps of the pixels' alpha: all of it (RGBA), or none (an opaque RGB file).
enum class PngAlpha { Keep, Drop };
// Writes pixels (0xAARRGGBB, top row first) as a PNG file; false when the file cannot be written
// or there are no pixels.
[[nodiscard]] bool writePng(const char* path, const std::uint32_t* pixels, int width, int height,
                            PngAlpha alpha = PngAlpha::Keep);

} // namespace host::gfx
