#pragma once
// The base of everything the disk shows: a rectangle in normalised device coordinates that
// draws itself each frame, fades in and out at the edges of its layer's interval, may react to
// the pointer, and reads its own record from the configuration entry. The seven operations, in
// the order the design fixes: Draw, Rebuild, ReleaseDeviceObjects, GetTypeCode, Rescale,
// destructor, Load.
//
// Coordinates: x from -1 (left) to 1 (right), y from 1 (top) to -1 (bottom); (x, y) is the
// top-left corner, the rectangle spans x .. x + width and y - height .. y. Times are sample
// frames, 44 100 per second.

#include "host/gfx/d3dTypes.h"
#include "platform/memory.h"

#include <atomic>
#include <cstdint>

namespace host::gfx {
class Device;
class Texture;
class VertexBuffer;
} // namespace host::gfx

namespace vfs {
class ZipArchive;
}

namespace effects {

class Layer;
class RecordReader;
class TextureCache;
struct DiskState;

// Type codes of the configuration's effect records.
enum EffectType : std::int32_t {
    kImageEffect = 0,
    kButtonEffect = 1,
    kBouncingEQVisualizer = 2,
    kAnimationEffect = 3,
    kSongNameEffect = 4,
    kSliderBarEffect = 5,
    kVerticalScrollerEffect = 6,
    kVerticalEQBarsVisualizer = 7,
    kPlasmaVisualizer = 8,
    kBeatFlowerVisualizer = 9,
    kToggledImageEffect = 10,
};
inline constexpr std::int32_t kEffectTypeCount = 11;
// The class name of a type code, for messages; "unknown" outside 0..10.
[[nodiscard]] const char* effectTypeName(std::int32_t typeCode);

// One vertex of the textured quad: flexible vertex format 0x142 (position, diffuse, one texture
// coordinate pair), 24 bytes.
struct QuadVertex {
    float x, y, z;
    host::gfx::D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 24);
inline constexpr host::gfx::DWORD kQuadFvf = 0x142;

// How stage 0 takes opacity: from the vertex colour only, or from the texture.
enum class QuadAlpha { Vertex, Texture };

// Alpha from the fade durations: rising over fadeIn from the interval's start, falling over
// fadeOut before its end, else 255. A duration of 0 never fades.
[[nodiscard]] std::uint32_t fadeAlpha(std::int32_t elapsed, std::int32_t remaining, std::int32_t fadeIn,
                                      std::int32_t fadeOut);
// alpha in the top byte over white.
[[nodiscard]] constexpr host::gfx::D3DCOLOR whiteWithAlpha(std::uint32_t alpha) {
    return (alpha << 24) | 0x00FFFFFFu;
}

class Effect : public platform::HeapObject {
  public:
    Effect(host::gfx::Device* device, Layer* layer);
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    virtual void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) = 0;
    virtual void Rebuild() = 0;
    virtual void ReleaseDeviceObjects() = 0;
    [[nodiscard]] virtual std::int32_t GetTypeCode() const = 0;
    // Adapts the placement to a new aspect ratio; the axis is chosen by the first call and kept.
    void Rescale(float oldAspect, float newAspect);
    virtual ~Effect() = default;
    // Reads the common part of the record (x, y, width, height, fadeIn, fadeOut); classes read
    // their own fields after it and end with Rebuild().
    virtual void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive);

    // Set while Rebuild runs outside Draw (creation, Rescale); the frame loop does not draw a busy
    // effect.
    [[nodiscard]] bool isBusy() const { return busy_.load(std::memory_order_acquire); }
    void setBusy(bool busy) { busy_.store(busy, std::memory_order_release); }

    // Inside the rectangle, edges included.
    [[nodiscard]] bool hitTest(float px, float py) const;

    [[nodiscard]] float x() const { return x_; }
    [[nodiscard]] float y() const { return y_; }
    [[nodiscard]] float width() const { return width_; }
    [[nodiscard]] float height() const { return height_; }
    [[nodiscard]] std::int32_t fadeIn() const { return fadeIn_; }
    [[nodiscard]] std::int32_t fadeOut() const { return fadeOut_; }
    [[nodiscard]] Layer* layer() const { return layer_; }
    // The application state, through the layer's scene's owner.
    [[nodiscard]] DiskState& disk() const;

  protected:
    // The fade colour of Draw's elapsed and remaining: fadeAlpha over white.
    [[nodiscard]] host::gfx::D3DCOLOR fadeColour(std::int32_t elapsed, std::int32_t remaining) const;
    // The four corners of the rectangle, top-left first, clockwise; texture coordinates (u0, v0)
    // at the top-left and (u1, v1) at the bottom-right.
    void writeQuad(QuadVertex vertices[4], host::gfx::D3DCOLOR colour, float u0, float v0, float u1,
                   float v1) const;
    // Sets stage 0 for `alpha`, copies the vertices into `buffer` (4 vertices) and draws them as a
    // fan with `texture`. Nothing without a buffer.
    void drawQuad(host::gfx::VertexBuffer* buffer, host::gfx::Texture* texture, const QuadVertex vertices[4],
                  QuadAlpha alpha) const;
    // Writes the quad (as writeQuad) into `buffer` under a lock of the whole buffer; nothing
    // without a buffer. What Rebuild does with the placement.
    void fillQuadBuffer(host::gfx::VertexBuffer* buffer, host::gfx::D3DCOLOR colour, float u0, float v0,
                        float u1, float v1) const;
    // A 4-vertex quad buffer (write-only, managed pool); null on failure.
    [[nodiscard]] host::gfx::VertexBuffer* createQuadBuffer() const;

    bool firstRescale_ = true;
    float referenceRatio_ = 0.0f;
    host::gfx::Device* device_;
    Layer* layer_;
    float x_ = -1.0f;
    float y_ = 1.0f;
    float width_ = 2.0f;
    float height_ = 2.0f;
    std::int32_t fadeIn_ = 0;
    std::int32_t fadeOut_ = 0;

  private:
    std::atomic<bool> busy_{false};
};

} // namespace effects
