#pragma once
// A visualizer that analyses the music and puts nothing on screen: its Draw runs the shared
// analysis and returns. Content may place it in a layer; it then costs one FFT fetch per analysis
// interval and is otherwise inert. Type code 9.

#include "effects/Visualizer.h"

namespace effects {

class BeatFlowerVisualizer : public Visualizer {
  public:
    BeatFlowerVisualizer(host::gfx::Device* device, Layer* layer);

    // Analyses; draws nothing.
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    // Sizes the analysis arrays.
    void Rebuild() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kBeatFlowerVisualizer; }
    // The visualizer part; nothing follows it.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;
};

} // namespace effects
