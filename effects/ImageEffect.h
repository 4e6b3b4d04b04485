#pragma once
// An image: one texture of the cache shown in the effect's rectangle while its layer's interval
// lasts, faded in and out at the interval's edges. Type code 0.

#include "effects/Effect.h"
#include "platform/ReleasePtr.h"

namespace effects {

class ImageEffect : public Effect {
  public:
    ImageEffect(host::gfx::Device* device, Layer* layer);
    ~ImageEffect() override;

    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    void Rebuild() override;
    // Releases the quad buffer; the texture belongs to the cache.
    void ReleaseDeviceObjects() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kImageEffect; }
    // The common part, then the texture index, uStart, vStart and two extents that are read and
    // not used (the quad always spans one whole texture unit).
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    [[nodiscard]] host::gfx::Texture* texture() const { return texture_; }
    [[nodiscard]] float uStart() const { return uStart_; }
    [[nodiscard]] float vStart() const { return vStart_; }
    [[nodiscard]] float uSize() const { return uSize_; }
    [[nodiscard]] float vSize() const { return vSize_; }

  private:
    platform::ReleasePtr<host::gfx::VertexBuffer> vertexBuffer_;
    host::gfx::Texture* texture_ = nullptr; // borrowed from the cache
    float uStart_ = 0.0f;
    float vStart_ = 0.0f;
    float uSize_ = 1.0f;
    float vSize_ = 1.0f;
};

} // namespace effects
