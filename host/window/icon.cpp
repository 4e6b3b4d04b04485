// The program's icon, drawn once into a byte array: a dark disk with grooves, an orange label
// and a hole, on a transparent background. Built into the program, so no file is read.

#include "host/window/Window.h"

#include <array>
#include <cmath>

namespace host::window::detail {

namespace {

using IconBytes = std::array<unsigned char, kIconSize * kIconSize * 4>;

IconBytes drawIcon() {
    IconBytes pixels{};
    const double centre = (kIconSize - 1) / 2.0;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const double radius = std::hypot(x - centre, y - centre); // pixels
            unsigned char* pixel = &pixels[std::size_t(y * kIconSize + x) * 4];
            unsigned red = 0, green = 0, blue = 0, alpha = 255;
            if (radius > 15.5 || radius < 1.5) {
                alpha = 0; // outside the disk, or the hole
            } else if (radius < 6.0) {
                red = 240, green = 140, blue = 30; // label
            } else {
                // Grooves: alternate rings, with a sheen towards the upper left.
                const unsigned base = (int(radius) % 2 == 0) ? 40 : 24;
                const unsigned sheen = (x + y < kIconSize - 6 && x + y > kIconSize - 16) ? 50 : 0;
                red = green = blue = base + sheen;
            }
            pixel[0] = static_cast<unsigned char>(red);
            pixel[1] = static_cast<unsigned char>(green);
            pixel[2] = static_cast<unsigned char>(blue);
            pixel[3] = static_cast<unsigned char>(alpha);
        }
    }
    return pixels;
}

} // namespace

const unsigned char* iconPixels() {
    static const IconBytes pixels = drawIcon();
    return pixels.data();
}

} // namespace host::window::detail
