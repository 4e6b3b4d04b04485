#pragma once
// A floating-point RGBA picture that the image generator paints into with antialiased shapes, then
// writes as an 8-bit PNG. Colours are straight (not premultiplied) linear values from 0 to 1;
// shapes are given as signed distance functions in pixels (negative inside), so their edges get
// exact one-pixel coverage without supersampling.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace demo {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an opacity.
Color hex(std::uint32_t rgb, float alpha = 1.0f);
Color mix(const Color& from, const Color& to, float t);
Color scaled(const Color& color, float factor); // brightness times factor, opacity kept

// Signed distance to a shape's edge at pixel centre (x, y), in pixels: negative inside.
using Shape = std::function<float(float x, float y)>;
// The colour of a shape's fill at (x, y).
using Paint = std::function<Color(float x, float y)>;

class Canvas {
  public:
    Canvas(int width, int height, Color fill = {0, 0, 0, 0});

    int width() const { return width_; }
    int height() const { return height_; }

    // Replaces every pixel by `paint` (backgrounds).
    void fill(const Paint& paint);
    // Blends `paint` over the pixels inside `shape`, the edge antialiased over `softness` pixels.
    void draw(const Shape& shape, const Paint& paint, float softness = 1.0f);
    void draw(const Shape& shape, const Color& color, float softness = 1.0f);
    // A halo around `shape`: `color` whose opacity falls off as exp(-distance / radius) outside
    // it (and is full inside), for glows and soft shadows.
    void glow(const Shape& shape, const Color& color, float radius);

    // Blends every pixel within `margin` pixels of the picture's border towards `color`, reaching
    // it exactly on the outermost pixels: opaque tiles then meet the panel they sit on seamlessly.
    void settleEdges(const Color& color, float margin);

    // Writes the picture as an RGBA PNG (RGB when `opaque`); false, with a message on standard
    // error naming the file, when it cannot be written.
    [[nodiscard]] bool writePng(const std::string& path, bool opaque) const;

  private:
    void blend(int x, int y, const Color& color, float coverage);

    int width_;
    int height_;
    std::vector<Color> pixels_;
};

} // namespace demo
