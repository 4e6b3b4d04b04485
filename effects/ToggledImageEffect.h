#pragma once
// A pop-up image: hidden until its signal is raised (by a button), then faded in; the same signal
// raised again fades it out and hides it. The fades count from the signal, in global time; the
// layer's interval only decides whether the effect is drawn at all. Type code 10.

#include "effects/Effect.h"
#include "platform/ReleasePtr.h"

namespace effects {

class ToggledImageEffect : public Effect {
  public:
    ToggledImageEffect(host::gfx::Device* device, Layer* layer);
    ~ToggledImageEffect() override;

    // Uses globalTime only.
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    void Rebuild() override;
    // Releases the quad buffer; the texture belongs to the cache.
    void ReleaseDeviceObjects() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kToggledImageEffect; }
    // As ImageEffect's record, then the signal index.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    [[nodiscard]] bool shown() const { return shown_; }
    [[nodiscard]] std::int32_t showStart() const { return showStart_; }
    [[nodiscard]] std::int32_t hideStart() const { return hideStart_; }
    [[nodiscard]] std::int32_t signal() const { return signal_; }
    [[nodiscard]] host::gfx::Texture* texture() const { return texture_; }

  private:
    platform::ReleasePtr<host::gfx::VertexBuffer> vertexBuffer_;
    std::int32_t showStart_ = -1; // globalTime at which the current showing began
    std::int32_t hideStart_ = -1; // globalTime at which hiding began; -1 while not hiding
    bool shown_ = false;
    host::gfx::Texture* texture_ = nullptr; // borrowed from the cache
    float uStart_ = 0.0f;
    float vStart_ = 0.0f;
    float uSize_ = 1.0f;
    float vSize_ = 1.0f;
    std::int32_t signal_ = -1; // -1: never toggles
};

} // namespace effects
