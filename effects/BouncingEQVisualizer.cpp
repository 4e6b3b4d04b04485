/*
 * Draws equaliser bars as a coloured triangle mesh. Rebuild resizes the mesh and the peaks, then
 * lays every bar flat in the base colour. Draw runs the analysis; only when animationStep reports
 * a due step does it move each peak, blend its top colour and rewrite its six vertices. It then
 * draws the mesh for the smaller of meshBars_ and barCount_ bars, so between steps the last
 * written mesh shows unchanged. Load reads the colour and decay settings after the visualizer part
 * and rebuilds.
 */
#include "effects/BouncingEQVisualizer.h"

#include "effects/RecordReader.h"
#include "platform/memory.h"

#include <algorithm>
#include <cmath>

namespace effects {

namespace {

constexpr std::uint32_t kBarVertices = 6;
constexpr float kFramesPerSecond = 44100.0f;

// Draw uses shift 24 for the alpha byte and 16, 8 and 0 for the others.
std::uint32_t channelOf(std::uint32_t colour, int shift) {
    return (colour >> shift) & 0xFFu;
}

// floor((a - b) × s + b + 0.5), kept within a byte.
std::uint32_t blendChannel(std::uint32_t a, std::uint32_t b, float s) {
    // With s = 1 the result is a, with s = 0 it is b; a 200, b 40, s 0.5 gives floor(80 + 40 +
    // 0.5) = 120.
    const float value = std::floor((float(a) - float(b)) * s + float(b) + 0.5f);
    // Written as !(value > 0) so that NaN also gives 0 rather than an undefined float-to-unsigned
    // conversion.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : std::uint32_t(value);
}

} // namespace

BouncingEQVisualizer::BouncingEQVisualizer(host::gfx::Device* device, Layer* layer)
    : Visualizer(device, layer, 0, 6) {
    BouncingEQVisualizer::Rebuild();
}

void BouncingEQVisualizer::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Visualizer::Load(cache, reader, archive);
    decaySeconds_ = reader.readFloat("decaySeconds");
    baseColour_ = std::uint32_t(reader.readInt32("baseColour"));
    peakColour_ = std::uint32_t(reader.readInt32("peakColour"));
    gap_ = reader.readFloat("gap");
    Rebuild();
}

void BouncingEQVisualizer::writeBar(std::int32_t bar, float top, std::uint32_t topColour,
                                    std::uint32_t bottomColour) {
    // Each bar gets an equal share of the width, with gap_ cut from its right side: width 1.0 over
    // 10 bars gives span 0.1, and with gap 0.01, right = left + 0.09.
    const float barSpan = width_ / float(barCount_);
    const float left = x_ + barSpan * float(bar);
    const float right = x_ + barSpan * float(bar + 1) - gap_;
    // y_ is the top edge and height_ reaches downwards, so every bar stands on y_ - height_.
    const float bottom = y_ - height_;
    const ColourVertex vertices[kBarVertices] = {
        {left, top, 0.0f, topColour},        {right, top, 0.0f, topColour},
        {left, bottom, 0.0f, bottomColour},  {right, top, 0.0f, topColour},
        {right, bottom, 0.0f, bottomColour}, {left, bottom, 0.0f, bottomColour},
    };
    // Bar i owns mesh slots 6i to 6i + 5; both callers keep bar below meshBars_.
    std::copy(vertices, vertices + kBarVertices, mesh_.get() + std::size_t(bar) * kBarVertices);
}

void BouncingEQVisualizer::Rebuild() {
    resizeBarMesh(mesh_, peaks_, meshBars_, kBarVertices);
    // Top equals bottom, so every bar has zero height until the first animation step.
    for (std::int32_t i = 0; i < meshBars_; ++i)
        writeBar(i, y_ - height_, baseColour_, baseColour_);
    ResizeAnalysis();
}

void BouncingEQVisualizer::Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) {
    Analyze();
    // The mesh and the analysis may hold different bar counts; only bars both hold are updated and
    // drawn.
    const std::int32_t bars = std::min(meshBars_, barCount_);
    std::int32_t dt = 0;
    // dt is used below as the sample frames since the previous step.
    if (animationStep(globalTime, lastStep_, dt)) {
        // The layer's fade scales the alpha of both colours.
        std::uint32_t baseAlpha = channelOf(baseColour_, 24);
        std::uint32_t peakAlpha = channelOf(peakColour_, 24);
        float fade = 1.0f;
        // With fadeIn 1000 and elapsed 250, fade is 0.25, so an alpha of 200 becomes 50.
        if (fadeIn_ > 0 && elapsed < fadeIn_)
            fade = float(elapsed) / float(fadeIn_);
        else if (fadeOut_ > 0 && remaining < fadeOut_)
            fade = float(remaining) / float(fadeOut_);
        if (fade < 1.0f) {
            // A negative elapsed or remaining would give a negative factor; the clamp keeps the
            // alpha conversion in range.
            fade = std::max(fade, 0.0f);
            baseAlpha = std::uint32_t(float(baseAlpha) * fade);
            peakAlpha = std::uint32_t(float(peakAlpha) * fade);
        }
        // The foot keeps the base RGB and takes only the faded alpha.
        const std::uint32_t bottomColour = baseAlpha << 24 | (baseColour_ & 0x00FFFFFFu);

        // A peak of 1 sinks to 0 in decaySeconds: with decaySeconds 1 and dt 1470, each step
        // lowers it by 1470 / 44100, about 0.033.
        const float decay = float(dt) / (decaySeconds_ * kFramesPerSecond);
        for (std::int32_t i = 0; i < bars; ++i) {
            float& peak = peaks_[i];
            // A bar above its peak lifts the peak at once; otherwise the peak sinks, never below
            // 0.
            if (peak < bars_[i]) {
                peak = bars_[i];
            } else if (peak > 0.0f) {
                peak -= decay;
                if (peak < 0.0f)
                    peak = 0.0f;
            }
            // How far the top stays from the peak colour: 1 at the foot, 0 from `height` up.
            float s = 1.0f - peak / height_;
            if (s < 0.0f)
                s = 0.0f;
            else if (std::isnan(s)) // a rectangle of no height: the bar stays in the base colour
                s = 1.0f;
            const std::uint32_t topColour =
                blendChannel(baseAlpha, peakAlpha, s) << 24 |
                blendChannel(channelOf(baseColour_, 16), channelOf(peakColour_, 16), s) << 16 |
                blendChannel(channelOf(baseColour_, 8), channelOf(peakColour_, 8), s) << 8 |
                blendChannel(channelOf(baseColour_, 0), channelOf(peakColour_, 0), s);
            // Peak 0 puts the top on the bottom edge, and peak 1 puts it on y_.
            writeBar(i, y_ - (1.0f - peak) * height_, topColour, bottomColour);
        }
    }
    drawMesh(mesh_.get(), std::uint32_t(bars) * kBarVertices);
}

} // namespace effects
