#pragma once
// Helpers for writing the demo songs' patterns as readable text, one token per row:
//
//   "A4 . . C5 . - E5 ^"   a note (name, optional # or b, octave: A4 = 440 Hz), "." nothing new
//                          on that row (the note sounds on), "-" a note cut (volume 0), "^" a
//                          key-off (extended modules: the envelope releases)

#include "demo/trackerSong.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace demo {

// The MIDI note number of a name such as "C4", "F#2" or "Bb3"; -1 when it is not one.
inline int pitchOf(const std::string& name) {
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return -1;
    int pitch = kSemitones[name[0] - 'A'];
    std::size_t at = 1;
    if (name[at] == '#' || name[at] == 'b')
        pitch += name[at++] == '#' ? 1 : -1;
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '9')
        return -1;
    return pitch + 12 * (name[at] - '0' + 1);
}

// Writes the tokens of `text` into `channel` from `firstRow` on, notes with `instrument` and
// `volume` (-1: the instrument's own). False, with a message naming the token, for a bad token or
// a line running past the pattern's end.
[[nodiscard]] inline bool writeLine(Pattern& pattern, int channel, int firstRow, int instrument,
                                    const std::string& text, int volume = -1, int transpose = 0) {
    std::istringstream tokens(text);
    std::string token;
    int row = firstRow;
    for (; tokens >> token; ++row) {
        if (row >= pattern.rows) {
            std::fprintf(stderr, "line \"%s\" runs past row %d\n", text.c_str(), pattern.rows - 1);
            return false;
        }
        Cell& cell = pattern.at(row, channel);
        if (token == ".")
            continue;
        if (token == "-") {
            cell.volume = 0;
        } else if (token == "^") {
            cell.pitch = kKeyOff;
        } else {
            const int pitch = pitchOf(token);
            if (pitch < 0) {
                std::fprintf(stderr, "line \"%s\": \"%s\" is not a note\n", text.c_str(), token.c_str());
                return false;
            }
            cell.pitch = pitch + transpose;
            cell.instrument = instrument;
            cell.volume = volume;
        }
    }
    return true;
}

} // namespace demo
