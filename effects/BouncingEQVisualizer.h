#pragma once
// The classic equaliser: solid bars side by side across the rectangle, each standing on the bottom
// edge, jumping up to its spectrum bar's value and sinking back at a steady rate. A bar's foot has
// the base colour; its top moves towards the peak colour the taller the bar is. It fades with its
// layer by scaling the alpha of both colours, at animation steps only. Type code 2.

#include "effects/Visualizer.h"

namespace effects {

class BouncingEQVisualizer : public Visualizer {
  public:
    BouncingEQVisualizer(host::gfx::Device* device, Layer* layer);

    // Analyses, sizes and colours the bars when an animation step is due, and draws them.
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    // Remakes the vertex buffer and the mesh: every bar of zero height in the base colour, peaks 0.
    void Rebuild() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kBouncingEQVisualizer; }
    // The visualizer part, then decaySeconds, baseColour, peakColour and gap.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    [[nodiscard]] float peak(std::int32_t bar) const { return peaks_[bar]; }
    [[nodiscard]] float decaySeconds() const { return decaySeconds_; }
    [[nodiscard]] std::uint32_t baseColour() const { return baseColour_; }
    [[nodiscard]] std::uint32_t peakColour() const { return peakColour_; }
    [[nodiscard]] float gap() const { return gap_; }
    // The mesh: six vertices (two triangles) per bar; vertices 0, 1 and 3 are the top ones.
    [[nodiscard]] const ColourVertex* mesh() const { return mesh_.get(); }
    [[nodiscard]] std::int32_t meshBars() const { return meshBars_; }

  private:
    // Writes bar i's six vertices up to `top`, with `topColour` above and `bottomColour` below.
    void writeBar(std::int32_t bar, float top, std::uint32_t topColour, std::uint32_t bottomColour);

    platform::BlockPtr<ColourVertex> mesh_;
    std::int32_t meshBars_ = 0; // bars the mesh, the peaks and the vertex buffer hold
    platform::BlockPtr<float> peaks_;
    std::int32_t lastStep_ = 0;
    float decaySeconds_ = 1.0f;
    std::uint32_t baseColour_ = 0xFFFFFFFF;
    std::uint32_t peakColour_ = 0xFFFFFFFF;
    float gap_ = 1.0f / 427.0f; // empty space right of each bar, normalised device units
};

} // namespace effects
