// The interface pieces: round buttons with glyph icons in three looks, the slider's groove and
// knob, and the credits backdrop.

#include "demo/images.h"
#include "demo/shapes.h"

#include <cmath>
#include <numbers>

namespace demo {

namespace {

// The rim spans y 16 to 108 at rest (62 ± 46), so the shadow shifted 4 pixels down still ends
// above the tile's bottom edge at 128.
constexpr float kTile = 128.0f;
constexpr Point kCentre{64.0f, 62.0f};
constexpr float kRadius = 46.0f; // the button's outer rim, pixels

// The icon's outline around `c`, `u` pixels being its half-size.
Shape iconShape(Icon icon, Point c, float u) {
    // Coordinates are multiples of u around c; drawButton passes u = 0.42 * 46 = 19.32, so the
    // Play triangle runs from about c.x - 12 to c.x + 18.4.
    switch (icon) {
    case Icon::Play: // nudged right: a triangle's visual centre lies left of its box's centre
        return polygon(
            {{c.x - 0.62f * u, c.y - 0.9f * u}, {c.x - 0.62f * u, c.y + 0.9f * u}, {c.x + 0.95f * u, c.y}},
            2.0f);
    case Icon::Pause:
        // The bars are 0.55u wide, from -0.78u to -0.23u and from 0.23u to 0.78u, mirror images
        // about c.x.
        return unite(roundedBox({c.x - 0.78f * u, c.y - 0.95f * u}, 0.55f * u, 1.9f * u, 2.5f),
                     roundedBox({c.x + 0.23f * u, c.y - 0.95f * u}, 0.55f * u, 1.9f * u, 2.5f));
    case Icon::Stop:
        return roundedBox({c.x - 0.8f * u, c.y - 0.8f * u}, 1.6f * u, 1.6f * u, 4.0f);
    // The left bar runs from -0.95u to -0.59u, and the triangle's tip at -0.45u points towards it;
    // Next mirrors every x offset.
    case Icon::Previous:
        return unite(roundedBox({c.x - 0.95f * u, c.y - 0.85f * u}, 0.36f * u, 1.7f * u, 2.0f),
                     polygon({{c.x + 0.85f * u, c.y - 0.8f * u},
                              {c.x + 0.85f * u, c.y + 0.8f * u},
                              {c.x - 0.45f * u, c.y}},
                             2.0f));
    case Icon::Next:
        return unite(roundedBox({c.x + 0.59f * u, c.y - 0.85f * u}, 0.36f * u, 1.7f * u, 2.0f),
                     polygon({{c.x - 0.85f * u, c.y - 0.8f * u},
                              {c.x - 0.85f * u, c.y + 0.8f * u},
                              {c.x + 0.45f * u, c.y}},
                             2.0f));
    case Icon::PlaySong: { // an eighth note: tilted head, stem and a curved flag
        const Point head{c.x - 0.35f * u, c.y + 0.62f * u};
        const float headW = 0.48f * u, headH = 0.34f * u;
        // Rotates the offset into the ellipse's axes and scales the normalized radius minus 1 by
        // the smaller semi-axis, giving an approximate distance in pixels that is negative inside
        // the head.
        const Shape noteHead = [=](float x, float y) {
            constexpr float kTilt = -0.45f; // radians
            const float dx = x - head.x, dy = y - head.y;
            const float rx = dx * std::cos(kTilt) + dy * std::sin(kTilt);
            const float ry = -dx * std::sin(kTilt) + dy * std::cos(kTilt);
            return (std::hypot(rx / headW, ry / headH) - 1.0f) * std::min(headW, headH);
        };
        const float stemX = head.x + 0.40f * u;
        const Shape stem = capsule({stemX, head.y - 0.1f * u}, {stemX, c.y - 1.0f * u}, 0.2f * u);
        // Only the part of the ring inside the box to the right of the stem and above it remains,
        // giving the flag's arc.
        const Shape flag = intersect(ring({stemX + 0.05f * u, c.y - 0.05f * u}, 0.78f * u, 0.98f * u),
                                     roundedBox({stemX, c.y - 1.1f * u}, 1.0f * u, 0.9f * u, 0.0f));
        return unite(noteHead, unite(stem, flag));
    }
    case Icon::Credits: // an "i": the dot and the stem with a foot
        return unite(circle({c.x, c.y - 0.78f * u}, 0.26f * u),
                     unite(roundedBox({c.x - 0.2f * u, c.y - 0.3f * u}, 0.4f * u, 1.25f * u, 2.0f),
                           roundedBox({c.x - 0.45f * u, c.y + 0.75f * u}, 0.9f * u, 0.22f * u, 2.0f)));
    case Icon::Exit: { // the power sign: an open ring and a bar through its gap
        const Point centre{c.x, c.y + 0.1f * u};
        // The triangle from the ring's centre upwards cuts out the top of the ring, leaving the
        // gap that the bar passes through.
        const Shape openRing = subtract(ring(centre, 0.72f * u, 0.98f * u),
                                        polygon({{centre.x, centre.y},
                                                 {centre.x - 0.9f * u, centre.y - 1.5f * u},
                                                 {centre.x + 0.9f * u, centre.y - 1.5f * u}}));
        // These caps lie at distance about 0.82u from the centre, on the ring's band, with radius
        // 0.13u, half of the ring's 0.26u width.
        const Shape roundEnds = unite(circle({centre.x - 0.49f * u, centre.y - 0.66f * u}, 0.13f * u),
                                      circle({centre.x + 0.49f * u, centre.y - 0.66f * u}, 0.13f * u));
        return unite(unite(openRing, roundEnds),
                     capsule({c.x, c.y - 1.05f * u}, {c.x, c.y - 0.05f * u}, 0.26f * u));
    }
    }
    // Reached only for an Icon value the switch does not name.
    return circle(c, 0);
}

} // namespace

// The layers are blended in order over an opaque panel fill: shadow, hover halo, rim, face, gloss
// or inner shadow, glyph shadow, glyph. Moving a step changes what covers what.
Canvas drawButton(Icon icon, Look look) {
    Canvas canvas{int(kTile), int(kTile), hex(kPanel)};
    const bool pressed = look == Look::Pressed, hover = look == Look::Hover;
    const Color accent = icon == Icon::Exit ? hex(0xff6b8a) : hex(0x6fe6ff);
    // Pressed buttons sink: the face moves down and the shadow shortens.
    const Point c{kCentre.x, kCentre.y + (pressed ? 1.5f : 0.0f)};
    // The face is 4 pixels smaller than the rim, so the rim's gradient shows as a 4-pixel band.
    const Shape rim = circle(c, kRadius);
    const Shape face = circle(c, kRadius - 4.0f);

    canvas.glow(shifted(rim, 0, pressed ? 1.5f : 4.0f), hex(0x000000, pressed ? 0.35f : 0.6f), 3.5f);
    if (hover)
        canvas.glow(rim, scaled(accent, 1.0f), 2.5f);
    canvas.draw(
        rim, verticalGradient(c.y - kRadius, hex(hover ? 0x8fa3e8 : 0x5d6896), c.y + kRadius, hex(0x151936)));
    const Color faceTop = pressed ? hex(0x141732) : hover ? hex(0x4a5bb0) : hex(0x394476);
    const Color faceBottom = pressed ? hex(0x2e3872) : hover ? hex(0x232c6c) : hex(0x1b2046);
    canvas.draw(face, verticalGradient(c.y - kRadius, faceTop, c.y + kRadius, faceBottom));
    if (!pressed) // gloss over the upper half of the face
        canvas.draw(
            intersect(face, circle({c.x, c.y - 0.95f * kRadius}, kRadius * 1.05f)),
            verticalGradient(c.y - kRadius, hex(0xffffff, hover ? 0.28f : 0.18f), c.y, hex(0xffffff, 0.02f)),
            1.5f);
    else // an inner shadow along the top edge of the sunken face
        canvas.draw(subtract(face, shifted(face, 0, 3.0f)), hex(0x000000, 0.45f), 2.0f);

    const Shape glyph = iconShape(icon, c, kRadius * 0.42f);
    // Drawn before the glyph, so the glyph covers all of its shadow except a sliver below it.
    canvas.draw(shifted(glyph, 0, 1.5f), hex(0x000000, 0.5f), 1.5f);
    if (hover)
        canvas.glow(glyph, scaled(hex(0xffffff, 0.35f), 1.0f), 2.0f);
    const Color ink = pressed ? accent : hover ? hex(0xffffff) : hex(0xcdd6ff);
    // The gradient spans 40 pixels around c.y and ends 20% (pressed) or 35% of the way towards the
    // bluish grey.
    canvas.draw(glyph,
                verticalGradient(c.y - 20, ink, c.y + 20, mix(ink, hex(0x8d9ad8), pressed ? 0.2f : 0.35f)));
    // Pulls the outer 4 pixels back to the panel colour, so shadow and glow reaching the edge meet
    // the panel without a seam.
    canvas.settleEdges(hex(kPanel), 4.0f);
    return canvas;
}

Canvas drawSliderTrack() {
    constexpr float kWidth = 512, kHeight = 64, kGrooveY = 30, kEnd = 32;
    Canvas canvas{int(kWidth), int(kHeight), hex(kPanel)};
    const Shape groove = capsule({kEnd, kGrooveY}, {kWidth - kEnd, kGrooveY}, 14.0f);
    // A groove cut into the panel: darker inside, lit from below along its lower lip.
    canvas.draw(grown(shifted(groove, 0, 1.0f), 1.5f), hex(0x5864a8, 0.7f));
    canvas.draw(groove, hex(0x07081a));
    // The fill colour runs from blue at x = 32 to magenta at x = 480, t = (x - 32) / 448.
    canvas.draw(capsule({kEnd, kGrooveY + 1}, {kWidth - kEnd, kGrooveY + 1}, 6.0f), [&](float x, float) {
        return mix(hex(0x2a7fd0, 0.8f), hex(0xd84fd0, 0.8f), (x - kEnd) / (kWidth - 2 * kEnd));
    });
    // The groove minus itself moved 2.5 pixels down leaves its upper lip, which gets the dark
    // shading.
    canvas.draw(subtract(groove, shifted(groove, 0, 2.5f)), hex(0x000000, 0.6f));
    // Ticks at every tenth, the ends and the middle a little taller.
    for (int tick = 0; tick <= 10; ++tick) {
        // Spread over the 448 pixels between the ends: tick 5 lands at x = 256, the middle, and
        // ticks 0, 5 and 10 are the tall ones.
        const float x = kEnd + (kWidth - 2 * kEnd) * float(tick) / 10.0f;
        const float length = (tick % 5 == 0) ? 7.0f : 4.0f;
        canvas.draw(capsule({x, 45}, {x, 45 + length}, 2.0f), hex(0x6c78c0, tick % 5 == 0 ? 0.9f : 0.6f));
    }
    canvas.settleEdges(hex(kPanel), 3.0f);
    return canvas;
}

Canvas drawSliderKnob() {
    constexpr Point c{32, 31};
    // The fill is fully transparent, so blend ignores its RGB, which stays only where nothing is
    // drawn.
    Canvas canvas(64, 64, hex(0x7080c0, 0.0f));
    canvas.glow(shifted(circle(c, 22), 0, 3), hex(0x000000, 0.55f), 3.0f);
    canvas.glow(circle(c, 22), hex(0x6fe6ff, 0.6f), 2.5f);
    // The layers are a lit rim of radius 23, a face of radius 19, a gloss cap, then a cyan centre
    // dot with its glow.
    canvas.draw(circle(c, 23), verticalGradient(c.y - 23, hex(0xd7e0ff), c.y + 23, hex(0x4b5590)));
    canvas.draw(circle(c, 19), verticalGradient(c.y - 19, hex(0x5b68b0), c.y + 19, hex(0x2a316a)));
    canvas.draw(intersect(circle(c, 19), circle({c.x, c.y - 18}, 20)),
                verticalGradient(c.y - 19, hex(0xffffff, 0.35f), c.y, hex(0xffffff, 0.03f)), 1.5f);
    canvas.draw(circle(c, 5), hex(0x6fe6ff));
    canvas.glow(circle(c, 5), hex(0x6fe6ff, 0.5f), 3.0f);
    return canvas;
}

Canvas drawCreditsPanel() {
    constexpr float kSize = 512;
    Canvas canvas{int(kSize), int(kSize)};
    // fill replaces the transparent pixels the constructor set.
    canvas.fill(verticalGradient(0, hex(0x111538), kSize, hex(0x090b1f)));
    // Faint diagonal lines give the glass some texture.
    canvas.draw([](float x, float y) { return std::abs(std::fmod(x + y, 24.0f) - 12.0f) - 0.5f; },
                hex(0xffffff, 0.025f));
    const Shape frame = roundedBox({14, 14}, kSize - 28, kSize - 28, 18);
    // The difference between the frame grown by 1.5 and by -1.5 outlines the frame.
    canvas.draw(subtract(grown(frame, 1.5f), grown(frame, -1.5f)),
                verticalGradient(0, hex(0x9fe9ff, 0.9f), kSize, hex(0x8a5fd0, 0.9f)));
    canvas.draw(subtract(grown(frame, -7.0f), grown(frame, -8.0f)), hex(0x9fe9ff, 0.25f));
    // Small diamonds on the frame's sides.
    for (const Point centre : {Point{kSize / 2, 14}, Point{kSize / 2, kSize - 14}, Point{14, kSize / 2},
                               Point{kSize - 14, kSize / 2}}) {
        // The diamonds have corners 7 pixels from their centres, which sit at the midpoints of the
        // frame's sides, 14 pixels in from the canvas edge.
        const Shape diamond = polygon({{centre.x, centre.y - 7},
                                       {centre.x + 7, centre.y},
                                       {centre.x, centre.y + 7},
                                       {centre.x - 7, centre.y}});
        canvas.glow(diamond, hex(0x6fe6ff, 0.5f), 4.0f);
        canvas.draw(diamond, hex(0xe6f9ff));
    }
    return canvas;
}

} // namespace demo
