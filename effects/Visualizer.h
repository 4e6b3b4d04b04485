#pragma once
// The base of the music visualizers: the one link between the picture and the sound. At most once
// per 735 sample frames of playback it takes the 512-point FFT of the current song and turns it
// into a row of spectrum bars (0 to 1) and per-band beat flags from an energy history. It also
// fixes how visualizers draw: untextured triangle lists of vertex-coloured meshes kept on the CPU
// and uploaded every frame.
//
// Bins: bar i covers FFT bins [end(i - 1), end(i)); logarithmic ends are round(base^(i / barCount))
// with base = 256 × scale, linear bars are round(base / barCount) bins wide; every bar has at least
// one bin. Beat band k ends at round(256^(k / bandCount)). Bins past the last of the 256 count as
// silent, whatever scale or counts the content asks for.

#include "effects/Effect.h"
#include "host/audio/constants.h"
#include "platform/BlockPtr.h"
#include "platform/ReleasePtr.h"

#include <cstdint>

namespace effects {

// One vertex of a visualizer mesh: flexible vertex format 0x42 (position, diffuse), 16 bytes.
struct ColourVertex {
    float x, y, z;
    host::gfx::D3DCOLOR colour;
};
static_assert(sizeof(ColourVertex) == 16);
inline constexpr host::gfx::DWORD kColourFvf = 0x42;

class Visualizer : public Effect {
  public:
    // Energies each beat band remembers.
    static constexpr std::int32_t kHistoryLength = 43;
    // Sample frames of playback between two analyses (and between two animation steps).
    static constexpr std::int32_t kAnalysisInterval = 735;

    ~Visualizer() override; // releases the vertex buffer

    // Releases the vertex buffer.
    void ReleaseDeviceObjects() override;
    // The common part, then bandCount, barCount, scale, linear and ceiling. Classes read their
    // own fields after it and end with Rebuild(). A count beyond its limit (contentLimits.h)
    // fails the reader and is taken as 0.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    [[nodiscard]] std::int32_t bandCount() const { return bandCount_; }
    [[nodiscard]] std::int32_t barCount() const { return barCount_; }
    [[nodiscard]] float scale() const { return scale_; }
    [[nodiscard]] bool linear() const { return linear_ != 0; }
    [[nodiscard]] float ceiling() const { return ceiling_; }
    // Results of the last analysis: bar i (0 to 1), whether band k had a beat, the energy band k
    // had, and the FFT magnitudes.
    [[nodiscard]] float bar(std::int32_t i) const { return bars_[i]; }
    [[nodiscard]] bool beat(std::int32_t band) const { return beats_[band] != 0; }
    [[nodiscard]] float lastEnergy(std::int32_t band) const {
        return history_[band * kHistoryLength + kHistoryLength - 1];
    }
    [[nodiscard]] const float* spectrum() const { return spectrum_; }
    // Playback position (sample frames) of the last analysis, and the frames between the last two.
    [[nodiscard]] std::int32_t lastPosition() const { return lastPosition_; }
    [[nodiscard]] std::int32_t sinceLast() const { return sinceLast_; }

  protected:
    // The class sets its default band and bar counts.
    Visualizer(host::gfx::Device* device, Layer* layer, std::int32_t bandCount, std::int32_t barCount);

    // Brings the analysis up to date with the current song; run at the start of every Draw.
    void Analyze();
    // Sizes bars, beats and history for the counts and clears beats and history; bars keep their
    // values where they still exist, new ones start at 0. A negative count, one beyond
    // kMaxBarCount or kMaxBandCount, or one whose arrays cannot be had, becomes 0: the visualizer
    // then analyses nothing of that kind.
    void ResizeAnalysis();

    // The shared animation step with t = globalTime: true, with `dt` the sample frames since the
    // last step, when more than 735 have passed and the song is not paused; `lastStep` is then t.
    // A clock that went back restarts the count from 0. Never without a current song.
    [[nodiscard]] bool animationStep(std::int32_t globalTime, std::int32_t& lastStep, std::int32_t& dt) const;

    // Whether band k had a beat in the last analysis; bands past the count never have one.
    [[nodiscard]] bool beatIn(std::int32_t band) const {
        return band >= 0 && band < bandCount_ && band < bandCapacity_ && beats_[band] != 0;
    }

    // For the bar visualizers: `mesh` and `peaks` for barCount bars of `barVertices` vertices each,
    // remade when the count changes, and a vertex buffer for the mesh. `meshBars` is the bars they
    // hold: 0 when there is no memory for them. The peaks are all 0 afterwards.
    void resizeBarMesh(platform::BlockPtr<ColourVertex>& mesh, platform::BlockPtr<float>& peaks,
                       std::int32_t& meshBars, std::uint32_t barVertices);

    // Replaces the vertex buffer with one of `bytes` (write-only, managed pool); false (no buffer)
    // without a device or memory.
    bool createVertexBuffer(std::uint64_t bytes);
    // Uploads `vertexCount` vertices of `mesh` into the whole vertex buffer and draws them as a
    // triangle list, coloured by the vertex colours alone. Nothing without a buffer or vertices.
    void drawMesh(const ColourVertex* mesh, std::uint32_t vertexCount) const;

    float spectrum_[host::audio::kFftBins] = {};
    platform::BlockPtr<float> history_; // bandCount × 43 energies, oldest first per band
    std::int32_t lastSongIndex_ = -1;
    platform::BlockPtr<float> bars_;
    platform::BlockPtr<std::uint8_t> beats_;
    std::int32_t lastPosition_ = 0;
    std::int32_t sinceLast_ = 0;
    std::int32_t bandCount_;
    std::int32_t barCount_;
    float scale_ = 1.0f;
    std::uint8_t linear_ = 0;
    float ceiling_ = 1.0f;
    platform::ReleasePtr<host::gfx::VertexBuffer> vertexBuffer_;

  private:
    // Bars and beat flags of spectrum_; with playback stopped all bars are 0.
    void computeBars(bool stopped);
    void computeBeats();
    // Zeroes the beat flags and the energy history.
    void clearBeats();

    // What the arrays hold room for.
    std::int32_t barCapacity_ = 0;
    std::int32_t bandCapacity_ = 0;
    std::uint32_t vertexBufferBytes_ = 0;
};

// A mesh buffer of `vertices` vertices from the allocator, or null (also for 0 vertices or a size
// past what the allocator can give).
[[nodiscard]] ColourVertex* allocateMesh(std::uint64_t vertices);

} // namespace effects
