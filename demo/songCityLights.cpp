// "City Lights": an eight-channel extended module at speed 6 and tempo 100 (16 rows to a bar,
// 2.4 s), Fmaj7 - Em7 - Dm7 - Cmaj7 in every pattern. Channels: 0 kick, 1 clap, 2 hats, 3 bass,
// 4 to 6 the pad's three chord notes, 7 the lead.

#include "demo/composing.h"
#include "demo/songs.h"
#include "demo/synth.h"

#include <string>

namespace demo {

namespace {

enum Instruments { Kick = 1, Clap, Hat, OpenHat, Bass, Pad, Bell };
enum Channels { KickChannel, ClapChannel, HatChannel, BassChannel, PadChannel, LeadChannel = 7 };

constexpr double kRate = 44100.0;

struct Chord {
    int bass;
    int pad[3];
};

constexpr Chord kChords[4] = {{41, {57, 60, 64}}, {40, {55, 59, 62}}, {38, {53, 57, 60}}, {36, {52, 55, 59}}};

// A drum line over a whole pattern: the 16 characters of `bar` repeated, x striking `instrument`
// and o striking `alternate` (when given).
void drums(Pattern& pattern, int channel, const char* bar, int instrument, int volume = -1,
           int alternate = 0) {
    for (int row = 0; row < pattern.rows; ++row) {
        const char hit = bar[row % 16];
        if (hit == 'x' || (hit == 'o' && alternate))
            pattern.at(row, channel) = {
                .pitch = 60, .instrument = hit == 'x' ? instrument : alternate, .volume = volume};
    }
}

// The bass: R the chord's bass note, O an octave up, on the rows given by a 16-character bar.
void bass(Pattern& pattern, const char* bar) {
    for (int row = 0; row < pattern.rows; ++row) {
        const char step = bar[row % 16];
        if (step == 'R' || step == 'O')
            pattern.at(row, BassChannel) = {.pitch = kChords[row / 16].bass + (step == 'O' ? 12 : 0),
                                            .instrument = Bass};
    }
}

// The pad's chord at the start of every bar, released three rows before the bar ends: the
// release (18 ticks) dies away before the next chord starts, so the new note does not cut off a
// sounding one with a click.
void pad(Pattern& pattern, int volume) {
    for (int bar = 0; bar < pattern.rows / 16; ++bar)
        for (int voice = 0; voice < 3; ++voice) {
            pattern.at(bar * 16, PadChannel + voice) = {
                .pitch = kChords[bar].pad[voice], .instrument = Pad, .volume = volume};
            pattern.at(bar * 16 + 12, PadChannel + voice).pitch = kKeyOff;
        }
}

const std::string kHookA = "C5 . . A4 . . C5 . D5 . E5 . . . . . "
                           "D5 . . B4 . . G4 . . . B4 . D5 . . . "
                           "C5 . . A4 . . F4 . . . A4 . C5 . D5 . "
                           "E5 . . . D5 . . . C5 . . . B4 . G4 .";
const std::string kHookB = "E5 . . G5 . . A5 . G5 . E5 . . . C5 . "
                           "D5 . . . . . B4 . . . G4 . . . . . "
                           "A4 . C5 . D5 . F5 . E5 . D5 . C5 . A4 . "
                           "B4 . . . C5 . . . D5 . . . G5 . . .";
const std::string kEnding = "C5 . . A4 . . C5 . D5 . E5 . . . . . "
                            "D5 . . B4 . . G4 . . . B4 . D5 . . . "
                            "C5 . . A4 . . F4 . . . A4 . C5 . D5 . "
                            "E5 . . . D5 . . . C5 . . . . . . ^";
const std::string kQuiet = "A5 . . . . . . . E5 . . . . . . . "
                           "G5 . . . . . . . D5 . . . . . . . "
                           "F5 . . . . . . . C5 . . . . . . . "
                           "E5 . . . . . . . B4 . . . G4 . . .";

} // namespace

bool composeCityLights(TrackerSong& song) {
    song = {};
    song.name = "city lights";
    song.channels = 8;
    song.speed = 6;
    song.tempo = 100;
    song.instruments = {
        synth::kick("kick", kRate),
        synth::clap("clap", kRate),
        synth::hat("hat", kRate, 0.03f),
        synth::hat("open hat", kRate, 0.16f),
        synth::note("bass", kRate, 36, 1.2f, 0.004f, 2.0f, synth::sawtooth(10.0f, 3.0f)),
        synth::loopedTone("pad", 60, 3, synth::sawtooth(7.0f, 0.0f)),
        synth::note("bell", kRate, 72, 2.4f, 0.003f, 1.5f, synth::organ()),
    };
    const int volumes[] = {64, 56, 32, 24, 64, 34, 56};
    for (std::size_t i = 0; i < song.instruments.size(); ++i)
        song.instruments[i].volume = volumes[i];
    Instrument& padInstrument = song.instruments[Pad - 1];
    padInstrument.envelope = {{0, 0}, {18, 64}, {60, 44}, {78, 0}};
    padInstrument.sustainPoint = 2;
    padInstrument.fadeOut = 0x180;

    auto pattern = [&]() -> Pattern& { return song.patterns.emplace_back(64, 8); };
    constexpr const char* kFour = "x...x...x...x...";
    constexpr const char* kBackbeat = "....x.......x...";
    constexpr const char* kHats = "..x...x...x..ox.";
    constexpr const char* kBassLine = "R..R..O.R.R...O.";
    bool ok = true;

    Pattern& intro = pattern(); // pad and hats, the kick joins in the last bar
    pad(intro, 48);
    drums(intro, HatChannel, "..x...x...x...x.", Hat, 30);
    for (int row = 48; row < 64; row += 4)
        intro.at(row, KickChannel) = {.pitch = 60, .instrument = Kick};

    Pattern& groove = pattern();
    pad(groove, 40);
    drums(groove, KickChannel, kFour, Kick);
    drums(groove, ClapChannel, kBackbeat, Clap);
    drums(groove, HatChannel, kHats, Hat, -1, OpenHat);
    bass(groove, kBassLine);

    for (const std::string* hook : {&kHookA, &kHookB}) {
        Pattern& verse = pattern();
        pad(verse, 36);
        drums(verse, KickChannel, kFour, Kick);
        drums(verse, ClapChannel, kBackbeat, Clap);
        drums(verse, HatChannel, kHats, Hat, -1, OpenHat);
        bass(verse, kBassLine);
        ok = ok && writeLine(verse, LeadChannel, 0, Bell, *hook);
    }
    Pattern& breakdown = pattern(); // no kick: pad, a soft bass and the quiet melody
    pad(breakdown, 50);
    drums(breakdown, HatChannel, "..x.......x.....", Hat, 24);
    bass(breakdown, "R.......R.......");
    ok = ok && writeLine(breakdown, LeadChannel, 0, Bell, kQuiet, 40);
    Pattern& ending = pattern(); // the hook once more over the full band, then the pad alone
    pad(ending, 40);
    drums(ending, KickChannel, kFour, Kick);
    drums(ending, ClapChannel, kBackbeat, Clap);
    drums(ending, HatChannel, kHats, Hat, -1, OpenHat);
    bass(ending, kBassLine);
    for (int row = 48; row < 64; ++row)
        for (int channel : {KickChannel, ClapChannel, HatChannel, BassChannel})
            ending.at(row, channel) = {};
    ending.at(48, KickChannel) = {.pitch = 60, .instrument = Kick};
    ending.at(48, BassChannel) = {.pitch = 36, .instrument = Bass};
    ok = ok && writeLine(ending, LeadChannel, 0, Bell, kEnding);

    song.order = {0, 1, 2, 3, 4, 2, 3, 5};
    return ok;
}

} // namespace demo
