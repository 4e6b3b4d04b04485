/*
 * Each Draw runs the shared visualizer analysis and puts nothing on screen. Construction and Load
 * both end in Rebuild, which only resizes the analysis arrays.
 */
#include "effects/BeatFlowerVisualizer.h"

namespace effects {

BeatFlowerVisualizer::BeatFlowerVisualizer(host::gfx::Device* device, Layer* layer)
    : Visualizer(device, layer, 6, 36) {
    BeatFlowerVisualizer::Rebuild();
}

void BeatFlowerVisualizer::Draw(std::int32_t, std::int32_t, std::int32_t) {
    Analyze();
}

void BeatFlowerVisualizer::Rebuild() {
    ResizeAnalysis();
}

void BeatFlowerVisualizer::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Visualizer::Load(cache, reader, archive);
    Rebuild();
}

} // namespace effects
