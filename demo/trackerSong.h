#pragma once
// A tracker song in memory, independent of the file format it is written in: instruments made of
// one synthesised sample each, patterns of cells, and the order in which the patterns play.
// modWriter.cpp writes it as a four-channel module, xmWriter.cpp as an extended module.
//
// Pitches are MIDI note numbers (60 = middle C, 261.63 Hz); the writers turn them into the
// format's notes through each instrument's base pitch.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace demo {

// One sample: mono values from -1 to 1.
struct Instrument {
    std::string name;
    std::vector<float> samples;
    // Playback rate in Hz at which the samples sound at basePitch.
    double rate = 16574.0;
    int basePitch = 60; // MIDI note number
    // Loop in samples; loopLength 0 plays the sample once.
    std::size_t loopStart = 0;
    std::size_t loopLength = 0;
    int volume = 64; // 0 to 64
    // Extended modules only: a volume envelope of (tick, level 0..64) points, its sustain point
    // (-1 for none) and the fade-out per tick after key-off (0..4095, in 1/65536 of full volume).
    struct EnvelopePoint {
        int tick = 0;
        int level = 64;
    };
    std::vector<EnvelopePoint> envelope;
    int sustainPoint = -1;
    int fadeOut = 0;
};

inline constexpr int kNoPitch = -1;
inline constexpr int kKeyOff = -2; // releases the note (extended modules)

struct Cell {
    int pitch = kNoPitch;
    int instrument = 0; // 1-based; 0 keeps the channel's instrument
    int volume = -1;    // 0 to 64; -1 leaves it
    int effect = 0;     // the format's effect number and parameter (arpeggio 0xy is 0 with 0xy)
    int parameter = 0;
    bool empty() const {
        return pitch == kNoPitch && instrument == 0 && volume < 0 && effect == 0 && parameter == 0;
    }
};

struct Pattern {
    int rows = 64;
    int channels = 4;
    std::vector<Cell> cells; // row by row
    Pattern(int rowCount, int channelCount)
        : rows(rowCount), channels(channelCount), cells(std::size_t(rowCount) * std::size_t(channelCount)) {}
    Cell& at(int row, int channel) {
        return cells[std::size_t(row) * std::size_t(channels) + std::size_t(channel)];
    }
    const Cell& at(int row, int channel) const {
        return cells[std::size_t(row) * std::size_t(channels) + std::size_t(channel)];
    }
};

struct TrackerSong {
    std::string name;
    int channels = 4;
    int speed = 6;   // ticks per row
    int tempo = 125; // beats per minute (a tick lasts 2.5 / tempo seconds)
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<int> order; // pattern numbers in playing order
};

// The file bytes, or an empty vector after a message on standard error saying what does not fit
// the format (a pitch out of range, two effects in one cell, too many patterns...).
std::vector<std::uint8_t> writeMod(const TrackerSong& song);
std::vector<std::uint8_t> writeXm(const TrackerSong& song);

// The rate at which a four-channel module's sample sounds at its base pitch: the note with Amiga
// period 214, the C that opens the format's highest octave. Samples for writeMod are made at this
// rate, so a base pitch can be played two octaves down and eleven semitones up.
inline constexpr double kModBaseRate = 7093789.2 / (214 * 2);

// True when every entry of the order names an existing pattern; otherwise says which does not,
// on standard error.
inline bool orderNamesPatterns(const TrackerSong& song) {
    for (int pattern : song.order)
        if (pattern < 0 || std::size_t(pattern) >= song.patterns.size()) {
            std::fprintf(stderr, "%s: the order names pattern %d, which does not exist\n", song.name.c_str(),
                         pattern);
            return false;
        }
    return true;
}

} // namespace demo
