// "Drift": forty seconds of ambient music rendered sample by sample: a warm pad through four slow
// chords, a soft sub bass, bell notes from frequency modulation, a ping-pong echo and a small
// room reverb.

#include "demo/songs.h"
#include "demo/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace demo {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr double kSeconds = 40.0;
constexpr double kChordSeconds = 10.0;
constexpr double kEighth = 60.0 / 96.0 / 2.0; // seconds at 96 beats per minute

struct Chord {
    int root;               // the sub bass
    std::array<int, 5> pad; // 0 for an unused voice
    std::array<int, 5> bells;
};

// Dmaj9, Bm11, Gmaj7(#11), Asus4.
constexpr Chord kChords[4] = {
    {38, {50, 57, 64, 66, 73}, {78, 81, 85, 88, 90}},
    {35, {47, 54, 62, 64, 69}, {74, 78, 81, 83, 86}},
    {31, {43, 62, 66, 69, 73}, {74, 78, 79, 83, 85}},
    {33, {45, 64, 69, 74, 0}, {76, 81, 83, 86, 88}},
};

// A sawtooth with its step smoothed (polynomial band-limiting), so it does not alias.
class Saw {
  public:
    float next(double frequency) {
        const double step = frequency / kStreamRate;
        phase_ += step;
        if (phase_ >= 1.0)
            phase_ -= 1.0;
        double value = 2.0 * phase_ - 1.0;
        if (phase_ < step) {
            const double t = phase_ / step;
            value -= t + t - t * t - 1.0;
        } else if (phase_ > 1.0 - step) {
            const double t = (phase_ - 1.0) / step;
            value -= t * t + t + t + 1.0;
        }
        return float(value);
    }
    void start(double phase) { phase_ = phase; }

  private:
    double phase_ = 0.0;
};

// A feedback comb or all-pass delay line for the reverb.
class Delay {
  public:
    explicit Delay(std::size_t length) : buffer_(length, 0.0f) {}
    float comb(float input, float feedback, float damping) {
        const float out = buffer_[at_];
        filtered_ = out * (1.0f - damping) + filtered_ * damping;
        buffer_[at_] = input + filtered_ * feedback;
        at_ = (at_ + 1) % buffer_.size();
        return out;
    }
    float allPass(float input) {
        const float delayed = buffer_[at_];
        const float out = delayed - 0.5f * input;
        buffer_[at_] = input + 0.5f * delayed;
        at_ = (at_ + 1) % buffer_.size();
        return out;
    }

  private:
    std::vector<float> buffer_;
    std::size_t at_ = 0;
    float filtered_ = 0.0f;
};

// A small room: four parallel combs into two all-passes, with different lengths per side.
class Room {
  public:
    explicit Room(std::size_t spread)
        : combs_{Delay(1557 + spread), Delay(1617 + spread), Delay(1491 + spread), Delay(1422 + spread)},
          allPasses_{Delay(556 + spread), Delay(441 + spread)} {}
    float operator()(float input) {
        float sum = 0.0f;
        for (Delay& comb : combs_)
            sum += comb.comb(input, 0.8f, 0.3f);
        return allPasses_[1].allPass(allPasses_[0].allPass(sum * 0.25f));
    }

  private:
    std::array<Delay, 4> combs_;
    std::array<Delay, 2> allPasses_;
};

// Gain of chord `index` at `time`: a slow swell in, and a release that overlaps the next chord.
float chordGain(int index, double time) {
    const double start = index * kChordSeconds, end = start + kChordSeconds;
    if (time < start || time > end + 3.0)
        return 0.0f;
    const double in = std::min(1.0, (time - start) / 2.5);
    const double out = time < end ? 1.0 : 1.0 - (time - end) / 3.0;
    return float(in * in * (3 - 2 * in) * out);
}

constexpr double kBellSeconds = 3.5;

struct Bell {
    double start = -100.0; // seconds
    double frequency = 0.0;
    float pan = 0.5f; // 0 left, 1 right
};

} // namespace

std::vector<float> renderDrift() {
    const auto frames = std::size_t(kSeconds * kStreamRate);
    std::vector<float> out(frames * 2, 0.0f);

    // Bell notes: a fixed walk through the chord's tones, on most eighths of the second half of
    // each bar and a few of the first.
    std::vector<Bell> bells;
    static constexpr int kWalk[16] = {0, -1, 2, -1, 1, -1, 3, 2, -1, 4, -1, 2, 1, -1, 3, -1};
    for (int eighth = 0; eighth * kEighth < kSeconds - 5.0; ++eighth) {
        const double time = eighth * kEighth;
        if (time < 3.0)
            continue; // the pad comes in alone
        const int step = kWalk[(eighth * 5 + eighth / 16) % 16];
        if (step < 0)
            continue;
        const Chord& chord = kChords[std::min(3, int(time / kChordSeconds))];
        bells.push_back({time, synth::frequencyOf(chord.bells[std::size_t(step)]), eighth % 2 ? 0.3f : 0.7f});
    }

    std::array<std::array<Saw, 10>, 4> padVoices; // per chord: two detuned saws per note
    for (auto& voices : padVoices)
        for (std::size_t i = 0; i < voices.size(); ++i)
            voices[i].start(0.137 * double(i));
    float lowLeft = 0, lowRight = 0, lowLeft2 = 0, lowRight2 = 0;
    const auto echoFrames = std::size_t(3 * kEighth * kStreamRate);
    std::vector<float> echoLeft(echoFrames, 0.0f), echoRight(echoFrames, 0.0f);
    Room roomLeft(0), roomRight(23);
    double subPhase = 0.0;
    std::size_t firstBell = 0;

    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double time = double(frame) / kStreamRate;
        float left = 0.0f, right = 0.0f;

        // Pad: detuned saws, the lower note of each pair leaning left.
        for (int index = 0; index < 4; ++index) {
            const float gain = chordGain(index, time);
            if (gain <= 0.0f)
                continue;
            for (std::size_t note = 0; note < 5; ++note) {
                if (kChords[index].pad[note] == 0)
                    continue;
                const double frequency = synth::frequencyOf(kChords[index].pad[note]);
                left += gain * padVoices[std::size_t(index)][note * 2].next(frequency * 0.996);
                right += gain * padVoices[std::size_t(index)][note * 2 + 1].next(frequency * 1.004);
            }
        }
        // Two one-pole stages whose cut-off breathes slowly between about 500 and 1700 Hz.
        const double cutoff = 1100.0 + 600.0 * std::sin(kTau * time / 13.0);
        const auto coefficient = float(1.0 - std::exp(-kTau * cutoff / kStreamRate));
        lowLeft += coefficient * (left - lowLeft);
        lowRight += coefficient * (right - lowRight);
        lowLeft2 += coefficient * (lowLeft - lowLeft2);
        lowRight2 += coefficient * (lowRight - lowRight2);
        left = 0.06f * lowLeft2;
        right = 0.06f * lowRight2;

        // Sub bass: a sine on the chord's root, following the pad's swells.
        for (int index = 0; index < 4; ++index)
            if (const float gain = chordGain(index, time); gain > 0.0f) {
                if (index == std::min(3, int(time / kChordSeconds)))
                    subPhase += synth::frequencyOf(kChords[index].root) / kStreamRate;
                const auto sub = float(0.16 * gain * std::sin(kTau * subPhase));
                left += sub;
                right += sub;
                break;
            }

        // Bells: a sine carrier with a sine modulator at 3.5 times its frequency; the modulation
        // index falls faster than the volume, so each strike starts bright and turns round.
        float bellLeft = 0.0f, bellRight = 0.0f;
        while (firstBell < bells.size() && time - bells[firstBell].start > kBellSeconds)
            ++firstBell; // bells are in time order: the ones before this have died away
        for (std::size_t i = firstBell; i < bells.size() && bells[i].start <= time; ++i) {
            const Bell& bell = bells[i];
            const double age = time - bell.start;
            const double index = 2.2 * std::exp(-age * 3.0);
            const double modulator = std::sin(kTau * bell.frequency * 3.5 * age);
            const auto value = float(0.09 * std::exp(-age * 1.4) * std::min(1.0, age / 0.002) *
                                     std::sin(kTau * bell.frequency * age + index * modulator));
            bellLeft += value * (1.0f - bell.pan);
            bellRight += value * bell.pan;
        }
        // Ping-pong echo: each side's echo feeds the other.
        const std::size_t at = frame % echoFrames;
        const float echoedLeft = echoLeft[at], echoedRight = echoRight[at];
        echoLeft[at] = bellLeft + 0.45f * echoedRight;
        echoRight[at] = bellRight + 0.45f * echoedLeft;
        left += bellLeft + 0.5f * echoedLeft;
        right += bellRight + 0.5f * echoedRight;

        left += 0.35f * roomLeft(left);
        right += 0.35f * roomRight(right);

        // Fade in over 2 s and out over the last 4 s.
        const double fade = std::min({1.0, time / 2.0, (kSeconds - time) / 4.0});
        out[frame * 2] = float(fade) * left;
        out[frame * 2 + 1] = float(fade) * right;
    }
    // Soft limit, then bring the loudest sample to about -5 dB, near the modules' loudness.
    for (float& value : out)
        value = std::tanh(value * 1.2f);
    synth::normalise(out, 0.55f);
    return out;
}

} // namespace demo
