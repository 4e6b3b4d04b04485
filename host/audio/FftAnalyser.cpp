#include "host/audio/FftAnalyser.h"

#include <kiss_fftr.h>

#include <cmath>
#include <numbers>

namespace host::audio {

namespace {

// A full-scale sine at a bin centre puts amplitude x (sum of the window) / 2 into that bin; the
// periodic Hann window of N points sums to N / 2.
constexpr float kMagnitudeScale = 4.0f / kFftSize;

} // namespace

FftAnalyser::FftAnalyser() : config_(kiss_fftr_alloc(int(kFftSize), 0, nullptr, nullptr)) {
    for (std::uint32_t i = 0; i < kFftSize; ++i)
        window_[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kFftSize));
}

FftAnalyser::~FftAnalyser() {
    kiss_fftr_free(config_);
}

void FftAnalyser::transform(const float* samples, float* bins) {
    float windowed[kFftSize];
    kiss_fft_cpx frequencies[kFftSize / 2 + 1];
    for (std::uint32_t i = 0; i < kFftSize; ++i)
        windowed[i] = samples[i] * window_[i];
    if (!config_) { // KISS FFT could not allocate its tables
        for (std::uint32_t i = 0; i < kFftBins; ++i)
            bins[i] = 0.0f;
        return;
    }
    kiss_fftr(config_, windowed, frequencies);
    for (std::uint32_t i = 0; i < kFftBins; ++i)
        bins[i] = std::hypot(frequencies[i].r, frequencies[i].i) * kMagnitudeScale;
}

} // namespace host::audio
