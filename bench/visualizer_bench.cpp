// Frames of the four visualizers, off screen, while a generated song plays on the audio engine's
// manual clock.
//
// Scene frame: one layer with a plasma of 64 x 64 cells, 256 weaving EQ bars, a bouncing EQ of 32
// bars and a beat flower over an 853 x 480 back buffer; each iteration is a whole frame (clear,
// the layer's Draw calls, present) with the song 735 sample frames further on, so every
// visualizer fetches and analyses the FFT in every frame. The clock's mixing is not timed.
// Empty frame: the same frame without visualizers, for comparison.
// Per visualizer: one visualizer's Draw without a device (analysis and mesh work only).
// "CPU" is the drawing thread's time; the rasteriser's own threads (llvmpipe without a GPU) show
// in the wall time only.

#include "effects/BeatFlowerVisualizer.h"
#include "effects/BouncingEQVisualizer.h"
#include "effects/DiskState.h"
#include "effects/PlasmaVisualizer.h"
#include "effects/RecordReader.h"
#include "effects/Scene.h"
#include "effects/TextureCache.h"
#include "effects/VerticalEQBarsVisualizer.h"
#include "host/gfx/Device.h"
#include "host/gfx/Direct3D.h"
#include "vfs/MemoryStream.h"
#include "vfs/ZipArchive.h"

#include "offscreenDevice.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace gfx = host::gfx;

constexpr int kWidth = 853;
constexpr int kHeight = 480;
constexpr std::uint32_t kFrameStep = 735; // sample frames per frame: an analysis every frame
constexpr std::int64_t kSongFrames = 20 * 44100;

struct Record {
    std::string bytes;
    Record& i32(std::int32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((std::uint32_t(value) >> shift) & 0xFF);
        return *this;
    }
    Record& f32(float value) {
        std::int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return i32(bits);
    }
    // The common part and the analysis part.
    Record& head(float x, float y, float width, float height, std::int32_t bands, std::int32_t bars) {
        f32(x).f32(y).f32(width).f32(height).i32(0).i32(0);
        i32(bands).i32(bars).f32(1.0f);
        bytes += '\0'; // logarithmic
        return f32(0.1f);
    }
};

// A tone sweeping from 100 Hz to 8 kHz twice a second with a beat every half second.
bool writeSong(const std::string& path) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(std::size_t(kSongFrames) * 2);
    double phase = 0.0;
    for (std::int64_t n = 0; n < kSongFrames; ++n) {
        const double t = double(n % 22050) / 22050.0;
        phase += 2.0 * std::numbers::pi * (100.0 + 7900.0 * t) / 44100.0;
        const float beat = n % 22050 < 2205 ? 0.9f : 0.3f;
        samples[std::size_t(2 * n)] = samples[std::size_t(2 * n + 1)] = beat * float(std::sin(phase));
    }
    const bool written = sf_writef_float(file, samples.data(), kSongFrames) == kSongFrames;
    return sf_close(file) == 0 && written;
}

// A working directory with the song, the engine on its manual clock playing it, and a layer.
class VisualizerScene {
  public:
    // With `onScreen` false the effects have no device: their Draw analyses and builds meshes only.
    bool create(bool onScreen) {
        char pattern[] = "/tmp/md-visualizer-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            return false;
        folder_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::create_directory(folder_ / "music");
        std::filesystem::current_path(folder_);
        if (!writeSong("music/song.wav"))
            return false;

        if (onScreen && !createDevice())
            return false;
        disk_ = std::make_unique<effects::DiskState>();
        if (!disk_->audioEngine.initManualClock())
            return false;
        disk_->player.AddSong("song.wav", "Song", 0, true);
        disk_->player.RunCommand(audio::kCommandPlay, 0);
        scene_ = std::make_unique<effects::Scene>(*disk_, device_);
        layer_ = scene_->addLayer();
        return layer_ && layer_->addInterval(0, 0x7FFFFFFF);
    }

    ~VisualizerScene() {
        scene_.reset(); // the effects go with their scene
        disk_.reset();
        if (device_)
            device_->Release();
        if (direct3d_)
            direct3d_->Release();
        if (!folder_.empty()) {
            std::filesystem::current_path(previous_);
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    // An effect of class E loaded from `record`, appended to the layer.
    template <typename E> E* add(const Record& record) {
        auto* effect = new E(device_, layer_);
        if (!layer_->addEffect(effect))
            return nullptr;
        vfs::MemoryStream stream;
        if (!stream.openPointer(record.bytes.data(), record.bytes.size()))
            return nullptr;
        effects::RecordReader reader(stream, "musicdisk.cfg");
        effects::TextureCache cache(device_);
        vfs::ZipArchive archive;
        effect->Load(cache, reader, archive);
        stream.close();
        return reader.failed() ? nullptr : effect;
    }

    // The song kFrameStep sample frames on (from its start again near its end).
    void advance() {
        if (disk_->player.CurrentSongFrames() > kSongFrames - 44100)
            disk_->player.RunCommand(audio::kCommandPlaySong, 0);
        (void)disk_->audioEngine.advance(kFrameStep);
    }

    // One whole frame of the layer at scene time `time`.
    void drawFrame(std::int32_t time) {
        device_->BeginScene();
        device_->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        layer_->DrawAt(time, time);
        device_->EndScene();
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }

  private:
    bool createDevice() { return benchsupport::createOffscreenDevice(kWidth, kHeight, direct3d_, device_); }

    std::filesystem::path folder_;
    std::filesystem::path previous_;
    gfx::Direct3D* direct3d_ = nullptr;
    gfx::Device* device_ = nullptr;
    std::unique_ptr<effects::DiskState> disk_;
    std::unique_ptr<effects::Scene> scene_;
    effects::Layer* layer_ = nullptr;
};

Record plasmaRecord() {
    Record record;
    record.head(-1.0f, 1.0f, 1.0f, 1.0f, 6, 0).i32(64).i32(64);
    return record;
}
Record weavingRecord() {
    Record record;
    record.head(0.0f, 1.0f, 1.0f, 1.0f, 0, 256).f32(1.0f).i32(-65536).i32(-1).i32(-8421632).f32(0.01f);
    return record;
}
Record bouncingRecord() {
    Record record;
    record.head(-1.0f, 0.0f, 2.0f, 1.0f, 0, 32).f32(1.0f).i32(-16776961).i32(-65536).f32(0.005f);
    return record;
}
Record flowerRecord() {
    Record record;
    record.head(-1.0f, 1.0f, 2.0f, 2.0f, 6, 36);
    return record;
}

void BM_VisualizerSceneFrame(benchmark::State& state) {
    VisualizerScene scene;
    if (!scene.create(true) || !scene.add<effects::PlasmaVisualizer>(plasmaRecord()) ||
        !scene.add<effects::VerticalEQBarsVisualizer>(weavingRecord()) ||
        !scene.add<effects::BouncingEQVisualizer>(bouncingRecord()) ||
        !scene.add<effects::BeatFlowerVisualizer>(flowerRecord())) {
        state.SkipWithError("no off-screen device, song or visualizers");
        return;
    }
    std::int32_t time = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.advance();
        time += std::int32_t(kFrameStep) + 1; // an animation step every frame
        state.ResumeTiming();
        scene.drawFrame(time);
    }
}
BENCHMARK(BM_VisualizerSceneFrame)->Unit(benchmark::kMicrosecond);

// The same frame with an empty layer (clear and present only), for comparison.
void BM_EmptySceneFrame(benchmark::State& state) {
    VisualizerScene scene;
    if (!scene.create(true)) {
        state.SkipWithError("no off-screen device or song");
        return;
    }
    std::int32_t time = 0;
    for (auto _ : state)
        scene.drawFrame(time += std::int32_t(kFrameStep) + 1);
}
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);

// One visualizer's Draw, analysis included, without a device: argument 0 plasma, 1 weaving bars,
// 2 bouncing EQ, 3 beat flower.
void BM_VisualizerDrawWithoutDevice(benchmark::State& state) {
    VisualizerScene scene;
    effects::Effect* effect = nullptr;
    if (scene.create(false)) {
        switch (state.range(0)) {
        case 0:
            effect = scene.add<effects::PlasmaVisualizer>(plasmaRecord());
            break;
        case 1:
            effect = scene.add<effects::VerticalEQBarsVisualizer>(weavingRecord());
            break;
        case 2:
            effect = scene.add<effects::BouncingEQVisualizer>(bouncingRecord());
            break;
        default:
            effect = scene.add<effects::BeatFlowerVisualizer>(flowerRecord());
            break;
        }
    }
    if (!effect) {
        state.SkipWithError("no song or visualizer");
        return;
    }
    std::int32_t time = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.advance();
        time += std::int32_t(kFrameStep) + 1;
        state.ResumeTiming();
        effect->Draw(time, 1000000, time);
    }
}
BENCHMARK(BM_VisualizerDrawWithoutDevice)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
