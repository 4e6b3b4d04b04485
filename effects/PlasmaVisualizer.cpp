/*
 * Animates a grid of flat-coloured cells from beat detection. Load reads the grid size and calls
 * Rebuild, which lays out six vertices per cell and sizes the vertex buffer. Draw analyses,
 * latches beats per band, and when animationStep reports a due step calls step with the frames
 * passed and a fade alpha. step advances six phases, boosts and colour floors, then recolours
 * every cell. The mesh is drawn on every frame, whether or not a step changed it.
 */
#include "effects/PlasmaVisualizer.h"

#include "effects/RecordReader.h"
#include "effects/contentLimits.h"
#include "platform/memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace effects {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr std::uint32_t kCellVertices = 6;
// A phase's period at one column, in sample frames; a beat takes kBoostFrames / columns off it.
constexpr float kPeriodFrames = 94080.0f;
constexpr std::int32_t kBoostFrames = 70560;
// Sample frames per level of a colour floor climbing back.
constexpr std::int32_t kFramesPerLevel = 60;

// trunc(part / whole × 255), the quotient taken first, kept within 0 .. 255.
std::uint32_t fadedAlpha(std::int32_t part, std::int32_t whole) {
    // The negated test also sends a NaN to 0. Example: part 30 of 60 gives 127.5, truncated to
    // 127.
    const float alpha = float(part) / float(whole) * 255.0f;
    if (!(alpha > 0.0f))
        return 0;
    return alpha >= 255.0f ? 255 : std::uint32_t(alpha);
}

// (trunc(value) mod period) / period, the remainder taking the sign of the dividend.
float wrapped(float value, std::int64_t period) {
    // Example: value 130.7 with period 128 gives 130 mod 128 = 2, so 0.015625; value -3.5 gives
    // -3/128.
    return float(std::int64_t(value) % period) / float(period);
}

} // namespace

PlasmaVisualizer::PlasmaVisualizer(host::gfx::Device* device, Layer* layer)
    : Visualizer(device, layer, 6, 0) {
    // Builds the default 32 × 32 grid so the effect has a mesh before any record is read.
    PlasmaVisualizer::Rebuild();
}

void PlasmaVisualizer::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Visualizer::Load(cache, reader, archive);
    // Taken before columns so that an error points at the start of the grid fields.
    const std::uint64_t gridAt = reader.offset();
    columns_ = reader.readInt32("columns");
    rows_ = reader.readInt32("rows");
    // The product is taken in 64 bits, so a huge grid cannot wrap into a small one; counts of 0 or
    // less pass here and Rebuild gives them no cells.
    if (columns_ > 0 && rows_ > 0 && std::int64_t(columns_) * rows_ > kMaxPlasmaCells)
        reader.failAt(gridAt, "a grid of %d x %d cells is more than the %lld cells a plasma can have",
                      columns_, rows_, static_cast<long long>(kMaxPlasmaCells));
    Rebuild();
}

void PlasmaVisualizer::Rebuild() {
    std::uint64_t cells = columns_ > 0 && rows_ > 0 ? std::uint64_t(columns_) * std::uint64_t(rows_) : 0;
    if (cells > std::uint64_t(kMaxPlasmaCells))
        cells = 0; // a grid beyond the limit makes no cells
    // The same grid keeps its colours (a rescale); a new one is opaque black until the next step.
    const bool keepColours = mesh_ && cells == cellCount_;
    if (!keepColours) {
        // The old mesh is freed before the new one is allocated, so two meshes are never held at
        // once.
        mesh_.reset();
        mesh_.reset(allocateMesh(cells * kCellVertices));
        // When allocation fails the count drops to 0, so nothing is drawn or animated.
        cellCount_ = mesh_ ? std::uint32_t(cells) : 0;
    }
    createVertexBuffer(std::uint64_t(cellCount_) * kCellVertices * sizeof(ColourVertex));

    if (cellCount_ > 0) {
        // Example: width 2 over 32 columns gives cells 0.0625 wide.
        const float cellWidth = width_ / float(columns_);
        const float cellHeight = height_ / float(rows_);
        for (std::int32_t r = 0; r < rows_; ++r) {
            const float top = y_ - cellHeight * float(r);
            const float bottom = y_ - cellHeight * float(r + 1);
            for (std::int32_t j = 0; j < columns_; ++j) {
                const float left = x_ + cellWidth * float(j);
                const float right = x_ + cellWidth * float(j + 1);
                ColourVertex* cell =
                    mesh_.get() + (std::size_t(r) * std::size_t(columns_) + std::size_t(j)) * kCellVertices;
                // Two triangles per cell, sharing the diagonal from top-right to bottom-left.
                const float corners[kCellVertices][2] = {{left, top},  {right, top},    {left, bottom},
                                                         {right, top}, {right, bottom}, {left, bottom}};
                for (std::uint32_t v = 0; v < kCellVertices; ++v) {
                    cell[v].x = corners[v][0];
                    cell[v].y = corners[v][1];
                    cell[v].z = 0.0f;
                    if (!keepColours)
                        cell[v].colour = 0xFF000000u;
                }
            }
        }
    }
    ResizeAnalysis();
}

void PlasmaVisualizer::Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) {
    Analyze();
    for (std::int32_t band = 0; band < kPhaseCount; ++band)
        if (beatIn(band))
            beatLatch_[band] = 1;
    std::int32_t dt = 0;
    if (animationStep(globalTime, lastStep_, dt) && cellCount_ > 0) {
        // The layer's fade, taken at steps only: between them the cells keep their alpha.
        std::uint32_t alpha = 255;
        // Example: elapsed 441 in a fadeIn of 4410 gives 25.5, so alpha 25.
        if (fadeIn_ > 0 && elapsed < fadeIn_)
            alpha = fadedAlpha(elapsed, fadeIn_);
        else if (fadeOut_ > 0 && remaining < fadeOut_)
            alpha = fadedAlpha(remaining, fadeOut_);
        step(dt, alpha);
    }
    drawMesh(mesh_.get(), cellCount_ * kCellVertices);
}

void PlasmaVisualizer::step(std::int32_t dt, std::uint32_t alpha) {
    for (std::int32_t k = 0; k < kPhaseCount; ++k) {
        if (beatLatch_[k]) {
            // columns_ is above 0 here, since step runs only with cells. Example: with 32 columns
            // a beat sets the boost to 2205 frames. The period is 94080 / 32 = 2940, so the
            // divisor falls to 735 and the phase moves four times faster until the boost decays.
            boost_[k] = kBoostFrames / columns_;
            level_[k] = 0;
        } else {
            boost_[k] = std::max(0, boost_[k] - dt);
            // Integer division: dt 735 raises the floor by 12, and a floor at 0 is back to 128
            // after about 7680 frames.
            level_[k] = std::min(kTopLevel, level_[k] + dt / kFramesPerLevel);
        }
        // The boost never reaches the period: the divisor stays above 0.
        phase_[k] += float(dt) / (kPeriodFrames / float(columns_) - float(boost_[k]));
        beatLatch_[k] = 0;
    }

    // One full turn of the pattern takes 4 × columns phase units, 128 for 32 columns.
    const std::int64_t period = 4 * std::int64_t(columns_);
    const float half = float(rows_) * 0.5f;
    // A channel is brightest (255) at its centre row and falls to its floor `half` rows away.
    const auto shade = [half](std::int32_t centre, std::int32_t row, std::int32_t floor) {
        const float distance = float(std::abs(centre - row));
        // Example with 32 rows (half 16) and floor 0: distance 0 gives 255, distance 8 gives 127,
        // distance 16 gives 0.
        return std::uint32_t(floor + std::int32_t(float(255 - floor) / half * std::fabs(half - distance))) &
               0xFFu;
    };
    // A wave in -1 .. 1 maps to rows 0 .. rows: 0 gives 16 of 32 rows.
    const auto centreRow = [this](float wave) { return std::int32_t((wave + 1.0f) * 0.5f * float(rows_)); };
    for (std::int32_t j = 0; j < columns_; ++j) {
        const auto forward = [&](float phase) { return kTwoPi * wrapped(phase + float(j), period); };
        const auto backward = [&](float phase) {
            return kTwoPi * wrapped(float(period) - phase + float(j), period);
        };
        const std::int32_t blueCentre =
            centreRow(std::sin(forward(phase_[2])) * std::cos(2.0f * backward(phase_[5])));
        const std::int32_t greenCentre =
            centreRow(std::sin(4.0f * forward(phase_[1])) * std::cos(backward(phase_[4])));
        const std::int32_t redCentre =
            centreRow(std::sin(forward(phase_[0])) * std::cos(4.0f * backward(phase_[3])));
        for (std::int32_t r = 0; r < rows_; ++r) {
            const std::uint32_t blue = shade(blueCentre, r, level_[2]);
            const std::uint32_t green = shade(greenCentre, r, level_[1]);
            const std::uint32_t red = shade(redCentre, r, level_[0]);
            // ARGB: the fade alpha on top, then red, green and blue.
            const host::gfx::D3DCOLOR colour = alpha << 24 | red << 16 | green << 8 | blue;
            ColourVertex* cell =
                mesh_.get() + (std::size_t(r) * std::size_t(columns_) + std::size_t(j)) * kCellVertices;
            for (std::uint32_t v = 0; v < kCellVertices; ++v)
                cell[v].colour = colour;
        }
    }
}

} // namespace effects
