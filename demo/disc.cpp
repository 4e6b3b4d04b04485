// The spinning disc of the intro and the control bar: a silver disc whose rainbow sheen and
// printed marks turn with it, on a tile of the panel colour.

#include "demo/images.h"
#include "demo/shapes.h"

#include <cmath>
#include <numbers>

namespace demo {

namespace {

constexpr float kSize = 256;
constexpr Point kCentre{128, 126};
constexpr float kRadius = 112;
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// A hue from 0 to 1 as a soft pastel.
Color pastel(float hue) {
    auto wave = [&](float offset) { return 0.62f + 0.38f * std::cos(kTau * (hue - offset)); };
    return {wave(0.0f), wave(0.33f), wave(0.67f), 1.0f};
}

} // namespace

Canvas drawDiscFrame(int index, int count) {
    Canvas canvas{int(kSize), int(kSize), hex(kPanel)};
    const float turn = kTau * float(index) / float(count); // radians, clockwise on screen
    const Shape disc = circle(kCentre, kRadius);

    canvas.glow(shifted(disc, 0, 5), hex(0x000000, 0.6f), 4.5f);
    // The data side: silver, a rainbow that turns with the disc, fine track rings, and a light
    // that stays put (upper left) so the surface reads as shiny.
    canvas.draw(disc, [&](float x, float y) {
        const float dx = x - kCentre.x, dy = y - kCentre.y;
        const float radius = std::hypot(dx, dy) / kRadius;
        const float angle = std::atan2(dy, dx) - turn;
        const float light = 0.5f + 0.5f * std::cos(std::atan2(dy, dx) + 2.3f);
        Color color = mix(hex(0x7a82a6), hex(0xeef0fb), 0.25f + 0.65f * light * light);
        color = mix(color, pastel(angle / kTau + radius * 0.35f), 0.2f + 0.15f * radius);
        const float tracks = 0.5f + 0.5f * std::sin(radius * 190.0f);
        color = scaled(color, 0.93f + 0.07f * tracks);
        return color;
    });
    // Two printed arcs near the rim, offset so the turn is easy to follow.
    for (const float start : {0.15f, 2.6f}) {
        const float length = start < 1.0f ? 1.5f : 0.6f;
        canvas.draw(
            [&](float x, float y) {
                const float dx = x - kCentre.x, dy = y - kCentre.y;
                float angle = std::atan2(dy, dx) - turn - start;
                angle -= kTau * std::floor(angle / kTau);
                const float outside = angle <= length ? 0.0f : std::min(angle - length, kTau - angle) * 90.0f;
                return std::max(std::abs(std::hypot(dx, dy) - 96.0f) - 3.0f, outside);
            },
            hex(0x2b2f5e, 0.75f));
    }
    // The clear inner ring, the hub with its label and the centre hole.
    canvas.draw(circle(kCentre, 40), hex(0x1d2142));
    canvas.draw(ring(kCentre, 34, 40), hex(0xb7bedc, 0.5f));
    canvas.draw(circle(kCentre, 30), [&](float x, float y) {
        const float angle = std::atan2(y - kCentre.y, x - kCentre.x) - turn;
        return mix(hex(0xff5f9e), hex(0x6a5cff), 0.5f + 0.5f * std::sin(angle));
    });
    canvas.draw(
        circle({kCentre.x + 20.0f * std::cos(turn - 1.2f), kCentre.y + 20.0f * std::sin(turn - 1.2f)}, 4.5f),
        hex(0xffffff, 0.9f));
    canvas.draw(ring(kCentre, 11, 13), hex(0xffffff, 0.35f));
    canvas.draw(circle(kCentre, 9), hex(kPanel));
    canvas.draw(ring(kCentre, kRadius - 1.5f, kRadius), hex(0xffffff, 0.45f));
    canvas.settleEdges(hex(kPanel), 4.0f);
    return canvas;
}

} // namespace demo
