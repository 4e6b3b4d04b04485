#pragma once
// A plasma: the rectangle as a grid of flat-coloured cells whose red, green and blue form moving
// bands. Each of six beat bands drives one phase of the pattern: a beat makes that phase race
// ahead for a moment, and a beat in one of the three lowest bands also drops the floor of one
// colour channel to 0, from where it climbs back. The pattern moves only at animation steps
// (at most 60 a second of sample time) and freezes while the song is paused. Type code 8.

#include "effects/Visualizer.h"

namespace effects {

class PlasmaVisualizer : public Visualizer {
  public:
    static constexpr std::int32_t kPhaseCount = 6;
    // The brightest a channel's floor gets back to.
    static constexpr std::int32_t kTopLevel = 128;

    PlasmaVisualizer(host::gfx::Device* device, Layer* layer);

    // Analyses, steps the pattern when a step is due, and draws the grid.
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    // Remakes the vertex buffer and the mesh for the grid. A grid without cells (a count of 0 or
    // less, or one too large to hold) draws nothing and does not animate.
    void Rebuild() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kPlasmaVisualizer; }
    // The visualizer part, then columns and rows; a grid beyond kMaxPlasmaCells fails the reader
    // and makes no cells.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    [[nodiscard]] std::int32_t columns() const { return columns_; }
    [[nodiscard]] std::int32_t rows() const { return rows_; }
    [[nodiscard]] float phase(int band) const { return phase_[band]; }
    [[nodiscard]] std::int32_t boost(int band) const { return boost_[band]; }
    [[nodiscard]] std::int32_t level(int band) const { return level_[band]; }
    // The mesh: six vertices per cell, cells row by row from the top-left.
    [[nodiscard]] const ColourVertex* mesh() const { return mesh_.get(); }
    [[nodiscard]] std::uint32_t cellCount() const { return cellCount_; }

  private:
    // Advances phases, boosts and levels by dt sample frames and recolours every cell.
    void step(std::int32_t dt, std::uint32_t alpha);

    platform::BlockPtr<ColourVertex> mesh_;
    std::uint32_t cellCount_ = 0; // cells the mesh and the vertex buffer hold
    std::int32_t lastStep_ = 0;
    float phase_[kPhaseCount] = {};
    std::int32_t boost_[kPhaseCount] = {}; // sample frames taken off a phase's period
    std::int32_t level_[kPhaseCount] = {kTopLevel, kTopLevel, kTopLevel, kTopLevel, kTopLevel, kTopLevel};
    std::uint8_t beatLatch_[kPhaseCount] = {}; // a beat seen since the last step
    std::int32_t columns_ = 32;
    std::int32_t rows_ = 32;
};

} // namespace effects
