// Decode and mix speed of the audio engine against the libraries' own tools, on the same files
// in the same run: a four-channel module against "openmpt123 --render", an Ogg Vorbis stream
// against libsndfile's own decode loop. Times are CPU times (openmpt123's is its process's user
// and system time), so that other work on the machine does not tilt the comparison; each reports
// "x_realtime", seconds of audio per CPU second. Pin it to one core: taskset -c 0 audio_bench.
//
// The engine side covers what playing costs: the file loaded, every frame decoded, mixed at the
// master volume, converted to 16-bit and kept for the FFT, the manual clock checking the state
// every piece. openmpt123 renders with the settings the engine maps the default flags to
// (linear interpolation, no volume ramping, stop at the end) into a 16-bit WAV file, and pays for
// starting its process.

#include "host/audio/Engine.h"
#include "tests/host/audio/proTrackerWriter.h"
#include "tests/support/childProcess.h"
#include "tests/support/temporaryFiles.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace host::audio;

// About a minute of each kind, written once into a temporary folder.
struct Media {
    std::string folder;
    std::string module;
    std::string ogg;
    double moduleSeconds = 0;
    double oggSeconds = 0;

    Media() {
        folder = testsupport::makeTemporaryDirectory("md-audio-bench");
        if (folder.empty())
            std::abort();
        module = folder + "/four-channels.mod";
        const testmedia::ProTrackerSong song{.rows = 64, .speed = 6, .orders = 8, .voices = 4};
        if (!testmedia::writeProTrackerModule(module, song))
            std::abort();
        moduleSeconds = double(testmedia::proTrackerFrames(song)) / kOutputRate;
        ogg = folder + "/stream.ogg";
        writeOgg(60);
        oggSeconds = 60;
    }
    ~Media() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A chord with some noise, so that the encoder has work like music gives it.
    void writeOgg(int seconds) const {
        SF_INFO info{};
        info.samplerate = int(kOutputRate);
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* file = sf_open(ogg.c_str(), SFM_WRITE, &info);
        if (!file)
            std::abort();
        std::minstd_rand random(7);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        std::vector<float> frames(2 * 4096);
        for (std::int64_t done = 0; done < std::int64_t(seconds) * kOutputRate; done += 4096) {
            for (std::size_t i = 0; i < 4096; ++i) {
                const double t = double(done + std::int64_t(i)) / kOutputRate;
                const double chord = 0.2 * (std::sin(2 * std::numbers::pi * 220 * t) +
                                            std::sin(2 * std::numbers::pi * 277.2 * t) +
                                            std::sin(2 * std::numbers::pi * 329.6 * t));
                frames[2 * i] = float(chord) + noise(random);
                frames[2 * i + 1] = float(chord) + noise(random);
            }
            sf_writef_float(file, frames.data(), 4096);
        }
        sf_close(file);
    }
};

const Media& media() {
    static const Media instance;
    return instance;
}

// Plays one file to its end on the engine's manual clock; frames heard.
std::uint64_t playThrough(Engine& engine, Handle channel) {
    std::vector<std::int16_t> out(2 * 1024);
    engine.channelPlay(channel, true);
    while (engine.channelIsActive(channel) == kActivePlaying)
        engine.advance(1024, out.data());
    benchmark::DoNotOptimize(out.data());
    return engine.channelGetPosition(channel, kPositionBytes) / kBytesPerFrame;
}

void reportRealTime(benchmark::State& state, double audioSeconds) {
    state.counters["x_realtime"] =
        benchmark::Counter(audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EngineModule(benchmark::State& state) {
    (void)media(); // generate the test media outside the timed loop
    Engine engine;
    if (!engine.initManualClock())
        return state.SkipWithError("engine does not start");
    for (auto _ : state) {
        const Handle channel = engine.musicLoad(media().module.c_str(), 0, 0, kMusicPrescan, 0);
        if (channel == 0)
            return state.SkipWithError("module does not load");
        benchmark::DoNotOptimize(playThrough(engine, channel));
        engine.musicFree(channel);
    }
    reportRealTime(state, media().moduleSeconds);
}
BENCHMARK(BM_EngineModule)->Unit(benchmark::kMillisecond);

void BM_Openmpt123Render(benchmark::State& state) {
    const std::string output = media().folder + "/rendered.wav";
    const std::vector<std::string> arguments = {
        "--quiet",   "--render",   "--force",     "--no-float",       "--samplerate",
        "44100",     "--channels", "2",           "--filter",         "2",
        "--ramping", "0",          "--ctl",       "play.at_end=stop", "--output-type",
        "wav",       "--",         media().module};
    testsupport::ChildOptions options;
    options.searchPath = true;
    for (auto _ : state) {
        testsupport::ChildProcess child;
        if (!child.start("openmpt123", arguments, options))
            return state.SkipWithError("openmpt123 is not installed");
        const std::optional<testsupport::ChildExit> end = child.wait();
        if (!end || !end->exited || end->code != 0)
            return state.SkipWithError("openmpt123 failed");
        state.SetIterationTime(end->cpuSeconds);
    }
    reportRealTime(state, media().moduleSeconds);
}
BENCHMARK(BM_Openmpt123Render)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_EngineOggStream(benchmark::State& state) {
    Engine engine;
    if (!engine.initManualClock())
        return state.SkipWithError("engine does not start");
    for (auto _ : state) {
        const Handle channel = engine.streamCreateFile(media().ogg.c_str(), 0, 0, kStreamPrescan);
        if (channel == 0)
            return state.SkipWithError("stream does not load");
        benchmark::DoNotOptimize(playThrough(engine, channel));
        engine.streamFree(channel);
    }
    reportRealTime(state, media().oggSeconds);
}
BENCHMARK(BM_EngineOggStream)->Unit(benchmark::kMillisecond);

// libsndfile's own loop: open, read floats to the end, close.
void BM_SndfileDecodeOgg(benchmark::State& state) {
    std::vector<float> frames(2 * 4096);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(media().ogg.c_str(), SFM_READ, &info);
        if (!file)
            return state.SkipWithError("libsndfile cannot open the stream");
        while (sf_readf_float(file, frames.data(), 4096) > 0)
            benchmark::DoNotOptimize(frames.data());
        sf_close(file);
    }
    reportRealTime(state, media().oggSeconds);
}
BENCHMARK(BM_SndfileDecodeOgg)->Unit(benchmark::kMillisecond);

// What a visualizer pays per analysis.
void BM_ChannelGetDataFft512(benchmark::State& state) {
    Engine engine;
    if (!engine.initManualClock())
        return state.SkipWithError("engine does not start");
    const Handle channel = engine.musicLoad(media().module.c_str(), 0, 0, kMusicPrescan | kSampleLoop, 0);
    engine.channelPlay(channel, true);
    engine.advance(4096);
    std::vector<float> bins(kFftBins);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.channelGetData(channel, bins.data(), kDataFft512));
}
BENCHMARK(BM_ChannelGetDataFft512);

} // namespace

BENCHMARK_MAIN();
