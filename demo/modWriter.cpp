// Writes a TrackerSong as a four-channel module ("M.K."): 31 sample slots, 64-row patterns of
// 4-byte cells, 8-bit signed samples, big-endian lengths in 16-bit words.

#include "demo/trackerSong.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo {

namespace {

// Amiga periods of the three octaves the format plays, from C of the lowest octave.
constexpr unsigned kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                   428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                   214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
// A cell whose pitch equals its instrument's basePitch plays period 214, and each semitone moves
// one entry: pitch 69 on an instrument with basePitch 72 gives note 21, period 254.
constexpr int kBaseNote = 24; // index of period 214 in kPeriods
// Sample lengths are stored as a 16-bit count of two-byte words, so 65535 words, 131070 bytes, is
// the most a slot can hold.
constexpr std::size_t kMaxSampleBytes = 2 * 65535;

// Bytes is only ever appended to, never patched afterwards, so every field must be written in file
// order.
class Bytes {
  public:
    // Shorter strings are padded with zero bytes and longer ones cut at `width`, so a name that
    // fills the field has no terminating zero.
    void text(const std::string& value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            out.push_back(i < value.size() ? std::uint8_t(value[i]) : 0);
    }
    void byte(unsigned value) { out.push_back(std::uint8_t(value)); }
    // The high byte comes first and bits above 16 are lost: 0x1234 becomes 0x12, 0x34.
    void word(unsigned value) { // big-endian
        byte(value >> 8);
        byte(value);
    }
    std::vector<std::uint8_t> out;
};

// The sample as signed bytes of even length, silent for its first two bytes when it does not
// loop (the player parks a finished one-shot sample on them).
std::vector<std::int8_t> sampleBytes(const Instrument& instrument) {
    // Values are clamped to -1..1 and scaled by 127, so -1.0 becomes -127 and -128 never occurs;
    // the even padding makes the word count written for the length cover every byte.
    std::vector<std::int8_t> bytes;
    if (instrument.loopLength == 0)
        bytes = {0, 0};
    for (float value : instrument.samples)
        bytes.push_back(std::int8_t(std::lround(std::clamp(value, -1.0f, 1.0f) * 127.0f)));
    if (bytes.size() % 2)
        bytes.push_back(0);
    return bytes;
}

} // namespace

// Returns the file's bytes, or an empty vector after printing a reason on stderr; checks also
// happen inside the loops, and any failure discards the partly built file.
std::vector<std::uint8_t> writeMod(const TrackerSong& song) {
    if (song.channels != 4 || song.instruments.size() > 31 || song.order.empty() || song.order.size() > 128 ||
        song.patterns.size() > 64) {
        std::fprintf(stderr,
                     "%s: a four-channel module holds 4 channels, 31 instruments, 128 orders and 64 "
                     "patterns\n",
                     song.name.c_str());
        return {};
    }
    if (!orderNamesPatterns(song))
        return {};
    // The header has no fields for speed and tempo, so the song must start at the values a player
    // assumes, 6 and 125.
    if (song.speed != 6 || song.tempo != 125) {
        std::fprintf(stderr,
                     "%s: a four-channel module starts at speed 6 and tempo 125; change them with "
                     "effect F in the patterns\n",
                     song.name.c_str());
        return {};
    }
    Bytes file;
    file.text(song.name, 20);
    std::vector<std::vector<std::int8_t>> samples;
    // Exactly 31 headers of 30 bytes are always written; unused slots get an empty name, zero
    // length and a one-word loop length, meaning no loop.
    for (std::size_t slot = 0; slot < 31; ++slot) {
        if (slot >= song.instruments.size()) {
            file.text("", 22);
            file.word(0);
            file.byte(0);
            file.byte(0);
            file.word(0);
            file.word(1);
            continue;
        }
        const Instrument& instrument = song.instruments[slot];
        // The period table is only in tune for samples made at kModBaseRate; the 0.1 % tolerance
        // allows for rounding in the rate.
        if (std::abs(instrument.rate / kModBaseRate - 1.0) > 0.001) {
            std::fprintf(stderr, "%s: instrument %s is not made at the module rate\n", song.name.c_str(),
                         instrument.name.c_str());
            return {};
        }
        samples.push_back(sampleBytes(instrument));
        const std::size_t length = samples.back().size();
        // A one-shot's audio starts two bytes in, so its loop start is moved by the same two
        // bytes.
        const std::size_t skip = instrument.loopLength ? 0 : 2; // the silent lead-in of one-shots
        // Loop points are stored in words, so an odd loop start or length cannot be represented.
        if (length > kMaxSampleBytes || instrument.loopStart % 2 || instrument.loopLength % 2) {
            std::fprintf(stderr, "%s: instrument %s is too long or loops at an odd sample\n",
                         song.name.c_str(), instrument.name.c_str());
            return {};
        }
        file.text(instrument.name, 22);
        file.word(unsigned(length / 2));
        file.byte(0); // finetune: samples are made in tune
        file.byte(unsigned(std::clamp(instrument.volume, 0, 64)));
        file.word(unsigned((instrument.loopStart + skip) / 2));
        file.word(instrument.loopLength ? unsigned(instrument.loopLength / 2) : 1);
    }
    file.byte(unsigned(song.order.size()));
    file.byte(127); // no restart position
    // All 128 order slots are written, unused ones as 0; only patterns up to the highest number
    // listed are stored, since a player counts the patterns from the highest order entry.
    int highestPattern = 0;
    for (std::size_t i = 0; i < 128; ++i) {
        const int pattern = i < song.order.size() ? song.order[i] : 0;
        highestPattern = std::max(highestPattern, pattern);
        file.byte(unsigned(pattern));
    }
    // The tag lands at byte 1080 (20 + 31 × 30 + 1 + 1 + 128) and tells a player the file has 31
    // samples and four channels.
    file.text("M.K.", 4);
    for (int number = 0; number <= highestPattern; ++number) {
        const Pattern& pattern = song.patterns[std::size_t(number)];
        if (pattern.rows != 64 || pattern.channels != 4) {
            std::fprintf(stderr, "%s: pattern %d is not 64 rows of 4 channels\n", song.name.c_str(), number);
            return {};
        }
        for (int row = 0; row < 64; ++row)
            for (int channel = 0; channel < 4; ++channel) {
                const Cell& cell = pattern.at(row, channel);
                unsigned period = 0;
                // A negative pitch means no note and is stored as period 0; instrument numbers are
                // 1-based, with 0 meaning none.
                if (cell.pitch >= 0) {
                    if (cell.instrument < 1 || std::size_t(cell.instrument) > song.instruments.size()) {
                        std::fprintf(stderr,
                                     "%s: pattern %d row %d channel %d: a note without its instrument\n",
                                     song.name.c_str(), number, row, channel);
                        return {};
                    }
                    const int note =
                        kBaseNote + cell.pitch - song.instruments[std::size_t(cell.instrument - 1)].basePitch;
                    if (note < 0 || note > 35) {
                        std::fprintf(stderr,
                                     "%s: pattern %d row %d channel %d: pitch %d is out of the module's "
                                     "range\n",
                                     song.name.c_str(), number, row, channel, cell.pitch);
                        return {};
                    }
                    period = kPeriods[note];
                }
                unsigned effect = unsigned(cell.effect), parameter = unsigned(cell.parameter);
                // A cell holds one effect, so a volume is written as effect C with its parameter
                // capped at 64 and cannot share the cell with another effect.
                if (cell.volume >= 0) {
                    if (effect != 0 || parameter != 0) {
                        std::fprintf(stderr,
                                     "%s: pattern %d row %d channel %d: a volume and an effect in one cell\n",
                                     song.name.c_str(), number, row, channel);
                        return {};
                    }
                    effect = 0xC;
                    parameter = unsigned(std::min(cell.volume, 64));
                }
                const unsigned instrument = unsigned(cell.instrument);
                // Byte 0 holds the instrument's high nibble and period bits 8 to 11, byte 1 the
                // period's low byte, byte 2 the instrument's low nibble and the effect, byte 3 the
                // parameter: instrument 5, period 254, volume 40 gives 00 FE 5C 28.
                file.byte((instrument & 0xF0) | (period >> 8));
                file.byte(period & 0xFF);
                file.byte(((instrument & 0x0F) << 4) | (effect & 0x0F));
                file.byte(parameter);
            }
    }
    // Sample data follows the last pattern, in slot order, so each block matches the length
    // written in its header.
    for (const auto& sample : samples)
        for (std::int8_t value : sample)
            file.byte(std::uint8_t(value));
    return file.out;
}

} // namespace demo
