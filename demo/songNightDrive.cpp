// "Night Drive": a four-channel module at speed 6 and tempo 125 (16 rows to a bar, 1.92 s),
// Am - F - C - G in every pattern. Channels: 0 drums, 1 bass, 2 lead, 3 chord arpeggios (the
// format's arpeggio effect cycles root, +x, +y semitones on every tick).

#include "demo/composing.h"
#include "demo/songs.h"
#include "demo/synth.h"

#include <string>

namespace demo {

namespace {

enum Instruments { Kick = 1, Snare, Hat, Bass, Lead, Arp };
enum Channels { DrumChannel, BassChannel, LeadChannel, ArpChannel };

struct Chord {
    int bassRoot;  // MIDI pitch of the bass
    int arpRoot;   // the arpeggio's lowest note
    int arpSpread; // effect parameter: semitones of the second and third note
};

constexpr Chord kChords[4] = {{33, 69, 0x37}, {29, 69, 0x38}, {36, 67, 0x59}, {31, 67, 0x47}}; // Am F C G

// One bar of drums from 16 characters: K kick, S snare, H hat, h soft hat, . nothing.
void drumBar(Pattern& pattern, int bar, const char* hits) {
    for (int step = 0; step < 16 && hits[step]; ++step) {
        Cell& cell = pattern.at(bar * 16 + step, DrumChannel);
        switch (hits[step]) {
        case 'K':
            cell = {.pitch = 60, .instrument = Kick};
            break;
        case 'S':
            cell = {.pitch = 60, .instrument = Snare};
            break;
        case 'H':
            cell = {.pitch = 60, .instrument = Hat};
            break;
        case 'h':
            cell = {.pitch = 60, .instrument = Hat, .volume = 22};
            break;
        default:
            break;
        }
    }
}

// One bar of bass from 16 characters: R the chord's root, O an octave up, . nothing.
void bassBar(Pattern& pattern, int bar, const char* rhythm) {
    for (int step = 0; step < 16 && rhythm[step]; ++step)
        if (rhythm[step] == 'R' || rhythm[step] == 'O')
            pattern.at(bar * 16 + step, BassChannel) = {
                .pitch = kChords[bar].bassRoot + (rhythm[step] == 'O' ? 12 : 0), .instrument = Bass};
}

// Arpeggios through the whole bar, struck again on the rows marked 'x'.
void arpBar(Pattern& pattern, int bar, const char* strikes) {
    for (int step = 0; step < 16; ++step) {
        Cell& cell = pattern.at(bar * 16 + step, ArpChannel);
        cell.effect = 0;
        cell.parameter = kChords[bar].arpSpread;
        if (strikes[step] == 'x') {
            cell.pitch = kChords[bar].arpRoot;
            cell.instrument = Arp;
        }
    }
}

constexpr const char* kGroove = "K.H.S.H.K.HKS.Hh";
constexpr const char* kBassLine = "R.R.O.R.R.R.O.R.";
constexpr const char* kArpStrikes = "x.......x.......";

const std::string kMelodyA = "A4 . . C5 . . E5 . D5 . C5 . A4 . . . "
                             "F4 . . A4 . . C5 . D5 . . C5 A4 . . . "
                             "G4 . . C5 . . E5 . G5 . E5 . D5 . C5 . "
                             "D5 . . . B4 . G4 . A4 . . . . . - .";
const std::string kMelodyB = "E5 . . . D5 . C5 . D5 . E5 . A5 . . . "
                             "G5 . F5 . E5 . . . C5 . . . A4 . . . "
                             "C5 . D5 . E5 . G5 . A5 . G5 . E5 . C5 . "
                             "D5 . . . E5 . . . A4 . . . . . . .";
const std::string kBreakdown = "A4 . . . . . . . E5 . . . . . . . "
                               "F5 . . . . . . . E5 . . . C5 . . . "
                               "E5 . . . . . . . G5 . . . . . . . "
                               "D5 . . . . . . . B4 . . . . . . .";
const std::string kEnding = "A4 . . C5 . . E5 . D5 . C5 . A4 . . . "
                            "F4 . . A4 . . C5 . B4 . . . G4 . . . "
                            "A4 . . . . . . . . . . . . . . . "
                            ". . . . . . . . . . . . . . - .";

} // namespace

bool composeNightDrive(TrackerSong& song) {
    song = {};
    song.name = "night drive";
    song.channels = 4;
    const double rate = kModBaseRate;
    song.instruments = {
        synth::kick("kick", rate),
        synth::snare("snare", rate),
        synth::hat("hat", rate, 0.035f),
        synth::note("bass", rate, 48, 0.9f, 0.003f, 2.5f, synth::sawtooth(14.0f, 5.0f)),
        synth::note("lead", rate, 72, 1.6f, 0.01f, 1.1f, synth::square(9.0f, 1.2f)),
        synth::note("arp", rate, 72, 0.9f, 0.002f, 3.0f, synth::square(5.0f, 4.0f)),
    };
    const int volumes[] = {64, 48, 26, 50, 40, 24};
    for (std::size_t i = 0; i < song.instruments.size(); ++i)
        song.instruments[i].volume = volumes[i];

    auto pattern = [&]() -> Pattern& { return song.patterns.emplace_back(64, 4); };
    bool ok = true;

    Pattern& intro = pattern();
    for (int bar = 0; bar < 4; ++bar) {
        drumBar(intro, bar, bar < 3 ? "K.h.K.h.K.h.K.h." : "K.h.K.h.K.S.S.SS");
        arpBar(intro, bar, kArpStrikes);
        if (bar >= 2)
            bassBar(intro, bar, "R.......R.......");
    }
    Pattern& groove = pattern();
    for (int bar = 0; bar < 4; ++bar) {
        drumBar(groove, bar, kGroove);
        bassBar(groove, bar, kBassLine);
        arpBar(groove, bar, kArpStrikes);
    }
    for (const std::string* melody : {&kMelodyA, &kMelodyB}) {
        Pattern& verse = pattern();
        for (int bar = 0; bar < 4; ++bar) {
            drumBar(verse, bar, bar == 3 && melody == &kMelodyB ? "K.H.S.H.K.S.SSSS" : kGroove);
            bassBar(verse, bar, kBassLine);
            arpBar(verse, bar, "x...x...x...x...");
        }
        ok = ok && writeLine(verse, LeadChannel, 0, Lead, *melody);
    }
    Pattern& breakdown = pattern();
    for (int bar = 0; bar < 4; ++bar) {
        drumBar(breakdown, bar, bar < 3 ? "..h...H...h...H." : "S...S...S.S.SSSS");
        bassBar(breakdown, bar, "R.......O.......");
        arpBar(breakdown, bar, kArpStrikes);
    }
    ok = ok && writeLine(breakdown, LeadChannel, 0, Lead, kBreakdown);
    Pattern& ending = pattern();
    for (int bar = 0; bar < 2; ++bar) {
        drumBar(ending, bar, kGroove);
        bassBar(ending, bar, kBassLine);
        arpBar(ending, bar, kArpStrikes);
    }
    drumBar(ending, 2, "K...............");
    ending.at(32, BassChannel) = {.pitch = 33, .instrument = Bass};
    ending.at(32, ArpChannel) = {.pitch = 69, .instrument = Arp};
    for (int row = 32; row < 48; ++row) // the last A minor chord rings for a bar
        ending.at(row, ArpChannel).parameter = 0x37;
    ending.at(62, BassChannel).volume = 0;
    ok = ok && writeLine(ending, LeadChannel, 0, Lead, kEnding);

    song.order = {0, 1, 2, 3, 4, 2, 3, 5};
    return ok;
}

} // namespace demo
