/*
 * Builds the demo's instruments as vectors of mono floats. Drums are rendered sample by sample
 * from swept sines and xorshift noise, shaped by one-pole filters. Pitched sounds come from
 * additive(), which sums sine harmonics and asks a Harmonics function for each one's strength as
 * time passes. note() gives such a tone an attack, an exponential decay and an end ramp, while
 * loopedTone() and loopedModTone() choose a rate or a length so that the sample holds whole cycles
 * and loops without a seam. Every builder ends in normalise(), so each instrument peaks at 0.97.
 */
#include "demo/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace demo::synth {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// A small deterministic white-noise source (xorshift), values from -1 to 1.
class Noise {
  public:
    // A zero state would stay zero forever, so each generator here is seeded with a non-zero
    // constant.
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Dividing by 2^31 maps the state range 0 to 4294967295 onto -1 to just under 1.
        return float(state_) / 2147483648.0f - 1.0f;
    }

  private:
    std::uint32_t state_;
};

// One-pole low-pass: y follows x with a cut-off of `cutoff` Hz.
class LowPass {
  public:
    // The coefficient is the share of the gap to the input that is closed per sample; at 44100 Hz
    // and a 900 Hz cut-off it is about 0.120. Subtracting the filter's output from its input, as
    // the drums do, keeps the part above the cut-off.
    LowPass(double rate, double cutoff) : coefficient_(float(1.0 - std::exp(-kTau * cutoff / rate))) {}
    float operator()(float x) { return state_ += coefficient_ * (x - state_); }

  private:
    float coefficient_;
    float state_ = 0.0f;
};

// This truncates, so 0.42 s at 44100 Hz gives 18522 samples.
std::size_t sampleCount(double rate, float seconds) {
    return std::size_t(rate * seconds);
}

// Common ending for the drums: scales the samples to a peak of 0.97 and fixes basePitch at 60.
Instrument drum(const char* name, double rate, std::vector<float> samples) {
    normalise(samples);
    Instrument instrument;
    instrument.name = name;
    instrument.samples = std::move(samples);
    instrument.rate = rate;
    instrument.basePitch = 60;
    return instrument;
}

// Fills samples[0, count) with the sum of harmonics of `frequency`; the amplitudes are asked for
// once per block of 32 samples (they change slowly), the phase runs exactly.
void additive(std::vector<float>& samples, double rate, double frequency, const Harmonics& harmonics,
              double cyclesPerSample = 0.0) {
    // A cyclesPerSample given by the caller replaces frequency/rate, so that a loop holds an exact
    // whole number of cycles.
    const double step = cyclesPerSample > 0 ? cyclesPerSample : frequency / rate;
    // At 44100 Hz and 440 Hz this keeps harmonics 1 to 45; a frequency above 0.45 of the rate
    // still gets its fundamental.
    const int highest = std::max(1, int(0.45 * rate / frequency)); // stay below Nyquist
    std::vector<float> amplitudes(std::size_t(highest) + 1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i % 32 == 0)
            for (int k = 1; k <= highest; ++k)
                amplitudes[std::size_t(k)] = harmonics(k, float(double(i) / rate));
        // The phase is derived from the sample index rather than from a running sum, so no
        // rounding drift builds up over a long loop.
        const double phase = kTau * std::fmod(step * double(i), 1.0);
        float value = 0.0f;
        for (int k = 1; k <= highest; ++k)
            if (amplitudes[std::size_t(k)] != 0.0f)
                value += amplitudes[std::size_t(k)] * float(std::sin(phase * k));
        // This adds to what is already in the buffer, which lets loopedTone layer its voices; the
        // caller must size and zero the vector first.
        samples[i] += value;
    }
}

} // namespace

double frequencyOf(int pitch) {
    // Pitch 69 gives 440 Hz, pitch 60 about 261.63 Hz, and every 12 steps doubles the frequency.
    return 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
}

void normalise(std::vector<float>& samples, float peak) {
    float loudest = 0.0f;
    for (float value : samples)
        loudest = std::max(loudest, std::abs(value));
    // An empty or all-zero input is left unchanged instead of being divided by zero.
    if (loudest > 0.0f)
        for (float& value : samples)
            value *= peak / loudest;
}

Instrument kick(const char* name, double rate) {
    std::vector<float> samples(sampleCount(rate, 0.42f));
    Noise noise(7);
    double phase = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        // The pitch sweeps from 176 Hz towards 46 Hz with a 30 ms time constant, reaching about 94
        // Hz at 30 ms. The phase has to be accumulated because the frequency changes on every
        // sample.
        const double frequency = 46.0 + 130.0 * std::exp(-t / 0.03);
        phase += frequency / rate;
        const float body = float(std::sin(kTau * phase) * std::exp(-t / 0.16));
        // A 4 ms noise burst that fades linearly gives the attack its click.
        const float click = t < 0.004 ? noise.next() * float(1.0 - t / 0.004) * 0.5f : 0.0f;
        samples[i] = std::tanh(1.6f * body) + click; // a little drive for punch
    }
    return drum(name, rate, std::move(samples));
}

Instrument snare(const char* name, double rate) {
    std::vector<float> samples(sampleCount(rate, 0.26f));
    Noise noise(11);
    LowPass body(rate, 5000.0), low(rate, 900.0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        // A 190 Hz tone that dies in about 45 ms forms the body, under noise that decays more
        // slowly (75 ms).
        const float tone = float(std::sin(kTau * 190.0 * t) * std::exp(-t / 0.045));
        const float hiss = body(noise.next());
        const float crisp = hiss - low(hiss); // band of 900 Hz to 5 kHz
        samples[i] = 0.55f * tone + crisp * float(std::exp(-t / 0.075)) * 1.3f;
    }
    return drum(name, rate, std::move(samples));
}

Instrument hat(const char* name, double rate, float seconds) {
    // The sample lasts three decay times, so the envelope has fallen to e^-3, about 5%, by the
    // end.
    std::vector<float> samples(sampleCount(rate, seconds * 3.0f));
    Noise noise(23);
    LowPass low(rate, 6000.0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        const float hiss = noise.next();
        samples[i] = (hiss - low(hiss)) * float(std::exp(-t / seconds));
    }
    return drum(name, rate, std::move(samples));
}

Instrument clap(const char* name, double rate) {
    std::vector<float> samples(sampleCount(rate, 0.3f));
    Noise noise(31);
    LowPass top(rate, 3500.0), low(rate, 700.0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        // Three quick slaps, then the room.
        const double slap = std::fmod(t, 0.011);
        const double envelope = t < 0.033 ? std::exp(-slap / 0.003) : std::exp(-(t - 0.033) / 0.07);
        const float hiss = top(noise.next());
        samples[i] = (hiss - low(hiss)) * float(envelope);
    }
    return drum(name, rate, std::move(samples));
}

Harmonics sawtooth(float brightness, float closing) {
    return [=](int k, float seconds) {
        // The cut-off, counted in harmonics, starts at 1 + brightness and closes exponentially
        // towards 1 at `closing` per second. Harmonic k gets 1/k, halved when k equals the
        // cut-off: with brightness 20 at time 0, harmonic 21 gets 1/42.
        const float cutoff = 1.0f + brightness * std::exp(-seconds * closing);
        return (1.0f / float(k)) / (1.0f + std::pow(float(k) / cutoff, 2.0f));
    };
}

Harmonics square(float brightness, float closing) {
    return [=](int k, float seconds) {
        // Even harmonics are silent; odd ones follow the same closing roll-off as sawtooth.
        if (k % 2 == 0)
            return 0.0f;
        const float cutoff = 1.0f + brightness * std::exp(-seconds * closing);
        return (1.0f / float(k)) / (1.0f + std::pow(float(k) / cutoff, 2.0f));
    };
}

Harmonics organ() {
    // Only harmonics 1 to 4 and 6 sound. The zeros for the others are skipped by additive().
    return [](int k, float) {
        switch (k) {
        case 1:
            return 1.0f;
        case 2:
            return 0.45f;
        case 3:
            return 0.22f;
        case 4:
            return 0.12f;
        case 6:
            return 0.05f;
        default:
            return 0.0f;
        }
    };
}

Instrument note(const char* name, double rate, int pitch, float seconds, float attack, float decay,
                const Harmonics& harmonics) {
    Instrument instrument;
    instrument.name = name;
    instrument.rate = rate;
    instrument.basePitch = pitch;
    instrument.samples.assign(sampleCount(rate, seconds), 0.0f);
    additive(instrument.samples, rate, frequencyOf(pitch), harmonics);
    for (std::size_t i = 0; i < instrument.samples.size(); ++i) {
        // The gain is rise (linear over the attack) times fall (e^-decay per second after the
        // attack) times tail (a 10 ms ramp to zero at the end). For a 1 s note, the tail is 0.5 at
        // t = 0.995.
        const float t = float(double(i) / rate);
        const float rise = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
        const float fall = std::exp(-std::max(0.0f, t - attack) * decay);
        const float tail = std::min(1.0f, (seconds - t) / 0.01f); // no click at the end
        instrument.samples[i] *= rise * fall * tail;
    }
    normalise(instrument.samples);
    return instrument;
}

Instrument loopedTone(const char* name, int pitch, int voices, const Harmonics& harmonics) {
    // The loop holds `kCycles` cycles of the middle voice and one more or one fewer of the others:
    // the voices drift apart by one cycle per loop, a slow chorus that repeats seamlessly.
    constexpr std::size_t kLength = 32768;
    constexpr int kCycles = 160;
    const double frequency = frequencyOf(pitch);
    Instrument instrument;
    instrument.name = name;
    // The rate makes 32768 samples hold exactly 160 cycles; for pitch 60 that is about 53582 Hz.
    instrument.rate = frequency * double(kLength) / kCycles;
    instrument.basePitch = pitch;
    instrument.samples.assign(kLength, 0.0f);
    // Voice 0 gets 160 cycles per loop, voice 1 gets 161 and voice 2 gets 159.
    voices = std::clamp(voices, 1, 3);
    for (int voice = 0; voice < voices; ++voice) {
        const int cycles = kCycles + (voice == 1 ? 1 : voice == 2 ? -1 : 0);
        additive(instrument.samples, instrument.rate, frequency, harmonics, double(cycles) / kLength);
    }
    normalise(instrument.samples);
    instrument.loopStart = 0;
    instrument.loopLength = kLength;
    return instrument;
}

Instrument loopedModTone(const char* name, int pitch, const Harmonics& harmonics) {
    const double frequency = frequencyOf(pitch);
    // The whole number of cycles (up to 64) whose length in samples is closest to an even integer.
    int bestCycles = 1;
    double bestError = 1e9;
    // The error is relative to the nearest even length. For pitch 60 a cycle is about 63.35
    // samples, so three cycles give 190.06 samples, an error of about 0.0003.
    for (int cycles = 1; cycles <= 64; ++cycles) {
        const double length = cycles * kModBaseRate / frequency;
        const double error = std::abs(length - 2.0 * std::round(length / 2.0)) / length;
        if (error < bestError) {
            bestError = error;
            bestCycles = cycles;
        }
    }
    // Four-channel modules count sample lengths in two-byte words, hence the even length. The tone
    // is then tuned to bestCycles/length cycles per sample, so its pitch is off by that relative
    // error.
    const auto length = std::size_t(2.0 * std::round(bestCycles * kModBaseRate / frequency / 2.0));
    Instrument instrument;
    instrument.name = name;
    instrument.rate = kModBaseRate;
    instrument.basePitch = pitch;
    instrument.samples.assign(length, 0.0f);
    additive(instrument.samples, kModBaseRate, frequency, harmonics, double(bestCycles) / double(length));
    normalise(instrument.samples);
    // loopStart keeps its default of 0, so the whole sample loops.
    instrument.loopLength = length;
    return instrument;
}

} // namespace demo::synth
