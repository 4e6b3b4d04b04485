// Writes a small sample disk with the content writer: three images drawn here, two tracker
// modules composed here, an intro that fades in, a main screen and one scene per song.
//
//   make_sample_disk FOLDER    writes FOLDER/sampledisk.mdp and FOLDER/music/
//
// Copy the player next to it as FOLDER/sampledisk and start it there.

#include "content/DiskArchiveWriter.h"
#include "content/DiskDescription.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kSecond = 44100;

using Pixel = std::function<std::uint32_t(double u, double v)>; // 0xAARRGGBB at (u, v) in [0, 1)

// An RGBA PNG of width x height pixels painted by `pixel`.
std::vector<std::uint8_t> paintPng(int width, int height, const Pixel& pixel) {
    std::vector<unsigned char> rgba;
    rgba.reserve(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = pixel((x + 0.5) / width, (y + 0.5) / height);
            rgba.push_back(static_cast<unsigned char>(argb >> 16));
            rgba.push_back(static_cast<unsigned char>(argb >> 8));
            rgba.push_back(static_cast<unsigned char>(argb));
            rgba.push_back(static_cast<unsigned char>(argb >> 24));
        }
    std::vector<std::uint8_t> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &file, width, height, 4, rgba.data(), width * 4);
    return file;
}

std::uint32_t rgb(double r, double g, double b, double a = 1.0) {
    auto channel = [](double value) { return std::uint32_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// A night-blue gradient with soft rings: the background of every scene.
std::uint32_t background(double u, double v) {
    const double ring = 0.5 + 0.5 * std::sin(40.0 * std::hypot(u - 0.5, (v - 0.55) * 0.6));
    return rgb(0.05 + 0.10 * v, 0.05 + 0.08 * ring * (1.0 - v), 0.20 + 0.35 * v);
}

// A disc with a bright rim on a dark tile: the intro's emblem. (Image effects take their opacity
// from their fades, not from the image, so the tile is drawn opaque.)
std::uint32_t emblem(double u, double v) {
    const double r = std::hypot(u - 0.5, v - 0.5) * 2.0;
    if (r > 1.0)
        return rgb(0.06, 0.06, 0.16);
    const double rim = std::exp(-std::pow((r - 0.85) * 12.0, 2.0));
    return rgb(0.9 * rim + 0.2 * (1 - r), 0.5 + 0.4 * rim, 0.95, std::min(1.0, 0.35 + rim));
}

// Colour bars fading upwards: the song scenes' panel.
std::uint32_t bars(double u, double v) {
    const int bar = int(u * 8.0);
    const double hue = bar / 8.0;
    const double level = 0.3 + 0.7 * (1.0 - v);
    return rgb(level * (0.5 + 0.5 * std::cos(6.283 * hue)), level * (0.5 + 0.5 * std::cos(6.283 * (hue - 0.33))),
               level * (0.5 + 0.5 * std::cos(6.283 * (hue - 0.67))), 0.85);
}

// A four-channel module ("M.K."): one looped sine sample, a chord progression over `rows` rows at
// `speed` ticks per row, the pattern played `orders` times.
std::vector<std::uint8_t> composeModule(const std::string& name, int speed, int orders, int rootShift) {
    std::vector<std::uint8_t> bytes;
    auto put = [&](const std::string& text, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            bytes.push_back(i < text.size() ? std::uint8_t(text[i]) : 0);
    };
    auto put16 = [&](unsigned value) {
        bytes.push_back(std::uint8_t(value >> 8));
        bytes.push_back(std::uint8_t(value));
    };
    constexpr unsigned kSampleBytes = 64;
    put(name, 20);
    for (int sample = 0; sample < 31; ++sample) {
        put(sample == 0 ? "sine" : "", 22);
        put16(sample == 0 ? kSampleBytes / 2 : 0);
        bytes.push_back(0);
        bytes.push_back(sample == 0 ? 48 : 0);
        put16(0);
        put16(sample == 0 ? kSampleBytes / 2 : 1);
    }
    bytes.push_back(std::uint8_t(orders));
    bytes.push_back(127);
    for (int order = 0; order < 128; ++order)
        bytes.push_back(0);
    put("M.K.", 4);
    // Amiga periods of a chromatic scale from C-2 upwards.
    static constexpr unsigned kPeriods[] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                            428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                            214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
    static constexpr int kChords[4][3] = {{0, 4, 7}, {9, 12, 16}, {5, 9, 12}, {7, 11, 14}};
    for (int row = 0; row < 64; ++row) {
        const int* chord = kChords[(row / 16) % 4];
        for (int channel = 0; channel < 4; ++channel) {
            unsigned period = 0, sample = 0, effect = 0, parameter = 0;
            if (channel < 3 && row % 8 == 0) {
                period = kPeriods[std::clamp(chord[channel] + rootShift, 0, 35)];
                sample = 1;
            } else if (channel == 3 && row % 2 == 0) {
                period = kPeriods[std::clamp(12 + chord[(row / 2) % 3] + rootShift, 0, 35)];
                sample = 1;
            }
            if (channel == 1 && row == 0) {
                effect = 0xF;
                parameter = unsigned(speed);
            }
            bytes.push_back(std::uint8_t((sample & 0xF0) | (period >> 8)));
            bytes.push_back(std::uint8_t(period));
            bytes.push_back(std::uint8_t(((sample & 0x0F) << 4) | effect));
            bytes.push_back(std::uint8_t(parameter));
        }
    }
    for (unsigned i = 0; i < kSampleBytes; ++i)
        bytes.push_back(std::uint8_t(std::int8_t(std::lround(
            90 * std::sin(2 * std::numbers::pi * i / kSampleBytes) + 25 * std::sin(6 * std::numbers::pi * i / kSampleBytes)))));
    return bytes;
}

content::ImageEffectRecord image(std::int32_t texture, float x, float y, float width, float height,
                                 std::int32_t fadeIn = 0, std::int32_t fadeOut = 0) {
    content::ImageEffectRecord effect;
    effect.texture = texture;
    effect.x = x;
    effect.y = y;
    effect.width = width;
    effect.height = height;
    effect.fadeIn = fadeIn;
    effect.fadeOut = fadeOut;
    return effect;
}

content::LayerRecord layer(std::int32_t start, std::int32_t end, std::vector<content::EffectRecord> effects) {
    content::LayerRecord record;
    record.intervals.push_back({start, end});
    record.effects = std::move(effects);
    return record;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder / "music", error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", (folder / "music").string().c_str(), error.message().c_str());
        return 1;
    }

    content::DiskDescription disk;
    disk.title = "Sample disk";
    disk.display.allowModeToggle = true;
    disk.songs = {{.fileName = "evening.mod", .title = "Evening", .isStream = false, .moduleFlags = 0},
                  {.fileName = "morning.mod", .title = "Morning", .isStream = false, .moduleFlags = 0}};
    disk.textures = {"images/background.png", "images/emblem.png", "images/bars.png"};
    const std::vector<content::ArchiveEntry> entries = {
        {"images/background.png", paintPng(256, 256, background)},
        {"images/emblem.png", paintPng(256, 256, emblem)},
        {"images/bars.png", paintPng(256, 128, bars)},
    };

    // Intro: the background, then the emblem fading in and out over four seconds.
    disk.scenes.push_back({{layer(0, 4 * kSecond, {image(0, -1, 1, 2, 2)}),
                            layer(kSecond / 2, 4 * kSecond, {image(1, -0.3f, 0.55f, 0.6f, 1.1f, kSecond, kSecond)})}});
    // Main screen: the background for good, the emblem small in a corner.
    disk.scenes.push_back({{layer(0, 10 * kSecond, {image(0, -1, 1, 2, 2), image(1, 0.7f, 0.95f, 0.25f, 0.45f)})}});
    // One scene per song: the panel of bars, pulsing in and out every two seconds.
    for (float top : {-0.2f, 0.2f})
        disk.scenes.push_back(
            {{layer(0, 2 * kSecond, {image(2, -0.8f, top, 1.6f, 0.7f, kSecond / 2, kSecond / 2)})}});

    const content::DiskArchiveResult written =
        content::writeDiskArchive((folder / "sampledisk.mdp").string(), disk, entries);
    if (!written.ok()) {
        std::fprintf(stderr, "the sample disk has problems\n");
        return 1;
    }
    const std::pair<const char*, std::vector<std::uint8_t>> songs[] = {
        {"evening.mod", composeModule("evening", 6, 2, 0)},
        {"morning.mod", composeModule("morning", 5, 2, 5)},
    };
    for (const auto& [name, bytes] : songs) {
        std::ofstream out(folder / "music" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot be written\n", (folder / "music" / name).string().c_str());
            return 1;
        }
    }
    std::printf("%s\n", (folder / "sampledisk.mdp").string().c_str());
    return 0;
}
