// The plasma: its grid, what a beat does to a phase and a colour floor, the shading of each
// column, the fade taken at steps, grids without cells, and its cells on an off-screen screen.

#include "visualizerTestSupport.h"

#include "effects/PlasmaVisualizer.h"

#include <algorithm>

namespace {

using namespace effectstest;
using effects::ColourVertex;
using effects::PlasmaVisualizer;

// This signal is zero at every sample index, so the plasma never sees a beat.
Signal silence() {
    return [](std::int64_t) { return 0.0f; };
}

class Plasma : public VisualizerTest {
  protected:
    // The record is the common visualizer part with six bands, followed by the column and row
    // counts. The refusal argument is the start of the error text that load is expected to report,
    // or null when the record must load cleanly.
    PlasmaVisualizer* plasma(std::int32_t columns, std::int32_t rows, const Placement& at = {},
                             const char* refusal = nullptr) {
        RecordBytes record = visualizerRecord(at, {.bandCount = 6});
        record.i32(columns).i32(rows);
        return load<PlasmaVisualizer>(record, refusal);
    }
    // Draws with the song advanced to `time` and a step due at it.
    void stepAt(PlasmaVisualizer& p, std::int32_t time, std::int32_t elapsed = 0) {
        // The song is advanced by the difference from its current frame count, so time is an
        // absolute song frame. The 1000000 remaining keeps any fade-out out of play.
        advance(std::uint32_t(time - player().CurrentSongFrames()));
        p.Draw(elapsed, 1000000, time);
    }
    static std::uint32_t cellColour(const PlasmaVisualizer& p, std::int32_t row, std::int32_t column) {
        // Each cell is six vertices (two triangles), stored row by row. The colour of a cell's
        // first vertex stands for the whole cell.
        return p.mesh()[std::size_t(row * p.columns() + column) * 6].colour;
    }
};

// A 1.0 × 0.6 rectangle split into 2 × 3 gives cells 0.5 wide and 0.2 high. Cell 3 therefore spans
// x 0 .. 0.5 and y 0.3 .. 0.1. Its vertices run top-left, top-right, bottom-left, then top-right,
// bottom-right, bottom-left.
TEST_F(Plasma, CellsTileTheRectangleRowByRow) {
    PlasmaVisualizer* p = plasma(2, 3, {.x = -0.5f, .y = 0.5f, .width = 1.0f, .height = 0.6f});
    ASSERT_EQ(p->cellCount(), 6u);
    // Cell 3: row 1, column 1.
    const ColourVertex* cell = p->mesh() + 3 * 6;
    const float expected[6][2] = {{0.0f, 0.3f}, {0.5f, 0.3f}, {0.0f, 0.1f},
                                  {0.5f, 0.3f}, {0.5f, 0.1f}, {0.0f, 0.1f}};
    for (int v = 0; v < 6; ++v) {
        EXPECT_NEAR(cell[v].x, expected[v][0], 1e-6f) << "vertex " << v;
        EXPECT_NEAR(cell[v].y, expected[v][1], 1e-6f) << "vertex " << v;
        EXPECT_EQ(cell[v].z, 0.0f);
    }
}

TEST_F(Plasma, ABeatInTheLowestBandRacesItsPhaseAndDropsTheRedFloor) {
    // A constant (bins 0 and 1: bands 0 and 1) heard from 1472 to 2208 only.
    play([](std::int64_t n) { return n >= 1472 && n < 2208 ? 0.5f : 0.0f; });
    PlasmaVisualizer* p = plasma(32, 4);
    stepAt(*p, 736);
    // Without a boost, a step of 736 song frames advances a phase by 736 / 2940.
    EXPECT_FLOAT_EQ(p->phase(3), 736.0f / 2940.0f);
    stepAt(*p, 1472);
    EXPECT_EQ(p->level(0), 128);

    // The beat heard in band 0 sets its boost to 2205 and drops its level from 128 to 0.
    stepAt(*p, 2208);
    EXPECT_EQ(p->boost(0), 2205);
    EXPECT_EQ(p->level(0), 0);
    const float phase = p->phase(0);

    stepAt(*p, 2944); // silence again: no beat
    // The boost falls by the 736 frames of the step (2205 - 736 = 1469). The phase advance then
    // divides by 2940 - 1469, so the phase runs faster.
    EXPECT_EQ(p->boost(0), 1469);
    EXPECT_EQ(p->level(0), 12);
    EXPECT_FLOAT_EQ(p->phase(0) - phase, 736.0f / (2940.0f - 1469.0f));
}

// Steps are taken every 9000 frames. Shifts 0, 8 and 16 pick blue, green and red. In each column,
// every channel reaches both 128 and 255 across the eight rows.
TEST_F(Plasma, WithoutBeatsEveryColumnRunsFromTheFloorToFullBrightness) {
    play(silence());
    PlasmaVisualizer* p = plasma(4, 8);
    for (std::int32_t time = 8000; time < 200000; time += 9000) {
        stepAt(*p, time);
        for (std::int32_t column = 0; column < 4; ++column) {
            for (int shift : {0, 8, 16}) {
                std::uint32_t lowest = 255, highest = 0;
                for (std::int32_t row = 0; row < 8; ++row) {
                    const std::uint32_t channel = (cellColour(*p, row, column) >> shift) & 0xFF;
                    lowest = std::min(lowest, channel);
                    highest = std::max(highest, channel);
                }
                EXPECT_EQ(lowest, 128u) << "column " << column << ", shift " << shift;
                EXPECT_EQ(highest, 255u) << "column " << column << ", shift " << shift;
            }
        }
    }
}

TEST_F(Plasma, TakesTheFadeAtStepsOnly) {
    play(silence());
    PlasmaVisualizer* p = plasma(2, 2, {.fadeIn = 44100});
    // A fade-in of 44100 at an elapsed time of 22050 gives 127.5, truncated to 127.
    stepAt(*p, 736, 22050);
    EXPECT_EQ(cellColour(*p, 1, 1) >> 24, 127u);
    // Time 836 comes only 100 frames after the step at 736, so the alpha stays at 127 although the
    // fade-in is complete.
    p->Draw(44100, 1000000, 836); // no step: 100 frames later
    EXPECT_EQ(cellColour(*p, 1, 1) >> 24, 127u);
    stepAt(*p, 1473, 44100);
    EXPECT_EQ(cellColour(*p, 1, 1) >> 24, 255u);
}

TEST_F(Plasma, GridsWithoutCellsDrawNothing) {
    play(silence());
    // Zero, negative and oversized grids all end with no cells. Drawing them must simply do
    // nothing.
    for (auto [columns, rows] : {std::pair{0, 4}, {-3, 4}, {4, 0}, {100000, 100000}}) {
        // A grid beyond the limit is refused by the reader as well.
        PlasmaVisualizer* p = plasma(
            columns, rows, {}, columns == 100000 ? "a grid of 100000 x 100000 cells is more than" : nullptr);
        EXPECT_EQ(p->cellCount(), 0u);
        p->Draw(0, 1000000, 5000);
    }
}

TEST_F(Plasma, CellsShowTheirVertexColoursOnScreen) {
    // On a 32 × 32 screen, a 4 × 4 grid has cells 8 pixels wide, so column × 8 + 4 samples the
    // centre of each cell.
    useScreen(32, 32);
    play(silence());
    PlasmaVisualizer* grid = plasma(4, 4);
    advance(736);
    const std::vector<std::uint32_t> pixels = frame(*grid, 0, 736);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_TRUE(gfxtest::colorNear(pixel(pixels, column * 8 + 4, row * 8 + 4),
                                           cellColour(*grid, row, column), 1))
                << "cell " << row << ", " << column;

    // Stage 0 takes colour and opacity from the vertices, whatever the last textured draw left.
    using namespace host::gfx;
    // These states are read back after the draw, so the plasma must set them itself each time it
    // draws.
    for (auto [state, expected] : {std::pair{D3DTSS_COLOROP, DWORD(D3DTOP_SELECTARG1)},
                                   {D3DTSS_COLORARG1, DWORD(D3DTA_DIFFUSE)},
                                   {D3DTSS_ALPHAOP, DWORD(D3DTOP_SELECTARG1)},
                                   {D3DTSS_ALPHAARG1, DWORD(D3DTA_DIFFUSE)}}) {
        DWORD value = 0;
        ASSERT_EQ(device->GetTextureStageState(0, state, &value), D3D_OK);
        EXPECT_EQ(value, expected) << "state " << state;
    }

    PlasmaVisualizer* single = plasma(1, 1);
    const std::vector<std::uint32_t> filled = frame(*single, 0, 1472);
    ASSERT_EQ(single->cellCount(), 1u);
    for (std::uint32_t value : filled)
        ASSERT_TRUE(gfxtest::colorNear(value | 0xFF000000u, cellColour(*single, 0, 0), 1));
}

} // namespace
