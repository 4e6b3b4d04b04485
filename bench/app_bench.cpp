// Start-up and frames of a disk, off screen.
//
// Start-up: a disk of 40 images of 512 x 512 pixels and 200 image effects, loaded the way the
// player loads it, one benchmark per phase: opening the archive and reading the display settings
// and songs, decoding the textures (with their mip chains), and building the scenes.
// Frame: one frame of a scene of 50 image effects, as the render thread draws it (position
// sample, clear, scenes, present). "CPU" is the drawing thread's time; the rasteriser's own
// threads (llvmpipe without a GPU) show in the wall time only.
// Input: the events of a busy frame (pointer moves, a click) posted and drained through the input
// queue, as the window procedure and the render thread pass them.

#include "app/DiskApp.h"
#include "app/listenerControls.h"
#include "host/media/MediaBus.h"
#include "app/InputQueue.h"
#include "content/ContentReader.h"
#include "content/DiskArchiveWriter.h"
#include "effects/RecordReader.h"
#include "effects/Scene.h"
#include "effects/TextureCache.h"
#include "host/gfx/Device.h"
#include "platform/OwningPtrArray.h"
#include "tests/support/temporaryFiles.h"
#include "vfs/Stream.h"
#include "vfs/ZipArchive.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = host::gfx;

constexpr int kImages = 40;
constexpr int kImageSize = 512;
constexpr int kEffects = 200;
constexpr int kFrameEffects = 50;

// A 512 x 512 image with a pattern of its own, so that every PNG decodes differently.
std::vector<std::uint8_t> patternPng(int seed) {
    std::vector<unsigned char> pixels(std::size_t(kImageSize) * kImageSize * 4);
    for (int y = 0; y < kImageSize; ++y)
        for (int x = 0; x < kImageSize; ++x) {
            unsigned char* pixel = &pixels[(std::size_t(y) * kImageSize + std::size_t(x)) * 4];
            pixel[0] = static_cast<unsigned char>(x * 3 + seed * 17);
            pixel[1] = static_cast<unsigned char>(y * 5 + seed * 31);
            pixel[2] = static_cast<unsigned char>((x ^ y) + seed);
            pixel[3] = static_cast<unsigned char>(128 + ((x + y) & 127));
        }
    std::vector<std::uint8_t> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &file, kImageSize, kImageSize, 4, pixels.data(), kImageSize * 4);
    return file;
}

// A disk of the 40 images and `scenes` scenes of `layers` layers of `perLayer` image effects each,
// written once into a temporary folder.
struct BenchDisk {
    BenchDisk(int scenes, int layers, int perLayer) {
        dir = testsupport::makeTemporaryDirectory("musicdisk-bench");
        if (dir.empty())
            dir = testsupport::temporaryFolder();
        content::DiskDescription disk;
        disk.title = "Benchmark";
        std::vector<content::ArchiveEntry> entries;
        for (int i = 0; i < kImages; ++i) {
            const std::string name = "images/picture" + std::to_string(i) + ".png";
            disk.textures.push_back(name);
            entries.push_back({name, patternPng(i)});
        }
        int index = 0;
        for (int scene = 0; scene < scenes; ++scene) {
            content::SceneRecord record;
            for (int layer = 0; layer < layers; ++layer) {
                content::LayerRecord layerRecord;
                layerRecord.intervals.push_back({0, 44100 * 60});
                for (int effect = 0; effect < perLayer; ++effect, ++index) {
                    content::ImageEffectRecord image;
                    image.texture = index % kImages;
                    image.x = -1.0f + 0.03f * float(index % 50);
                    image.y = 1.0f - 0.02f * float(index % 50);
                    image.width = 0.5f;
                    image.height = 0.5f;
                    image.fadeIn = 1000;
                    layerRecord.effects.push_back(image);
                }
                record.layers.push_back(layerRecord);
            }
            disk.scenes.push_back(record);
        }
        path = dir + "/bench.mdp";
        ok = content::writeDiskArchive(path, disk, entries).ok();
    }
    ~BenchDisk() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
    std::string path;
    bool ok = false;
};

// 200 effects: five scenes of ten layers of four.
BenchDisk& startupDisk() {
    static BenchDisk disk(kEffects / 40, 10, 4);
    return disk;
}

// 50 effects in the intro: ten layers of five.
BenchDisk& frameDisk() {
    static BenchDisk disk(1, 10, kFrameEffects / 10);
    return disk;
}


// An application object with an off-screen device of the desktop's usual size instead of a window.
std::unique_ptr<app::DiskApp> offscreenApp(gfx::UINT width = 1920, gfx::UINT height = 1080) {
    auto disk = std::make_unique<app::DiskApp>(nullptr);
    if (!disk->CreateOffscreenDevice({width, height}))
        return nullptr;
    return disk;
}

// The loader's state between the phases: the archive, the configuration entry and its reader.
struct Loading {
    vfs::ZipArchive archive;
    vfs::Stream* stream = nullptr;
    std::unique_ptr<effects::RecordReader> reader;
    content::DisplaySettingsRead settings;

    bool open(const std::string& path, app::DiskApp& disk) {
        if (!archive.open(path.c_str(), 'r'))
            return false;
        stream = archive.openEntryAt(archive.findEntry(content::kConfigurationEntry));
        if (!stream)
            return false;
        reader = std::make_unique<effects::RecordReader>(*stream, content::kConfigurationEntry);
        return content::ReadDisplaySettings(*reader, settings) && content::ReadSongs(*reader, disk.player);
    }
    ~Loading() {
        platform::memFree(settings.title);
        reader.reset();
        vfs::finishStream(stream);
        archive.close();
    }
};

void setUpLibrary() {
    static const auto disk = offscreenApp(16, 16); // its constructor sets the library up once
    (void)disk;
}

void BM_StartupOpenArchive(benchmark::State& state) {
    setUpLibrary();
    if (!startupDisk().ok)
        return state.SkipWithError("the start-up disk could not be written");
    auto disk = offscreenApp(16, 16);
    for (auto _ : state) {
        Loading loading;
        if (!loading.open(startupDisk().path, *disk))
            return state.SkipWithError("the disk does not open");
    }
}
BENCHMARK(BM_StartupOpenArchive)->Unit(benchmark::kMillisecond);

void BM_StartupDecodeTextures(benchmark::State& state) {
    if (!startupDisk().ok)
        return state.SkipWithError("the start-up disk could not be written");
    auto disk = offscreenApp(16, 16);
    if (!disk)
        return state.SkipWithError("no off-screen device");
    for (auto _ : state) {
        state.PauseTiming();
        Loading loading;
        auto* cache = new effects::TextureCache(disk->device.get());
        const bool opened = loading.open(startupDisk().path, *disk);
        state.ResumeTiming();
        if (!opened || !content::LoadTextureList(*cache, loading.archive, *loading.reader) ||
            cache->count() != kImages)
            return state.SkipWithError("the textures do not load");
        state.PauseTiming();
        delete cache;
        disk->player.FreeSongs();
        state.ResumeTiming();
    }
    state.counters["images"] = kImages;
}
BENCHMARK(BM_StartupDecodeTextures)->Unit(benchmark::kMillisecond);

void BM_StartupBuildScenes(benchmark::State& state) {
    if (!startupDisk().ok)
        return state.SkipWithError("the start-up disk could not be written");
    auto disk = offscreenApp(16, 16);
    if (!disk)
        return state.SkipWithError("no off-screen device");
    Loading textures;
    if (!textures.open(startupDisk().path, *disk) ||
        !content::LoadTextureList(*disk->textureCache, textures.archive, *textures.reader))
        return state.SkipWithError("the textures do not load");
    for (auto _ : state) {
        state.PauseTiming();
        Loading loading;
        effects::TextureCache scratch(disk->device.get());
        bool ready = loading.open(startupDisk().path, *disk) &&
                     content::LoadTextureList(scratch, loading.archive, *loading.reader);
        platform::OwningPtrArray<effects::Scene> scenes;
        state.ResumeTiming();
        ready = ready && content::ReadScenes(*loading.reader, *disk, disk->device.get(), *disk->textureCache,
                                             loading.archive, scenes);
        state.PauseTiming();
        scenes.clear();
        disk->player.FreeSongs();
        state.ResumeTiming();
        if (!ready)
            return state.SkipWithError("the scenes do not load");
    }
    state.counters["effects"] = kEffects;
}
BENCHMARK(BM_StartupBuildScenes)->Unit(benchmark::kMillisecond);

void BM_FrameOf50ImageEffects(benchmark::State& state) {
    if (!frameDisk().ok)
        return state.SkipWithError("the frame disk could not be written");
    app::DiskApp disk(nullptr);
    const app::DiskApp::OffscreenDisplay display{1920, 1080};
    if (!disk.LoadArchive(frameDisk().path.c_str(), &display))
        return state.SkipWithError(disk.loadError());
    disk.DrawFrame();
    for (auto _ : state)
        disk.DrawFrame();
    state.counters["effects"] = kFrameEffects;
}
BENCHMARK(BM_FrameOf50ImageEffects)->Unit(benchmark::kMicrosecond);

void BM_InputOfAFrame(benchmark::State& state) {
    app::InputQueue queue;
    std::int64_t applied = 0;
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i)
            queue.postMove(float(i) / 16.0f, 0.5f);
        queue.postPress();
        queue.postMove(0.25f, 0.25f);
        queue.postRelease();
        // The release behind the press waits for the next frame, as it does in the player.
        queue.drain([&](const app::InputEvent& event) { applied += std::int64_t(event.kind); });
        queue.drain([&](const app::InputEvent& event) { applied += std::int64_t(event.kind); });
    }
    benchmark::DoNotOptimize(applied);
    state.counters["events"] = 19;
}
BENCHMARK(BM_InputOfAFrame);

// A frame's listener requests, from keys or the desktop's media controls: posted, drained and
// carried out on a player with one song (volume steps, a mute and back, pause and resume), and the
// state the media controls are shown published.
void BM_ListenerRequestsOfAFrame(benchmark::State& state) {
    host::audio::Engine engine;
    if (!engine.initManualClock())
        return state.SkipWithError("no engine");
    audio::Player player(engine);
    player.AddSong("", "none", 0, false);
    app::InputQueue queue;
    app::ListenerControls controls;
    host::media::MediaBus bus;
    for (auto _ : state) {
        queue.postListener(app::ListenerAction::VolumeStep, -5);
        queue.postListener(app::ListenerAction::VolumeStep, 5);
        queue.postListener(app::ListenerAction::ToggleMute);
        queue.postListener(app::ListenerAction::ToggleMute);
        queue.postListener(app::ListenerAction::PlayPause);
        queue.postListener(app::ListenerAction::PlayPause);
        queue.drain([&](const app::InputEvent& event) {
            controls.apply(player, app::ListenerAction(event.command), event.argument, event.value);
        });
        bus.publish({.track = player.currentSong(), .volume = engine.getVolume()});
    }
    state.counters["requests"] = 6;
}
BENCHMARK(BM_ListenerRequestsOfAFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
