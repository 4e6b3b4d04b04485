/*
 * Load reads the visualizer's record and then this effect's fields, and calls Rebuild, which sizes
 * the mesh and peaks, places the 256 slot centres across the rectangle and resizes the analysis
 * arrays. Draw analyses the sound on every call, but only rewrites the bar vertices when an
 * animation step is due. It then draws whatever the mesh last held.
 */
#include "effects/VerticalEQBarsVisualizer.h"

#include "effects/RecordReader.h"
#include "platform/memory.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

constexpr float kTwoPi = 6.2831855f;
// Two quads per bar, a left half and a right half, so that colours blend from the edges to the
// centre.
constexpr std::uint32_t kBarVertices = 12;
constexpr float kFramesPerSecond = 44100.0f;

} // namespace

VerticalEQBarsVisualizer::VerticalEQBarsVisualizer(host::gfx::Device* device, Layer* layer)
    : Visualizer(device, layer, 0, 64) {
    VerticalEQBarsVisualizer::Rebuild();
}

void VerticalEQBarsVisualizer::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Visualizer::Load(cache, reader, archive);
    decaySeconds_ = reader.readFloat("decaySeconds");
    leftColour_ = std::uint32_t(reader.readInt32("leftColour"));
    centreColour_ = std::uint32_t(reader.readInt32("centreColour"));
    rightColour_ = std::uint32_t(reader.readInt32("rightColour"));
    barWidth_ = reader.readFloat("barWidth");
    Rebuild();
}

float VerticalEQBarsVisualizer::slotCentre(std::int32_t slot) const {
    // The cast to unsigned makes any slot wrap: slot 300 gives slot 44.
    return slotCentres_[std::uint32_t(slot) % kSlotCount];
}

void VerticalEQBarsVisualizer::writeBar(std::int32_t bar, float centre, float top, bool visible) {
    const float left = centre - barWidth_ / 2.0f;
    const float right = centre + barWidth_ / 2.0f;
    // y_ is the rectangle's top edge, so every bar stands on y_ − height_.
    const float bottom = y_ - height_;
    const std::uint32_t l = visible ? leftColour_ : 0;
    const std::uint32_t m = visible ? centreColour_ : 0;
    const std::uint32_t r = visible ? rightColour_ : 0;
    const ColourVertex vertices[kBarVertices] = {
        {left, top, 0.0f, l},   {centre, top, 0.0f, m},    {left, bottom, 0.0f, l},
        {centre, top, 0.0f, m}, {centre, bottom, 0.0f, m}, {left, bottom, 0.0f, l},
        {centre, top, 0.0f, m}, {right, top, 0.0f, r},     {centre, bottom, 0.0f, m},
        {right, top, 0.0f, r},  {right, bottom, 0.0f, r},  {centre, bottom, 0.0f, m},
    };
    std::copy(vertices, vertices + kBarVertices, mesh_.get() + std::size_t(bar) * kBarVertices);
}

void VerticalEQBarsVisualizer::Rebuild() {
    resizeBarMesh(mesh_, peaks_, meshBars_, kBarVertices);
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        const float u = float(slot) / float(kSlotCount);
        // The wave stays within −1 and 1. At slot 64, u is 0.25, sin(π) is 0, and the centre lands
        // at x_ + width_/2.
        const float wave = std::sin(2.0f * kTwoPi * u) * std::sin(kTwoPi * u);
        slotCentres_[slot] = x_ + width_ * (wave + 1.0f) * 0.5f;
    }
    // Each bar starts at full height, its top at y_.
    for (std::int32_t i = 0; i < meshBars_; ++i)
        writeBar(i, slotCentre(i), y_, true);
    ResizeAnalysis();
}

void VerticalEQBarsVisualizer::Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) {
    Analyze();
    // The smaller count keeps i within both the mesh and the analysed bars.
    const std::int32_t bars = std::min(meshBars_, barCount_);
    std::int32_t dt = 0;
    // When no step is due, or the song is paused, the mesh keeps its last shape.
    if (animationStep(globalTime, lastStep_, dt)) {
        // The pattern moves on by one slot every 735 sample frames of the layer's interval.
        const std::int32_t shift = (elapsed / kAnalysisInterval) % kSlotCount;
        const bool visible = !(elapsed < fadeIn_ || remaining < fadeOut_);
        // A peak of 1 sinks to 0 in decaySeconds. With dt 735 and decaySeconds 1, each step
        // removes 735/44100, about 0.0167.
        const float decay = float(dt) / (decaySeconds_ * kFramesPerSecond);
        for (std::int32_t i = 0; i < bars; ++i) {
            float& peak = peaks_[i];
            if (peak < bars_[i]) {
                peak = bars_[i];
            } else if (peak > 0.0f) {
                peak -= decay;
                if (peak < 0.0f)
                    peak = 0.0f;
            }
            // A peak of 1 puts the top at y_; a peak of 0 gives the bar no height.
            writeBar(i, slotCentre(shift + i), y_ - (1.0f - peak) * height_, visible);
        }
    }
    drawMesh(mesh_.get(), std::uint32_t(bars) * kBarVertices);
}

} // namespace effects
