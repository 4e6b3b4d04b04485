#pragma once
// The instruments of the demo songs, synthesised: drums from swept sines and filtered noise,
// pitched sounds from sums of harmonics whose brightness can fall over time like a closing filter.
// Every function is deterministic, so the songs come out the same on every build.

#include "demo/trackerSong.h"

#include <functional>
#include <vector>

namespace demo::synth {

double frequencyOf(int pitch); // MIDI note number to Hz

// Drums, as one-shot instruments sounding at `rate`; basePitch is 60, so they are played with
// pitch 60 (other pitches play them faster or slower).
Instrument kick(const char* name, double rate);
Instrument snare(const char* name, double rate);
Instrument hat(const char* name, double rate, float seconds); // decay time: closed or open
Instrument clap(const char* name, double rate);

// The relative strength of harmonic `k` (1 = the fundamental) at `seconds` after the start.
using Harmonics = std::function<float(int k, float seconds)>;
Harmonics sawtooth(float brightness, float closing); // all harmonics; higher ones fade with time
Harmonics square(float brightness, float closing);   // odd harmonics
Harmonics organ();                                   // a few soft partials, steady

// A one-shot note of `seconds` at `pitch` (basePitch = pitch), amplitude falling by `decay` per
// second (exponentially, in e-folds) after an attack of `attack` seconds.
Instrument note(const char* name, double rate, int pitch, float seconds, float attack, float decay,
                const Harmonics& harmonics);
// A steady tone whose whole sample loops; `voices` detuned copies (1 to 3) give it a slow chorus.
// Made for extended modules: the rate is chosen so that the loop holds whole cycles of every voice.
Instrument loopedTone(const char* name, int pitch, int voices, const Harmonics& harmonics);
// A steady single-voice tone for four-channel modules (fixed rate), looping whole cycles.
Instrument loopedModTone(const char* name, int pitch, const Harmonics& harmonics);

// Scales `samples` so the loudest value is `peak`.
void normalise(std::vector<float>& samples, float peak = 0.97f);

} // namespace demo::synth
