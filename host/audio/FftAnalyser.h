#pragma once
// host/audio: FftAnalyser
//
// PLATFORM:     the audio library's 512-sample FFT of a channel's data.
// BUILT ON:     KISS FFT (real-input transform, float).
// LIMITATIONS:  512 samples only; one transform at a time per object (KISS FFT keeps scratch space
//               in its configuration).
// LEAVES OUT:   other FFT sizes, complex output, per-channel (non-mono) transforms.

#include "host/audio/constants.h"

struct kiss_fftr_state;

namespace host::audio {

class FftAnalyser {
  public:
    FftAnalyser();
    ~FftAnalyser();
    FftAnalyser(const FftAnalyser&) = delete;
    FftAnalyser& operator=(const FftAnalyser&) = delete;

    // Magnitudes of the Hann-windowed `samples` (kFftSize of them, oldest first) into `bins`
    // (kFftBins, bin 0 lowest), scaled so that a full-scale sine at a bin's centre frequency reads
    // 1.0 in that bin.
    void transform(const float* samples, float* bins);

  private:
    kiss_fftr_state* config_;
    float window_[kFftSize];
};

} // namespace host::audio
