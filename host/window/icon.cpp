// The program's icon: a dark disk with grooves, an orange label and a hole, on a transparent
// background. Drawn by code, so no file is read; the window's 32 x 32 copy is drawn once, and the
// desktop entry's larger pictures come from the same drawing.

#include "host/window/Window.h"

#include <array>
#include <cmath>

namespace host::window::detail {

namespace {

// The icon's colour (red, green, blue, alpha) at (x, y) in units of the 32-pixel design.
std::array<unsigned, 4> iconColourAt(double x, double y) {
    const double centre = (kIconSize - 1) / 2.0;
    const double radius = std::hypot(x - centre, y - centre);
    if (radius > 15.5 || radius < 1.5)
        return {0, 0, 0, 0}; // outside the disk, or the hole
    if (radius < 6.0)
        return {240, 140, 30, 255}; // label
    // Grooves: alternate rings, with a sheen towards the upper left.
    const unsigned base = (int(radius) % 2 == 0) ? 40 : 24;
    const unsigned sheen = (x + y < kIconSize - 6 && x + y > kIconSize - 16) ? 50 : 0;
    return {base + sheen, base + sheen, base + sheen, 255};
}

} // namespace

void drawIcon(int size, unsigned char* rgba) {
    // One sample per pixel at the design size; larger pictures average 4 x 4 samples per pixel
    // so that their edges are smooth.
    const int samples = size > kIconSize ? 4 : 1;
    const double unitsPerPixel = double(kIconSize) / double(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double offset = samples == 1 ? 0.0 : -0.5 + (0.5 + sx) / samples;
                    const double offsetY = samples == 1 ? 0.0 : -0.5 + (0.5 + sy) / samples;
                    const auto colour = iconColourAt((x + 0.5 + offset) * unitsPerPixel - 0.5,
                                                     (y + 0.5 + offsetY) * unitsPerPixel - 0.5);
                    // Colours weighted by their coverage, so transparent samples do not darken edges.
                    for (int c = 0; c < 3; ++c)
                        sum[c] += colour[c] * colour[3];
                    sum[3] += colour[3];
                }
            unsigned char* pixel = &rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<unsigned char>(sum[3] ? (sum[c] + sum[3] / 2) / sum[3] : 0);
            pixel[3] = static_cast<unsigned char>((sum[3] + samples * samples / 2) / (samples * samples));
        }
    }
}

const unsigned char* iconPixels() {
    static const std::array<unsigned char, kIconSize * kIconSize * 4> pixels = [] {
        std::array<unsigned char, kIconSize * kIconSize * 4> drawn{};
        drawIcon(kIconSize, drawn.data());
        return drawn;
    }();
    return pixels.data();
}

} // namespace host::window::detail
