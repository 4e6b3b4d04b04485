#pragma once
// Shared pieces of the visualizer tests: songs made of generated signals (float WAV files, so the
// engine's FFT sees exactly what was generated), played on the engine's manual clock; visualizers
// loaded from their records; an off-screen screen for pixel checks.

#include "effectsTestSupport.h"

#include "effects/TextureCache.h"
#include "effects/Visualizer.h"
#include "host/gfx/gfxTestSupport.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace effectstest {

using Signal = std::function<float(std::int64_t frame)>;

// A sine at the centre of FFT bin `bin` (bin × 44100 / 512 Hz): whole periods in 512 frames, so the
// Hann-windowed FFT reads `amplitude` in the bin, half of it in each neighbour and nothing elsewhere.
inline float binTone(int bin, float amplitude, std::int64_t frame) {
    return amplitude * float(std::sin(2.0 * std::numbers::pi * double((bin * frame) % 512) / 512.0));
}

// `frames` frames of `signal` in both channels of a 32-bit float WAV file at 44100 Hz.
inline bool writeSignal(const std::string& path, std::int64_t frames, const Signal& signal) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(std::size_t(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i)
        samples[std::size_t(2 * i)] = samples[std::size_t(2 * i + 1)] = signal(i);
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// The analysis part of a visualizer record.
struct Analysis {
    std::int32_t bandCount = 0;
    std::int32_t barCount = 0;
    float scale = 1.0f;
    bool linear = false;
    float ceiling = 1.0f;
};

// Where the effect lies (normalised device units) and how it fades (sample frames).
struct Placement {
    float x = -1.0f, y = 1.0f, width = 2.0f, height = 2.0f;
    std::int32_t fadeIn = 0, fadeOut = 0;
};

// The common part and the analysis part of a record.
inline RecordBytes visualizerRecord(const Placement& at, const Analysis& analysis) {
    RecordBytes record;
    record.f32(at.x).f32(at.y).f32(at.width).f32(at.height).i32(at.fadeIn).i32(at.fadeOut);
    record.i32(analysis.bandCount).i32(analysis.barCount).f32(analysis.scale);
    record.bytes += char(analysis.linear ? 1 : 0);
    record.f32(analysis.ceiling);
    return record;
}

// A working directory with a "music" folder, the audio engine on its manual clock, a scene with
// one layer and, on request, an off-screen screen.
class VisualizerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = testsupport::makeTemporaryDirectory("md-visualizer");
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(std::filesystem::create_directory(folder / "music"));
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        fixture = std::make_unique<SceneFixture>();
        ASSERT_TRUE(disk().audioEngine.initManualClock());
    }
    void TearDown() override {
        fixture.reset(); // the effects go before the device
        std::filesystem::current_path(previousDirectory);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    effects::DiskState& disk() { return fixture->disk; }
    audio::Player& player() { return fixture->disk.player; }

    // A song of `frames` frames of `signal`, appended to the song list.
    void addSong(const std::string& name, std::int64_t frames, const Signal& signal) {
        ASSERT_TRUE(writeSignal((folder / "music" / name).string(), frames, signal));
        player().AddSong(name.c_str(), name.c_str(), 0, true);
    }
    // Plays `signal` as the only song from its start, then lets `frames` frames be heard.
    void play(const Signal& signal, std::uint32_t frames = 0, std::int64_t length = 10 * 44100) {
        addSong("signal.wav", length, signal);
        player().RunCommand(audio::kCommandPlay, 0);
        advance(frames);
    }
    void advance(std::uint32_t frames) {
        if (frames > 0) {
            ASSERT_TRUE(disk().audioEngine.advance(frames));
        }
    }

    // An off-screen back buffer of width × height pixels for the effects made after it.
    void useScreen(std::uint32_t width, std::uint32_t height) {
        ASSERT_TRUE(screen.create(width, height));
        screen.applyApplicationStates();
        device = screen.device;
    }

    // A visualizer of class E made as the factory makes it and loaded from `record`; with
    // `refusal`, a record the reader must refuse with an error holding that text.
    template <typename E> E* load(const RecordBytes& record, const char* refusal = nullptr) {
        auto* effect = new E(device, fixture->layer);
        effect->Rebuild();
        EXPECT_TRUE(fixture->layer->addEffect(effect));
        ByteReader bytes(record.bytes);
        effects::TextureCache cache(device);
        vfs::ZipArchive archive;
        effect->Load(cache, bytes.reader, archive);
        if (refusal) {
            EXPECT_TRUE(bytes.reader.failed());
            EXPECT_NE(std::string(bytes.reader.error()).find(refusal), std::string::npos)
                << bytes.reader.error();
            return effect;
        }
        EXPECT_FALSE(bytes.reader.failed()) << bytes.reader.error();
        EXPECT_EQ(bytes.reader.offset(), record.bytes.size()) << "the record is read to its end";
        return effect;
    }

    // One frame of `effect` over black, after a draw that leaves stage 0 reading the texture (as
    // the textured effects do); the back buffer, top row first.
    std::vector<std::uint32_t> frame(effects::Effect& effect, std::int32_t elapsed, std::int32_t globalTime) {
        screen.device->BeginScene();
        screen.device->Clear(0, nullptr, host::gfx::D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        gfxtest::setTextureStages(*screen.device, false);
        effect.Draw(elapsed, 1000000, globalTime);
        screen.device->EndScene();
        screen.device->Present();
        return screen.frame();
    }
    [[nodiscard]] std::uint32_t pixel(const std::vector<std::uint32_t>& pixels, int x, int y) const {
        return screen.pixel(pixels, x, y) | 0xFF000000u;
    }

    std::filesystem::path folder;
    std::filesystem::path previousDirectory;
    gfxtest::OffscreenDevice screen;
    host::gfx::Device* device = nullptr;
    std::unique_ptr<SceneFixture> fixture;
};

// The vertices of a visualizer's mesh, for comparing before and after.
inline std::vector<std::uint32_t> meshWords(const effects::ColourVertex* mesh, std::size_t vertices) {
    const auto* words = reinterpret_cast<const std::uint32_t*>(mesh);
    return {words, words + vertices * 4};
}

} // namespace effectstest
