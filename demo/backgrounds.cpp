// The two backgrounds: a twilight sky over a glowing horizon and a perspective grid, with the
// plates the player draws on (title text, disc, controls).

#include "demo/images.h"
#include "demo/shapes.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace demo {

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 576;
constexpr float kHorizon = 0.64f * kHeight; // pixels from the top
constexpr float kSunRadius = 118.0f;

// A well-mixed 32-bit hash, for the stars' places and brightness.
std::uint32_t hash(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

float unit(std::uint32_t value) {
    return float(value & 0xFFFFFF) / float(0x1000000);
}

Color add(const Color& base, const Color& light, float amount) {
    return {base.r + light.r * amount, base.g + light.g * amount, base.b + light.b * amount, base.a};
}

// One star per 26-pixel cell, at a hashed place, most of them faint.
float starlight(float x, float y) {
    constexpr float kCell = 26.0f;
    const int cellX = int(x / kCell), cellY = int(y / kCell);
    float light = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint32_t seed =
                hash(std::uint32_t(cellX + dx) * 7919U + std::uint32_t(cellY + dy) * 104729U);
            const float sx = (float(cellX + dx) + unit(seed)) * kCell;
            const float sy = (float(cellY + dy) + unit(hash(seed))) * kCell;
            const float brightness = std::pow(unit(hash(seed + 1)), 6.0f);
            const float size = 0.6f + 1.2f * brightness;
            const float distance = std::hypot(x - sx, y - sy);
            light += brightness * std::exp(-distance * distance / (size * size));
        }
    return light;
}

Color sky(float x, float y) {
    const float t = y / kHorizon; // 0 at the top, 1 at the horizon
    static const Color kStops[] = {hex(0x05071a), hex(0x0f1236), hex(0x2a1650), hex(0x6a2368), hex(0xc2456e)};
    const float scaledT = std::clamp(t, 0.0f, 1.0f) * 4.0f;
    const int stop = std::min(int(scaledT), 3);
    Color color = mix(kStops[stop], kStops[stop + 1], scaledT - float(stop));
    // A faint aurora: two cyan ribbons that wave across the upper sky.
    const float wave1 =
        0.22f * kHeight + 20.0f * std::sin(x / kWidth * 7.0f + 0.6f) + 9.0f * std::sin(x / 53.0f);
    const float wave2 = 0.30f * kHeight + 26.0f * std::sin(x / kWidth * 5.0f + 2.1f);
    const float ribbon = 0.10f * std::exp(-std::pow((y - wave1) / 16.0f, 2.0f)) +
                         0.06f * std::exp(-std::pow((y - wave2) / 24.0f, 2.0f));
    const float ribbonFade = 0.5f + 0.5f * std::sin(x / kWidth * 9.0f);
    color = add(color, hex(0x38e0d0), ribbon * ribbonFade);
    // Stars, thinning out towards the horizon glow.
    color =
        add(color, hex(0xe8ecff), std::min(1.0f, starlight(x, y)) * std::clamp(1.2f - t * 1.3f, 0.0f, 1.0f));
    // The warm glow around the setting sun.
    const float sunDistance = std::hypot((x - kWidth / 2.0f) * 0.55f, (y - kHorizon) * 1.4f);
    color = add(color, hex(0xff7a5c), 0.55f * std::exp(-sunDistance / 110.0f));
    return color;
}

// The sun: a disc from gold to rose, its lower half cut by horizontal gaps that widen towards
// the horizon.
Color sun(Color behind, float x, float y) {
    const float top = kHorizon - 4.0f - kSunRadius;
    const float distance = std::hypot(x - kWidth / 2.0f, y - (kHorizon - 4.0f)) - kSunRadius;
    float coverage = std::clamp(0.5f - distance, 0.0f, 1.0f);
    const float fromTop = (y - top) / kSunRadius; // 0 at the top, 1 at the horizon
    if (fromTop > 0.5f) {
        constexpr float kBand = 14.0f; // pixels: one gap per band
        const float inBand = std::fmod(y - top, kBand);
        const float gap = (fromTop - 0.5f) * 2.0f * 8.0f;
        coverage *= std::clamp(std::abs(inBand - kBand / 2) - gap / 2.0f + 0.5f, 0.0f, 1.0f);
    }
    const Color face = mix(hex(0xffd36b), hex(0xff4f8b), std::clamp(fromTop, 0.0f, 1.0f));
    return mix(behind, face, coverage);
}

// The ground below the horizon: dark, with a magenta perspective grid that fades into the haze.
// The camera stands one unit above the ground; the focal length is in pixels.
Color ground(float x, float y) {
    const float below = y - kHorizon;
    Color color = mix(hex(0x120a2c), hex(0x04030d), std::clamp(below / (kHeight - kHorizon), 0.0f, 1.0f));
    if (below > 0.5f) {
        constexpr float kFocal = 420.0f, kRowSpacing = 0.25f, kColumnSpacing = 0.35f; // ground units
        const float depth = kFocal / below;
        // Distance to the nearest row or column in pixels: the offset in ground units times the
        // pixels per ground unit at this depth.
        const float row = depth / kRowSpacing;
        const float rowGap = kRowSpacing * below / depth; // pixels between neighbouring rows
        const float rowPixels = std::abs(row - std::round(row)) * rowGap;
        const float across = (x - kWidth / 2.0f) * depth / kFocal / kColumnSpacing;
        const float columnPixels = std::abs(across - std::round(across)) * kFocal * kColumnSpacing / depth;
        // Rows closer together than a few pixels would shimmer: let them fade out first.
        const float rowLine =
            std::clamp(1.0f - rowPixels, 0.0f, 1.0f) * std::clamp(rowGap / 4.0f - 0.5f, 0.0f, 1.0f);
        const float columnGap = kFocal * kColumnSpacing / depth;
        const float columnLine = std::clamp(1.1f - columnPixels * 0.9f, 0.0f, 1.0f) *
                                 std::clamp(columnGap / 8.0f - 0.5f, 0.0f, 1.0f);
        const float haze = std::exp(-depth / 6.0f);
        color = add(color, hex(0xe04fd8), 0.9f * std::max(rowLine, columnLine) * haze);
    }
    // The horizon line itself glows.
    color = add(color, hex(0xff8ac0), 0.9f * std::exp(-std::abs(below) / 3.0f));
    color = add(color, hex(0xff6a9a), 0.25f * std::exp(-std::abs(below) / 18.0f));
    return color;
}

Color scenery(float x, float y) {
    return y < kHorizon ? sun(sky(x, y), x, y) : ground(x, y);
}

// A flat plate in the panel colour with a thin lit rim, a soft shadow and a faint outer glow.
void drawPlate(Canvas& canvas, const Shape& plate) {
    canvas.glow(shifted(plate, 0, 6), hex(0x000000, 0.55f), 10.0f);
    canvas.glow(plate, hex(0x7c6bff, 0.25f), 14.0f);
    canvas.draw(grown(plate, 3.0f), verticalGradient(0, hex(0x8fa0ff), kHeight, hex(0x3a3f7a)));
    canvas.draw(grown(plate, 1.0f), hex(0x0a0c1e));
    canvas.draw(plate, hex(kPanel));
}

// A glassy plate for text: the scenery shows through darkened, with a bright top edge.
void drawTitlePlate(Canvas& canvas, Point topLeft, float width, float height) {
    const Shape plate = roundedBox(topLeft, width, height, height / 2.6f);
    canvas.glow(shifted(plate, 0, 5), hex(0x000000, 0.45f), 9.0f);
    canvas.draw(grown(plate, 1.5f),
                verticalGradient(topLeft.y, hex(0x9fe9ff, 0.85f), topLeft.y + height, hex(0x6a4fb0, 0.5f)));
    canvas.draw(plate,
                verticalGradient(topLeft.y, hex(0x101436, 0.78f), topLeft.y + height, hex(0x070918, 0.86f)));
    // The sheen along the top inner edge.
    canvas.draw(intersect(plate, shifted(plate, 0, -height * 0.5f)), hex(0xffffff, 0.05f), 2.0f);
}

Canvas drawScenery() {
    Canvas canvas(kWidth, kHeight);
    canvas.fill(scenery);
    return canvas;
}

} // namespace

Canvas drawIntroBackground() {
    Canvas canvas = drawScenery();
    // The disc's plate: round, centred above the horizon, room for a disc tile of up to 228 pixels.
    drawPlate(canvas, circle({kWidth / 2.0f, 250.0f}, 172.0f));
    drawTitlePlate(canvas, {kWidth / 2.0f - 250.0f, 446.0f}, 500.0f, 64.0f);
    return canvas;
}

Canvas drawMainBackground() {
    Canvas canvas = drawScenery();
    drawTitlePlate(canvas, {205.0f, 22.0f}, 614.0f, 70.0f);
    // The control bar: x from -0.92 to 0.92, y from -0.62 to -0.92 in device units.
    drawPlate(canvas, roundedBox({41.0f, 467.0f}, 942.0f, 86.0f, 24.0f));
    return canvas;
}

} // namespace demo
