#pragma once
// A horizontal slider: only the knob is drawn, sliding along the effect's rectangle. While the
// left button is held over the rectangle the knob follows the pointer and every frame the command
// runs with the knob's position in percent; a volume slider (command 6) always shows the master
// volume, other sliders rest at the right end. Never fades. Type code 5.

#include "effects/Effect.h"
#include "platform/ReleasePtr.h"

namespace effects {

class SliderBarEffect : public Effect {
  public:
    SliderBarEffect(host::gfx::Device* device, Layer* layer);
    ~SliderBarEffect() override;

    // Handles the pointer (may run the command), then draws the knob; the times are not used.
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    // Nothing: Draw places the knob every frame.
    void Rebuild() override {}
    // Releases the quad buffer; the texture belongs to the cache.
    void ReleaseDeviceObjects() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kSliderBarEffect; }
    // The common part, then texture index, knobPixelWidth, knobPixelHeight, command, uMax, vMax.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    // The knob's width in normalised device units: its pixel width-to-height ratio times half the
    // height (a screen twice as wide as high).
    [[nodiscard]] float knobWidth() const;
    [[nodiscard]] host::gfx::Texture* texture() const { return texture_; }
    [[nodiscard]] std::int32_t command() const { return command_; }
    [[nodiscard]] float uMax() const { return uMax_; }
    [[nodiscard]] float vMax() const { return vMax_; }

  private:
    platform::ReleasePtr<host::gfx::VertexBuffer> vertexBuffer_;
    host::gfx::Texture* texture_ = nullptr; // borrowed from the cache
    std::int32_t knobPixelWidth_ = 0;       // pixels; only the ratio to the height counts
    std::int32_t knobPixelHeight_ = 0;
    std::int32_t command_ = 0; // audio::PlayerCommand
    float uMax_ = 1.0f;        // the knob's texture spans 0..uMax across and 0..vMax down
    float vMax_ = 1.0f;
};

} // namespace effects
