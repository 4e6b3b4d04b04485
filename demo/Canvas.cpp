/*
 * Keeps a row-major grid of float RGBA pixels, index y * width + x, and paints it only through
 * per-pixel loops that sample at pixel centres (x + 0.5, y + 0.5). Shapes arrive as distance
 * functions: draw turns distance into a linear edge coverage and glow into an exponential falloff,
 * and both hand that coverage to blend, which composites straight-alpha colour over the pixel.
 * settleEdges and writePng work on the finished grid: the first fades the border towards a colour,
 * the second dithers, quantizes to bytes and hands them to stb_image_write.
 */
#include "demo/Canvas.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo {

// Each byte is divided by 255: 0xff7a5c gives r = 1, g = 122 / 255 ≈ 0.478, b = 92 / 255 ≈ 0.361.
Color hex(std::uint32_t rgb, float alpha) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
            alpha};
}

// t is not clamped: 0 gives `from`, 1 gives `to`, and values outside that range extrapolate past
// them.
Color mix(const Color& from, const Color& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Color scaled(const Color& color, float factor) {
    return {color.r * factor, color.g * factor, color.b * factor, color.a};
}

Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height), fill) {}

void Canvas::fill(const Paint& paint) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] =
                paint(float(x) + 0.5f, float(y) + 0.5f);
}

void Canvas::blend(int x, int y, const Color& color, float coverage) {
    Color& under = pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    // After this early return, outA below is at least a and so above zero, even over a fully
    // transparent pixel.
    const float a = std::clamp(color.a * coverage, 0.0f, 1.0f);
    if (a <= 0.0f)
        return;
    // Straight-alpha "over".
    const float outA = a + under.a * (1.0f - a);
    // Each channel is weighted by its contribution and divided by outA to stay straight: colour
    // alpha 0.5 over under.a = 0 gives outA = 0.5 and channel = top * 0.5 / 0.5 = top.
    auto channel = [&](float top, float bottom) { return (top * a + bottom * under.a * (1.0f - a)) / outA; };
    under = {channel(color.r, under.r), channel(color.g, under.g), channel(color.b, under.b), outA};
}

void Canvas::draw(const Shape& shape, const Paint& paint, float softness) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // The edge, at distance 0, gets coverage 0.5; with softness 1, distance -0.5 gives 1
            // and +0.5 gives 0, so the ramp is `softness` pixels wide.
            const float coverage = std::clamp(0.5f - shape(px, py) / softness, 0.0f, 1.0f);
            if (coverage > 0.0f)
                blend(x, y, paint(px, py), coverage);
        }
}

void Canvas::draw(const Shape& shape, const Color& color, float softness) {
    draw(
        shape, [&](float, float) { return color; }, softness);
}

void Canvas::glow(const Shape& shape, const Color& color, float radius) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const float distance = shape(float(x) + 0.5f, float(y) + 0.5f);
            // At distance = radius the coverage is e^-1 ≈ 0.37; it drops below 0.002 beyond about
            // 6.2 radii, where the pixel is left alone.
            const float coverage = distance <= 0.0f ? 1.0f : std::exp(-distance / radius);
            if (coverage > 0.002f)
                blend(x, y, color, coverage);
        }
}

void Canvas::settleEdges(const Color& color, float margin) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // The pixel's distance in pixels to the nearest border: 0 on the outermost row and
            // column.
            const float border = float(std::min(std::min(x, width_ - 1 - x), std::min(y, height_ - 1 - y)));
            const float t = std::clamp(border / margin, 0.0f, 1.0f);
            Color& pixel = pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
            // The smoothstep weight: with margin 4, border 2 gives t = 0.5 and an even mix, and
            // border 4 or more keeps the pixel unchanged.
            pixel = mix(color, pixel, t * t * (3 - 2 * t));
        }
}

bool Canvas::writePng(const std::string& path, bool opaque) const {
    const int channels = opaque ? 3 : 4;
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels_.size() * std::size_t(channels));
    // A little ordered dither keeps the long gradients free of 8-bit banding.
    static constexpr float kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color& pixel = pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
            // Maps the 4x4 matrix entries 0..15 to rounding offsets from -15/32 to +15/32; entry 0
            // gives -0.46875.
            const float offset = (kDither[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
            auto byte = [&](float value) {
                return static_cast<unsigned char>(
                    std::clamp(std::floor(value * 255.0f + 0.5f + offset), 0.0f, 255.0f));
            };
            bytes.push_back(byte(pixel.r));
            bytes.push_back(byte(pixel.g));
            bytes.push_back(byte(pixel.b));
            // Alpha is rounded without dither.
            if (!opaque)
                bytes.push_back(
                    static_cast<unsigned char>(std::lround(std::clamp(pixel.a, 0.0f, 1.0f) * 255.0f)));
        }
    // Rows are packed with no padding, so the stride is width * channels bytes.
    if (!stbi_write_png(path.c_str(), width_, height_, channels, bytes.data(), width_ * channels)) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace demo
