/*
 * Encodes 0xAARRGGBB pixels as a PNG in memory with stb_image_write. Each pixel is reordered into
 * RGBA bytes, and the encoder's output is gathered into a vector through a write callback.
 */
#include "effectsTestSupport.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace effectstest {

std::vector<std::uint8_t> pngOf(int width, int height, const std::vector<std::uint32_t>& argbPixels) {
    std::vector<unsigned char> pixels;
    pixels.reserve(argbPixels.size() * 4);
    for (std::uint32_t argb : argbPixels) {
        // 0x80FF0000 becomes the bytes FF 00 00 80: red, green, blue, then alpha.
        pixels.push_back(static_cast<unsigned char>(argb >> 16));
        pixels.push_back(static_cast<unsigned char>(argb >> 8));
        pixels.push_back(static_cast<unsigned char>(argb));
        pixels.push_back(static_cast<unsigned char>(argb >> 24));
    }
    std::vector<std::uint8_t> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            // The encoder may call this more than once, and each chunk is appended in order.
            out->insert(out->end(), bytes, bytes + size);
        },
        &file, width, height, 4, pixels.data(), width * 4);
    return file;
}

} // namespace effectstest
