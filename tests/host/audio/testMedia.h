#pragma once
// Media for the audio tests, written into a temporary folder: sampled audio through libsndfile,
// tracker modules through proTrackerWriter.h.

#include "proTrackerWriter.h"
#include "tests/support/temporaryFiles.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace testmedia {

struct Tone {
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    int rate = 44100;
    int channels = 2;
    std::int64_t frames = 4410;
    double frequency = 0; // Hz; 0: silence
    double amplitude = 0.5;
};

// Writes `tone` as a sine in every channel; false when libsndfile cannot write that format.
inline bool writeTone(const std::string& path, const Tone& tone) {
    SF_INFO info{};
    info.samplerate = tone.rate;
    info.channels = tone.channels;
    info.format = tone.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> frames(std::size_t(tone.channels) * 1024);
    for (std::int64_t done = 0; done < tone.frames;) {
        const std::int64_t count = std::min<std::int64_t>(1024, tone.frames - done);
        for (std::int64_t i = 0; i < count; ++i) {
            const double t = double(done + i) / tone.rate;
            const auto value = float(tone.amplitude * std::sin(2 * std::numbers::pi * tone.frequency * t));
            for (int c = 0; c < tone.channels; ++c)
                frames[std::size_t(i * tone.channels + c)] = value;
        }
        if (sf_writef_float(file, frames.data(), count) != count) {
            sf_close(file);
            return false;
        }
        done += count;
    }
    return sf_close(file) == 0;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
  public:
    TemporaryFolder() : path_(testsupport::makeTemporaryDirectory("md-audio")) {}
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

} // namespace testmedia
