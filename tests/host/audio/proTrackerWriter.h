#pragma once
// Writes small four-channel ProTracker modules ("M.K.") for the audio tests and the probe's tests.
// Header-only so that test programs without the audio library can use it too.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace testmedia {

struct ProTrackerSong {
    // Rows played, all in pattern 0; the last row breaks back to the start, so the song ends
    // there when it is not looped. 1 to 64.
    int rows = 16;
    // Ticks per row. At the default tempo of 125 BPM a tick lasts 882 frames at 44100 Hz.
    int speed = 1;
    // Times pattern 0 is played, 1 to 128. The pattern break applies only below 64 rows.
    int orders = 1;
    // Channels with a note in every row (0: silence). Each plays the sine at its own pitch.
    int voices = 1;
};

// Frames at 44100 Hz that `song` plays for before it ends.
inline std::int64_t proTrackerFrames(const ProTrackerSong& song) {
    return std::int64_t(song.orders) * song.rows * song.speed * 882;
}

// The module's bytes: one looped 32-byte sine sample, one pattern.
inline std::vector<std::uint8_t> proTrackerModule(const ProTrackerSong& song) {
    std::vector<std::uint8_t> bytes;
    auto put = [&](const std::string& text, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            bytes.push_back(i < text.size() ? std::uint8_t(text[i]) : 0);
    };
    auto put16 = [&](unsigned value) {
        bytes.push_back(std::uint8_t(value >> 8));
        bytes.push_back(std::uint8_t(value));
    };
    constexpr unsigned kSampleBytes = 32;
    put("test module", 20);
    for (int sample = 0; sample < 31; ++sample) {
        put(sample == 0 ? "sine" : "", 22);
        put16(sample == 0 ? kSampleBytes / 2 : 0); // length in words
        bytes.push_back(0);                        // finetune
        bytes.push_back(sample == 0 ? 64 : 0);     // volume
        put16(0);                                  // loop start in words
        put16(sample == 0 ? kSampleBytes / 2 : 1); // loop length in words (1 = none)
    }
    bytes.push_back(std::uint8_t(song.orders));
    bytes.push_back(127); // restart byte
    for (int order = 0; order < 128; ++order)
        bytes.push_back(0); // every order plays pattern 0
    put("M.K.", 4);
    for (int row = 0; row < 64; ++row) {
        for (int channel = 0; channel < 4; ++channel) {
            unsigned period = 0, sample = 0, effect = 0, parameter = 0;
            if (channel < song.voices && row < song.rows) {
                static constexpr unsigned kPeriods[] = {428, 339, 285, 214}; // C-3, E-3, G-3, C-4
                period = kPeriods[(channel + row) % 4];
                sample = 1;
            }
            if (channel == 1 && row == 0) {
                effect = 0xF; // set speed
                parameter = unsigned(song.speed);
            }
            if (channel == 2 && row == song.rows - 1 && song.rows < 64) {
                effect = 0xD; // pattern break to row 0 of the next (= the first) order
                parameter = 0;
            }
            bytes.push_back(std::uint8_t((sample & 0xF0) | (period >> 8)));
            bytes.push_back(std::uint8_t(period));
            bytes.push_back(std::uint8_t(((sample & 0x0F) << 4) | effect));
            bytes.push_back(std::uint8_t(parameter));
        }
    }
    for (unsigned i = 0; i < kSampleBytes; ++i)
        bytes.push_back(
            std::uint8_t(std::int8_t(std::lround(100 * std::sin(2 * std::numbers::pi * i / kSampleBytes)))));
    return bytes;
}

inline bool writeProTrackerModule(const std::string& path, const ProTrackerSong& song) {
    const std::vector<std::uint8_t> bytes = proTrackerModule(song);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace testmedia
