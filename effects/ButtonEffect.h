#pragma once
// A clickable button: a textured rectangle with three looks (normal, hover, pressed) that runs one
// player command when the left button goes down over it. The pointer is read inside Draw, on the
// render thread; the command runs once per press, however long the button is held. Type code 1.

#include "effects/Effect.h"
#include "platform/ReleasePtr.h"

namespace effects {

class ButtonEffect : public Effect {
  public:
    // The looks, in record order.
    enum Look : int { kNormalLook = 0, kHoverLook = 1, kPressedLook = 2 };
    static constexpr int kLookCount = 3;

    ButtonEffect(host::gfx::Device* device, Layer* layer);
    ~ButtonEffect() override;

    // Handles the pointer (may run the command), then draws the look it chose with the fade.
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    void Rebuild() override;
    // Releases the three quad buffers; the textures belong to the cache.
    void ReleaseDeviceObjects() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kButtonEffect; }
    // The common part, then per look a texture index, uStart, vStart and two extents that are
    // read and not used; then command and argument.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    [[nodiscard]] host::gfx::Texture* texture(int look) const { return textures_[look]; }
    [[nodiscard]] float uStart(int look) const { return uStart_[look]; }
    [[nodiscard]] float vStart(int look) const { return vStart_[look]; }
    [[nodiscard]] std::int32_t command() const { return command_; }
    [[nodiscard]] std::int32_t argument() const { return argument_; }
    // True while the press that ran the command is still held over the button.
    [[nodiscard]] bool latched() const { return latched_; }

  private:
    platform::ReleasePtr<host::gfx::VertexBuffer> vertexBuffers_[kLookCount];
    bool latched_ = false;
    host::gfx::Texture* textures_[kLookCount] = {}; // borrowed from the cache
    float uStart_[kLookCount] = {};
    float vStart_[kLookCount] = {};
    float uSize_[kLookCount] = {1.0f, 1.0f, 1.0f};
    float vSize_[kLookCount] = {1.0f, 1.0f, 1.0f};
    std::int32_t command_ = 0;   // audio::PlayerCommand
    std::int32_t argument_ = -1; // song index, percent or signal number, by command
};

} // namespace effects
