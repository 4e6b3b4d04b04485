// Writes a TrackerSong as an extended module (version 1.04): packed pattern cells, one sample per
// instrument stored as delta-coded 16-bit values, linear frequency table, little-endian fields.

#include "demo/trackerSong.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo {

namespace {

// Since a note is 49 + pitch - basePitch, an instrument's base pitch plays as C-4, and tuning()
// makes C-4 sound at the instrument's rate.
constexpr int kMiddleNote = 49; // the format's C-4: 8363 Hz at relative note 0 and finetune 0
// Note values 1 to 96 are pitches; 97 is written for kKeyOff.
constexpr int kNoteOff = 97;
// This is the byte count from the instrument size field through the 22 reserved zeros in
// writeInstrument: 4+22+1+2+4+96+48+48+10+4+2+22 = 263. Changing that layout means changing this
// constant.
constexpr std::uint32_t kInstrumentHeaderBytes = 263;
// Three 4-byte fields, five single bytes, a reserved byte and a 22-byte name make 40 bytes.
constexpr std::uint32_t kSampleHeaderBytes = 40;

// Appends little-endian fields to `out`, low byte first; a value wider than its field keeps only
// its low bits.
class Bytes {
  public:
    // Text longer than `width` is cut; shorter text is padded with zero bytes.
    void text(const std::string& value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            out.push_back(i < value.size() ? std::uint8_t(value[i]) : 0);
    }
    void byte(unsigned value) { out.push_back(std::uint8_t(value)); }
    void word(unsigned value) {
        byte(value);
        byte(value >> 8);
    }
    void dword(std::uint32_t value) {
        word(value & 0xFFFF);
        word(value >> 16);
    }
    void zeros(std::size_t count) { out.insert(out.end(), count, 0); }
    // Overwrites a word that was written earlier, for a length that is known only after the data
    // behind it.
    void patchWord(std::size_t at, unsigned value) {
        out[at] = std::uint8_t(value);
        out[at + 1] = std::uint8_t(value >> 8);
    }
    std::vector<std::uint8_t> out;
};

// Relative note and finetune (1/128 semitone) that make C-4 play at `rate` Hz.
void tuning(double rate, int& relativeNote, int& finetune) {
    // Example: kModBaseRate, about 16574 Hz, lies 11.84 semitones above 8363 Hz, which gives
    // relative note 11 and finetune 108.
    const double semitones = 12.0 * std::log2(rate / 8363.0);
    relativeNote = int(std::floor(semitones));
    finetune = int(std::lround((semitones - relativeNote) * 128.0));
    // A fraction such as 0.998 rounds to 128, which carries into the next semitone, so finetune
    // stays between 0 and 127.
    if (finetune > 127) {
        ++relativeNote;
        finetune -= 128;
    }
}

bool writePattern(const TrackerSong& song, int number, Bytes& file) {
    const Pattern& pattern = song.patterns[std::size_t(number)];
    // Cells are stored row by row across the song's channels, so every pattern must have the
    // song's channel count and 1 to 256 rows.
    if (pattern.channels != song.channels || pattern.rows < 1 || pattern.rows > 256) {
        std::fprintf(stderr, "%s: pattern %d has %d channels and %d rows\n", song.name.c_str(), number,
                     pattern.channels, pattern.rows);
        return false;
    }
    file.dword(9); // header length
    file.byte(0);  // packing type
    file.word(unsigned(pattern.rows));
    // The packed size is only known after the cells are written, so a zero placeholder goes in now
    // and is patched at the end.
    const std::size_t sizeAt = file.out.size();
    file.word(0);
    const std::size_t dataStart = file.out.size();
    for (int row = 0; row < pattern.rows; ++row)
        for (int channel = 0; channel < pattern.channels; ++channel) {
            const Cell& cell = pattern.at(row, channel);
            unsigned note = 0;
            if (cell.pitch == kKeyOff) {
                note = kNoteOff;
            } else if (cell.pitch >= 0) {
                // The base pitch is read from the cell's own instrument, so a pitched cell that
                // relies on the channel's earlier instrument is refused.
                if (cell.instrument < 1 || std::size_t(cell.instrument) > song.instruments.size()) {
                    std::fprintf(stderr, "%s: pattern %d row %d channel %d: a note without its instrument\n",
                                 song.name.c_str(), number, row, channel);
                    return false;
                }
                // Example: pitch 72 on an instrument with base pitch 60 gives 61, which is C-5.
                const int value =
                    kMiddleNote + cell.pitch - song.instruments[std::size_t(cell.instrument - 1)].basePitch;
                if (value < 1 || value > 96) {
                    std::fprintf(stderr, "%s: pattern %d row %d channel %d: pitch %d is out of range\n",
                                 song.name.c_str(), number, row, channel, cell.pitch);
                    return false;
                }
                note = unsigned(value);
            }
            // The volume column stores 0x10 plus the volume, so 0 to 64 becomes 0x10 to 0x50.
            // Larger volumes are capped at 64, and -1 writes nothing.
            const unsigned volume = cell.volume >= 0 ? 0x10 + unsigned(std::min(cell.volume, 64)) : 0;
            // Packed cell: a flag byte names the fields that follow.
            const unsigned flags = 0x80 | (note ? 1 : 0) | (cell.instrument ? 2 : 0) | (volume ? 4 : 0) |
                                   (cell.effect ? 8 : 0) | (cell.parameter ? 16 : 0);
            file.byte(flags);
            if (note)
                file.byte(note);
            if (cell.instrument)
                file.byte(unsigned(cell.instrument));
            if (volume)
                file.byte(volume);
            if (cell.effect)
                file.byte(unsigned(cell.effect));
            if (cell.parameter)
                file.byte(unsigned(cell.parameter));
        }
    const std::size_t packed = file.out.size() - dataStart;
    // The size field holds 16 bits, so a larger pattern is refused.
    if (packed > 0xFFFF) {
        std::fprintf(stderr, "%s: pattern %d is too large\n", song.name.c_str(), number);
        return false;
    }
    file.patchWord(sizeAt, unsigned(packed));
    return true;
}

void writeInstrument(const Instrument& instrument, Bytes& file) {
    file.dword(kInstrumentHeaderBytes);
    file.text(instrument.name, 22);
    file.byte(0); // type
    file.word(1); // one sample
    file.dword(kSampleHeaderBytes);
    // The note-to-sample map sends all 96 notes to the only sample.
    file.zeros(96); // every note plays sample 0
    // At most 12 envelope points are kept, each written as its tick and then its level clamped to
    // 0..64; any later points are dropped.
    const std::size_t points = std::min<std::size_t>(instrument.envelope.size(), 12);
    for (std::size_t i = 0; i < 12; ++i) {
        file.word(i < points ? unsigned(instrument.envelope[i].tick) : 0);
        file.word(i < points ? unsigned(std::clamp(instrument.envelope[i].level, 0, 64)) : 0);
    }
    file.zeros(48); // no panning envelope
    file.byte(unsigned(points));
    file.byte(0);
    file.byte(instrument.sustainPoint >= 0 ? unsigned(instrument.sustainPoint) : 0);
    file.byte(0); // volume loop start and end
    file.byte(0);
    file.zeros(3); // panning sustain and loop
    // Bit 0 turns on the volume envelope when it has points, and bit 1 turns on its sustain.
    file.byte(points ? (1u | (instrument.sustainPoint >= 0 ? 2u : 0u)) : 0u);
    file.byte(0);
    file.zeros(4); // no auto-vibrato
    file.word(unsigned(std::clamp(instrument.fadeOut, 0, 0xFFF)));
    file.zeros(22);

    int relativeNote = 0, finetune = 0;
    tuning(instrument.rate, relativeNote, finetune);
    // Lengths and loop bounds are counted in bytes, two per 16-bit value.
    const auto bytes = std::uint32_t(instrument.samples.size() * 2);
    file.dword(bytes);
    file.dword(std::uint32_t(instrument.loopStart * 2));
    file.dword(std::uint32_t(instrument.loopLength * 2));
    file.byte(unsigned(std::clamp(instrument.volume, 0, 64)));
    file.byte(unsigned(std::uint8_t(std::int8_t(finetune))));
    file.byte(0x10 | (instrument.loopLength ? 1u : 0u)); // 16-bit, forward loop or none
    file.byte(0x80);                                     // centre panning
    file.byte(unsigned(std::uint8_t(std::int8_t(relativeNote))));
    file.byte(0);
    file.text(instrument.name, 22);
    // Sample data as differences between successive 16-bit values.
    std::int16_t previous = 0;
    for (float value : instrument.samples) {
        // Each word is the difference from the previous value, modulo 65536, so summing the words
        // restores the values. For example, 0.5 followed by 0.5 is stored as 16384 and then 0.
        const auto current = std::int16_t(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
        file.word(std::uint16_t(std::uint16_t(current) - std::uint16_t(previous)));
        previous = current;
    }
}

} // namespace

std::vector<std::uint8_t> writeXm(const TrackerSong& song) {
    // All of the format's limits, and a non-empty order, are checked before anything is written.
    if (song.channels < 1 || song.channels > 32 || song.instruments.size() > 128 || song.order.empty() ||
        song.order.size() > 256 || song.patterns.size() > 256) {
        std::fprintf(stderr,
                     "%s: an extended module holds up to 32 channels, 128 instruments, 256 orders and "
                     "256 patterns\n",
                     song.name.c_str());
        return {};
    }
    if (!orderNamesPatterns(song))
        return {};
    Bytes file;
    file.text("Extended Module: ", 17);
    file.text(song.name, 20);
    file.byte(0x1A);
    file.text("demo song writer", 20);
    file.word(0x0104);
    // 276 is the 4-byte size field, eight 2-byte fields and the 256-byte order table.
    file.dword(276); // header size from this field on
    file.word(unsigned(song.order.size()));
    file.word(0); // restart position
    file.word(unsigned(song.channels));
    file.word(unsigned(song.patterns.size()));
    file.word(unsigned(song.instruments.size()));
    file.word(1); // linear frequency table
    file.word(unsigned(song.speed));
    file.word(unsigned(song.tempo));
    // The order table is always 256 bytes, with unused entries set to zero.
    for (std::size_t i = 0; i < 256; ++i)
        file.byte(i < song.order.size() ? unsigned(song.order[i]) : 0);
    // Patterns follow the header and come before the instruments. A faulty pattern abandons the
    // whole file, after its message has been printed.
    for (std::size_t number = 0; number < song.patterns.size(); ++number)
        if (!writePattern(song, int(number), file))
            return {};
    for (const Instrument& instrument : song.instruments)
        writeInstrument(instrument, file);
    return file.out;
}

} // namespace demo
