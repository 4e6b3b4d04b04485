// Composes the demo disk's songs into FOLDER/music and checks each one by reading it back:
//
//   demo_songs FOLDER
//
//   night-drive.mod   four-channel module
//   city-lights.xm    eight-channel extended module
//   drift.ogg         Ogg Vorbis stream, stereo, 44100 Hz
//
// A song that the module library or the sound-file library does not read back, or whose length
// lies outside its intended range, fails the program and so the build.

#include "demo/songs.h"

#include <libopenmpt/libopenmpt.hpp>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Accepted lengths in seconds: modules are judged by the module library's own duration, the Ogg
// stream by its frame count over its sample rate after it is read back.
constexpr double kShortestModule = 30.0, kLongestModule = 90.0; // seconds
constexpr double kShortestStream = 20.0, kLongestStream = 60.0;

// Closing before testing the stream means a failure to flush the last buffered bytes also counts
// as a failed write, not only a failed open or write.
bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

// Loads the module from `bytes`, plays it through to the end and reports its length and level.
bool checkModule(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    try {
        // The module constructor throws on bytes it cannot parse; the catch below reports that as
        // a failed check instead of ending the program.
        openmpt::module module(bytes);
        // This is the library's estimate from the song's orders and patterns; the render loop
        // below measures the length separately so the two can be compared.
        const double seconds = module.get_duration_seconds();
        std::vector<float> buffer(2 * 4096);
        float peak = 0.0f;
        std::size_t frames = 0;
        // Renders stereo at 44100 Hz in blocks of 4096 frames; the call returns the frames
        // produced, and zero ends the loop once the song is over.
        while (const std::size_t count = module.read_interleaved_stereo(44100, 4096, buffer.data())) {
            frames += count;
            for (std::size_t i = 0; i < count * 2; ++i)
                peak = std::max(peak, std::abs(buffer[i]));
        }
        std::printf("%s: %s, %d channels, %.1f s, %zu bytes, peak %.2f\n", path.filename().c_str(),
                    module.get_metadata("type_long").c_str(), module.get_num_channels(), seconds,
                    bytes.size(), double(peak));
        // Fails on an estimate outside 30 to 90 s, or when the rendered length differs from it by
        // more than a second: 2 646 000 rendered frames are 60.0 s, so an estimate of 61.5 s
        // fails.
        if (seconds < kShortestModule || seconds > kLongestModule ||
            std::abs(double(frames) / 44100.0 - seconds) > 1.0) {
            std::fprintf(stderr, "%s: plays %.1f s, not %.0f to %.0f s\n", path.c_str(), seconds,
                         kShortestModule, kLongestModule);
            return false;
        }
        // A peak under a tenth of full scale, over both channels and the whole song, is treated as
        // nearly silent.
        if (peak < 0.1f) {
            std::fprintf(stderr, "%s: is nearly silent (peak %.3f)\n", path.c_str(), double(peak));
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: the module library does not load it: %s\n", path.c_str(), error.what());
        return false;
    }
}

bool writeModule(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // An empty vector is what writeMod returns after printing its reason, so it fails here without
    // a second message; the file is written only after the check passes.
    return !bytes.empty() && checkModule(path, bytes) && writeFile(path, bytes);
}

// Encodes interleaved stereo as Ogg Vorbis, then opens the file again to check what was written.
bool writeStream(const std::filesystem::path& path, const std::vector<float>& samples) {
    // For writing, rate, channel count and format must be set before sf_open; the zero
    // initialisation leaves every other field at zero.
    SF_INFO info{};
    info.samplerate = demo::kStreamRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: cannot be created: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    double quality = 0.5; // 0 (smallest) to 1 (best)
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    // The samples interleave left and right, so there are half as many frames as floats; an odd
    // trailing float is dropped by the division.
    const auto frames = sf_count_t(samples.size() / 2);
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    // The close result counts as well, since the encoder may still be writing its final data when
    // the file is closed.
    const int closed = sf_close(file);
    if (written != frames || closed != 0) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return false;
    }

    // In read mode sf_open fills this from the file, so the values checked below are the ones
    // stored, not the ones requested.
    SF_INFO readInfo{};
    file = sf_open(path.c_str(), SFM_READ, &readInfo);
    if (!file) {
        std::fprintf(stderr, "%s: the sound-file library does not read it back: %s\n", path.c_str(),
                     sf_strerror(nullptr));
        return false;
    }
    sf_close(file);
    // For example, 1 323 000 frames at 44100 Hz read back as 30.0 s, inside the 20 to 60 s range.
    const double seconds = double(readInfo.frames) / readInfo.samplerate;
    std::printf("%s: Ogg Vorbis, %d channels, %d Hz, %.1f s, %ju bytes\n", path.filename().c_str(),
                readInfo.channels, readInfo.samplerate, seconds,
                std::uintmax_t(std::filesystem::file_size(path)));
    if (readInfo.channels != 2 || readInfo.samplerate != demo::kStreamRate || seconds < kShortestStream ||
        seconds > kLongestStream) {
        std::fprintf(stderr, "%s: reads back as %d channels at %d Hz for %.1f s\n", path.c_str(),
                     readInfo.channels, readInfo.samplerate, seconds);
        return false;
    }
    return true;
}

} // namespace

// The argument is the output root; songs go into its music subfolder, created with any missing
// parents. Exit code 2 means wrong usage, 1 any other failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "music";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    demo::TrackerSong nightDrive, cityLights;
    // Both songs are composed before anything is written, so a composing failure leaves the folder
    // without new files.
    if (!demo::composeNightDrive(nightDrive) || !demo::composeCityLights(cityLights))
        return 1;
    // The chain stops at the first failure, so a later song is neither checked nor written; the
    // stream is only rendered once both modules have passed.
    const bool ok = writeModule(folder / "night-drive.mod", demo::writeMod(nightDrive)) &&
                    writeModule(folder / "city-lights.xm", demo::writeXm(cityLights)) &&
                    writeStream(folder / "drift.ogg", demo::renderDrift());
    return ok ? 0 : 1;
}
