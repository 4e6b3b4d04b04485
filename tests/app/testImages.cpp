/*
 * Builds the solid-colour PNGs the tests put on disks: a packed RGB buffer of width × height
 * pixels, encoded in memory by stb_image_write, whose callback appends each chunk it emits to the
 * returned vector.
 */
#include "appTestSupport.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace apptest {

std::vector<std::uint8_t> solidPng(int width, int height, std::uint32_t rgb) {
    std::vector<unsigned char> pixels;
    pixels.reserve(std::size_t(width) * std::size_t(height) * 3);
    for (int i = 0; i < width * height; ++i) {
        // Red is the top byte of 0xRRGGBB and each cast keeps the low eight bits, so 0x123456
        // gives the bytes 0x12, 0x34, 0x56.
        pixels.push_back(static_cast<unsigned char>(rgb >> 16));
        pixels.push_back(static_cast<unsigned char>(rgb >> 8));
        pixels.push_back(static_cast<unsigned char>(rgb));
    }
    std::vector<std::uint8_t> file;
    // The row stride is width * 3 because the buffer is packed with no padding between rows.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &file, width, height, 3, pixels.data(), width * 3);
    return file;
}

} // namespace apptest
