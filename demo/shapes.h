#pragma once
// Signed distance functions for the image generator, in pixels (negative inside), and the few
// ways of combining them the drawings need.

#include "demo/Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace demo {

struct Point {
    float x = 0, y = 0;
};

inline Shape circle(Point centre, float radius) {
    return [=](float x, float y) { return std::hypot(x - centre.x, y - centre.y) - radius; };
}

// A rectangle from `topLeft` of size width × height with corners rounded by `radius`.
inline Shape roundedBox(Point topLeft, float width, float height, float radius) {
    const float halfW = width / 2, halfH = height / 2;
    const Point centre{topLeft.x + halfW, topLeft.y + halfH};
    return [=](float x, float y) {
        const float qx = std::abs(x - centre.x) - halfW + radius;
        const float qy = std::abs(y - centre.y) - halfH + radius;
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

// A line from `a` to `b` with round ends, `thickness` pixels wide.
inline Shape capsule(Point a, Point b, float thickness) {
    return [=](float x, float y) {
        const float px = x - a.x, py = y - a.y, dx = b.x - a.x, dy = b.y - a.y;
        const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(px - dx * t, py - dy * t) - thickness / 2;
    };
}

// A closed polygon (any winding), its corners rounded by `rounding` pixels (which also grows it by
// that much: give the corners `rounding` inside the intended outline).
inline Shape polygon(std::vector<Point> corners, float rounding = 0.0f) {
    return [corners = std::move(corners), rounding](float x, float y) {
        float distance = 1e30f;
        bool inside = false;
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point& a = corners[i];
            const Point& b = corners[j];
            const float ex = b.x - a.x, ey = b.y - a.y, wx = x - a.x, wy = y - a.y;
            const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
            distance = std::min(distance, std::hypot(wx - ex * t, wy - ey * t));
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return (inside ? -distance : distance) - rounding;
    };
}

// The band between radii inner and outer around `centre`.
inline Shape ring(Point centre, float inner, float outer) {
    const float middle = (inner + outer) / 2, half = (outer - inner) / 2;
    return [=](float x, float y) { return std::abs(std::hypot(x - centre.x, y - centre.y) - middle) - half; };
}

inline Shape unite(Shape a, Shape b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

inline Shape subtract(Shape from, Shape cut) {
    return [=](float x, float y) { return std::max(from(x, y), -cut(x, y)); };
}

inline Shape intersect(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

// `shape` moved by (dx, dy) pixels.
inline Shape shifted(Shape shape, float dx, float dy) {
    return [=](float x, float y) { return shape(x - dx, y - dy); };
}

// `shape` grown outwards by `amount` pixels (shrunk for a negative amount).
inline Shape grown(Shape shape, float amount) {
    return [=](float x, float y) { return shape(x, y) - amount; };
}

// A vertical gradient from `top` at row y0 to `bottom` at row y1.
inline Paint verticalGradient(float y0, Color top, float y1, Color bottom) {
    return [=](float, float y) { return mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

} // namespace demo
