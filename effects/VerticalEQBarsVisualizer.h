#pragma once
// Weaving EQ bars: one thin vertical bar per spectrum bar, standing on the bottom edge and reaching
// up to its peak, which jumps up at once and sinks back at a steady rate. The bars are not in
// order: each takes one of 256 slots whose positions follow a sine pattern across the rectangle,
// and the pattern moves on by one slot every 735 sample frames, so the bars weave sideways. Each
// bar is shaded across its width from a left colour through a centre colour to a right colour;
// during the layer's fades the bars are invisible. Type code 7.

#include "effects/Visualizer.h"

namespace effects {

class VerticalEQBarsVisualizer : public Visualizer {
  public:
    static constexpr std::int32_t kSlotCount = 256;

    VerticalEQBarsVisualizer(host::gfx::Device* device, Layer* layer);

    // Analyses, moves and sizes the bars when an animation step is due, and draws them.
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    // Remakes the vertex buffer and the mesh: every bar at its own slot at full height, peaks 0.
    void Rebuild() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kVerticalEQBarsVisualizer; }
    // The visualizer part, then decaySeconds, leftColour, centreColour, rightColour and barWidth.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    // The x of slot s's centre (s taken modulo 256), in normalised device units.
    [[nodiscard]] float slotCentre(std::int32_t slot) const;
    [[nodiscard]] float peak(std::int32_t bar) const { return peaks_[bar]; }
    [[nodiscard]] float decaySeconds() const { return decaySeconds_; }
    [[nodiscard]] std::uint32_t leftColour() const { return leftColour_; }
    [[nodiscard]] std::uint32_t centreColour() const { return centreColour_; }
    [[nodiscard]] std::uint32_t rightColour() const { return rightColour_; }
    [[nodiscard]] float barWidth() const { return barWidth_; }
    // The mesh: twelve vertices (four triangles) per bar.
    [[nodiscard]] const ColourVertex* mesh() const { return mesh_.get(); }
    [[nodiscard]] std::int32_t meshBars() const { return meshBars_; }

  private:
    // Writes bar i's twelve vertices around `centre` up to `top`, in the bar colours or all 0.
    void writeBar(std::int32_t bar, float centre, float top, bool visible);

    platform::BlockPtr<ColourVertex> mesh_;
    std::int32_t meshBars_ = 0; // bars the mesh, the peaks and the vertex buffer hold
    platform::BlockPtr<float> peaks_;
    std::int32_t lastStep_ = 0;
    float decaySeconds_ = 1.0f;
    std::uint32_t leftColour_ = 0xFFFF0000;
    std::uint32_t centreColour_ = 0xFFFFFFFF;
    std::uint32_t rightColour_ = 0xFF7F7F00;
    float barWidth_ = 0.04f; // normalised device units
    float slotCentres_[kSlotCount] = {};
};

} // namespace effects
