#pragma once
// Descriptions for the reader's and the authoring tool's round-trip tests: every effect type, with
// every field away from its default (so that a field dropped or swapped on the way shows), and
// values chosen to be awkward for a text format.

#include "content/DiskDescription.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace content::testing {

// A float no decimal of fewer than nine digits gives back exactly.
inline float awkwardFloat(int k) {
    return std::nextafter(0.1f * float(k + 1), 2.0f);
}

// Every effect type once, in type-code order, every field set and distinct. Texture indices stay
// among `textureCount` textures, except where noted.
inline LayerRecord everyEffectLayer() {
    LayerRecord layer;
    layer.intervals = {{0, 44100}, {-5, 2147483647}, {100, 50}};
    auto common = [](EffectCommon& effect, int k) {
        effect.x = awkwardFloat(k);
        effect.y = -awkwardFloat(k + 1);
        effect.width = awkwardFloat(k + 2);
        effect.height = awkwardFloat(k + 3);
        effect.fadeIn = 1000 + k;
        effect.fadeOut = 2000 + k;
    };

    ImageEffectRecord image;
    common(image, 0);
    image.texture = 1;
    image.uStart = 0.25f;
    image.vStart = -0.5f;
    image.uExtent = 0.5f;
    image.vExtent = 3.0f;
    layer.effects.emplace_back(image);

    ButtonEffectRecord button;
    common(button, 1);
    button.normal = {2, 0.125f, 0.25f, 0.5f, 0.75f};
    button.hover = {1, 0.0f, 0.5f, 1.0f, 1.0f};
    button.pressed = {0, 0.5f, 0.0f, 2.0f, 0.25f};
    button.command = 5;
    button.argument = 1;
    layer.effects.emplace_back(button);

    BouncingEQVisualizerRecord bouncing;
    common(bouncing, 2);
    bouncing.analysis = {3, 12, 0.75f, true, 0.5f};
    bouncing.decaySeconds = 2.5f;
    bouncing.baseColour = 0x80102030;
    bouncing.peakColour = 0x00FFEEDD;
    bouncing.gap = 0.01f;
    layer.effects.emplace_back(bouncing);

    AnimationEffectRecord animation;
    common(animation, 3);
    animation.listName = "anim/frames.txt";
    animation.frameDuration = 735;
    layer.effects.emplace_back(animation);

    SongNameEffectRecord songName;
    common(songName, 4);
    songName.fontName = "Liberation Serif";
    songName.bold = true;
    songName.italic = true;
    songName.strikeOut = true;
    songName.underline = true;
    songName.scrollSpeed = 100;
    songName.bottomColour = 0xFF0000FF;
    songName.topColour = 0x7FFF0000;
    layer.effects.emplace_back(songName);

    SliderBarEffectRecord slider;
    common(slider, 5);
    slider.texture = 2;
    slider.knobPixelWidth = 32;
    slider.knobPixelHeight = 64;
    slider.command = 7;
    slider.uMax = 0.5f;
    slider.vMax = 0.75f;
    layer.effects.emplace_back(slider);

    VerticalScrollerEffectRecord scroller;
    common(scroller, 6);
    scroller.text = "Credits\r\n\tline two  \n\xA9 2024 \x80\x81\x9D end ";
    scroller.fontName = "DejaVu Sans";
    scroller.fontHeight = 31;
    scroller.bold = true;
    scroller.italic = false;
    scroller.strikeOut = true;
    scroller.underline = false;
    scroller.textColour = 0x12345678;
    scroller.format = 0x11;
    scroller.scrollSpeed = 1234;
    scroller.signal = 3;
    layer.effects.emplace_back(scroller);

    VerticalEQBarsVisualizerRecord bars;
    common(bars, 7);
    bars.analysis = {2, 40, 0.5f, true, 2.0f};
    bars.decaySeconds = 0.25f;
    bars.leftColour = 0x01020304;
    bars.centreColour = 0x05060708;
    bars.rightColour = 0x090A0B0C;
    bars.barWidth = 0.015f;
    layer.effects.emplace_back(bars);

    PlasmaVisualizerRecord plasma;
    common(plasma, 8);
    plasma.analysis = {5, 7, 0.9f, true, 3.0f};
    plasma.columns = 17;
    plasma.rows = 9;
    layer.effects.emplace_back(plasma);

    BeatFlowerVisualizerRecord flower;
    common(flower, 9);
    flower.analysis = {4, 20, 0.6f, true, 0.4f};
    layer.effects.emplace_back(flower);

    ToggledImageEffectRecord toggled;
    common(toggled, 10);
    toggled.texture = 2;
    toggled.uStart = 0.75f;
    toggled.vStart = 0.125f;
    toggled.uExtent = 4.0f;
    toggled.vExtent = 5.0f;
    toggled.signal = 3;
    layer.effects.emplace_back(toggled);
    return layer;
}

// A whole disk: display settings away from the defaults, a module and a stream, three textures and
// four scenes (an empty intro, a layer without intervals, every effect type, an empty layer).
inline DiskDescription everyFieldDisk() {
    DiskDescription disk;
    disk.title = "Every \xE9 field \x96 disk";
    disk.display = {false, true, 1.25f, 600};
    disk.songs = {{"one.mod", "First \xAB song \xBB", false, 0x4 | 0x200},
                  {"sub\\two.wav", "Second", true, 0}};
    disk.textures = {"images/a.bmp", "images/b.bmp", "c.bmp"};
    SceneRecord intro;
    SceneRecord main;
    main.layers.push_back({{}, {ImageEffectRecord{}}});
    SceneRecord song0;
    song0.layers.push_back(everyEffectLayer());
    SceneRecord song1;
    song1.layers.emplace_back();
    disk.scenes = {intro, main, song0, song1};
    return disk;
}

} // namespace content::testing
