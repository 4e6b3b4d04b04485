#include "host/gfx/images.h"

#include "host/gfx/jpegTables.h"

#include <cstring> // before the decoder: its copies are redirected below

// The decoders this system has no use for stay out (less code reading untrusted bytes).
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_MAX_DIMENSIONS 16384
// The decoder reads back parts of its memory that a damaged file never has it write (a JPEG's
// tables that no segment defines, the planes of components no scan covers); zeroed memory makes
// such a file decode the same every time instead of showing what that memory held before.
#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC(pointer, size) realloc(pointer, size)
#define STBI_FREE(pointer) free(pointer)
#define STB_IMAGE_IMPLEMENTATION
// The decoder copies a PNG file's first image data chunk into a buffer it has not allocated yet
// when that chunk is empty (which the format allows): memcpy of no bytes to a null pointer, which
// C leaves undefined. Its copies go through a function that does nothing for no bytes.
namespace {
void* copyBytes(void* destination, const void* source, std::size_t size) {
    return size == 0 ? destination : std::memcpy(destination, source, size);
}
} // namespace
#define memcpy(destination, source, size) copyBytes(destination, source, size)
#include <stb_image.h>
#undef memcpy
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8 // file names are UTF-8 on Windows too (elsewhere they are bytes already)
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <new>

namespace host::gfx {

namespace {

bool startsWith(const unsigned char* data, std::size_t size, const char* magic) {
    const std::size_t length = std::strlen(magic);
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// The file format by its signature; TGA files have none, so that is what is left.
D3DXIMAGE_FILEFORMAT fileFormatOf(const unsigned char* data, std::size_t size) {
    if (startsWith(data, size, "\x89PNG"))
        return D3DXIFF_PNG;
    if (startsWith(data, size, "\xFF\xD8\xFF"))
        return D3DXIFF_JPG;
    if (startsWith(data, size, "BM"))
        return D3DXIFF_BMP;
    if (startsWith(data, size, "GIF8"))
        return D3DXIFF_GIF;
    if (startsWith(data, size, "#?RADIANCE") || startsWith(data, size, "#?RGBE"))
        return D3DXIFF_HDR;
    if (startsWith(data, size, "P5") || startsWith(data, size, "P6"))
        return D3DXIFF_PPM;
    return D3DXIFF_TGA;
}

// Bytes R, G, B, A (stb's order) to 0xAARRGGBB words.
void toArgb(const unsigned char* rgba, std::size_t count, std::uint32_t* argb) {
    for (std::size_t i = 0; i < count; ++i, rgba += 4)
        argb[i] = std::uint32_t(rgba[3]) << 24 | std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 |
                  rgba[2];
}

} // namespace

bool decodeImage(const void* data, std::size_t size, Image& image) {
    image = Image{};
    if (!data || size == 0 || size > std::size_t(INT_MAX))
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!jpegHuffmanTablesFit(bytes, size))
        return false; // the decoder would write past its tables
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes, int(size), &width, &height, &channels) &&
        std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) > kMaxImagePixels)
        return false;
    stbi_uc* rgba = stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4);
    if (!rgba)
        return false;
    if (width < 1 || height < 1) { // a PNM header may name no size at all: no pixels, no image
        stbi_image_free(rgba);
        return false;
    }
    const std::size_t count = std::size_t(width) * std::size_t(height);
    image.pixels.reset(new (std::nothrow) std::uint32_t[count]);
    if (!image.pixels) {
        stbi_image_free(rgba);
        return false;
    }
    toArgb(rgba, count, image.pixels.get());
    stbi_image_free(rgba);
    image.width = width;
    image.height = height;
    image.hasAlpha = channels == 2 || channels == 4;
    image.fileFormat = fileFormatOf(bytes, size);
    return true;
}

bool resizeImage(const Image& source, int width, int height, Image& resized) {
    resized = Image{};
    if (!source.pixels || width <= 0 || height <= 0)
        return false;
    resized.pixels.reset(new (std::nothrow) std::uint32_t[std::size_t(width) * std::size_t(height)]);
    if (!resized.pixels)
        return false;
    // The four bytes of a pixel are filtered alike, so their order does not matter here.
    if (!stbir_resize_uint8(reinterpret_cast<const unsigned char*>(source.pixels.get()), source.width,
                            source.height, 0, reinterpret_cast<unsigned char*>(resized.pixels.get()), width,
                            height, 0, 4)) {
        resized = Image{};
        return false;
    }
    resized.width = width;
    resized.height = height;
    resized.hasAlpha = source.hasAlpha;
    resized.fileFormat = source.fileFormat;
    return true;
}

void halveImage(const std::uint32_t* source, int width, int height, std::uint32_t* destination) {
    const int halfWidth = width > 1 ? width / 2 : 1;
    const int halfHeight = height > 1 ? height / 2 : 1;
    for (int y = 0; y < halfHeight; ++y) {
        const int y0 = std::min(2 * y, height - 1);
        const int y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < halfWidth; ++x) {
            const int x0 = std::min(2 * x, width - 1);
            const int x1 = std::min(2 * x + 1, width - 1);
            const std::uint32_t block[4] = {source[y0 * width + x0], source[y0 * width + x1],
                                            source[y1 * width + x0], source[y1 * width + x1]};
            std::uint32_t mean = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                std::uint32_t sum = 2; // rounds to nearest
                for (std::uint32_t pixel : block)
                    sum += (pixel >> shift) & 0xFF;
                mean |= (sum / 4) << shift;
            }
            destination[y * halfWidth + x] = mean;
        }
    }
}

bool writePng(const char* path, const std::uint32_t* pixels, int width, int height, PngAlpha alpha) {
    if (!path || !pixels || width <= 0 || height <= 0)
        return false;
    const int channels = alpha == PngAlpha::Keep ? 4 : 3;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (std::size_t(width) > std::size_t(INT_MAX) / std::size_t(channels))
        return false; // the row stride is an int
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[count * std::size_t(channels)]);
    if (!bytes)
        return false;
    unsigned char* out = bytes.get();
    for (std::size_t i = 0; i < count; ++i) {
        *out++ = static_cast<unsigned char>(pixels[i] >> 16);
        *out++ = static_cast<unsigned char>(pixels[i] >> 8);
        *out++ = static_cast<unsigned char>(pixels[i]);
        if (channels == 4)
            *out++ = static_cast<unsigned char>(pixels[i] >> 24);
    }
    return stbi_write_png(path, width, height, channels, bytes.get(), width * channels) != 0;
}

} // namespace host::gfx
