#pragma once
// A looping frame animation: images named one per line in a text entry of the archive (the frame
// list), loaded into textures of the effect's own at load time; frame n is shown while n frame
// durations have passed since the start of the layer's interval. Type code 3.

#include "effects/Effect.h"
#include "platform/BlockPtr.h"
#include "platform/OwningPtrArray.h"
#include "platform/ReleasePtr.h"

namespace effects {

class AnimationEffect : public Effect {
  public:
    // 30 frames a second at 44 100 sample frames per second.
    static constexpr std::int32_t kDefaultFrameDuration = 1470;

    AnimationEffect(host::gfx::Device* device, Layer* layer);
    ~AnimationEffect() override;

    // Draws frame (elapsed / frameDuration) mod frameCount with the fade; frame 0 throughout when
    // frameDuration is 0 or less.
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    // Nothing: Draw writes the quad every frame.
    void Rebuild() override {}
    // Releases the frame textures and the quad buffer.
    void ReleaseDeviceObjects() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kAnimationEffect; }
    // The common part, then the frame list's entry name and frameDuration; loads the frames.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    // Replaces the frames with the images the frame list names, in list order. Blank lines, names
    // of absent entries and images that do not decode are skipped; no list, no frames. At most
    // kMaxAnimationFrames frames are loaded (a warning on standard error names a longer list).
    void LoadFrames(vfs::ZipArchive& archive);

    [[nodiscard]] std::uint32_t frameCount() const { return frames_.count(); }
    [[nodiscard]] host::gfx::Texture* frameAt(std::uint32_t index) const;
    // The index of the frame Draw shows at `elapsed`; 0 without frames.
    [[nodiscard]] std::uint32_t frameIndexAt(std::int32_t elapsed) const;
    [[nodiscard]] const char* listName() const { return listName_.get(); }
    [[nodiscard]] std::int32_t frameDuration() const { return frameDuration_; }

  private:
    // Releases every frame texture and empties the array.
    void releaseFrames();
    // The texture of one entry, or null when it is absent, unreadable or does not decode.
    [[nodiscard]] host::gfx::Texture* loadFrame(vfs::ZipArchive& archive, const char* name) const;

    // Texture references in list order.
    platform::OwningPtrArray<host::gfx::Texture, platform::ReleaseDisposal<host::gfx::Texture>> frames_{32};
    platform::ReleasePtr<host::gfx::VertexBuffer> vertexBuffer_;
    platform::BlockPtr<char> listName_;                  // tag 0x30
    std::int32_t frameDuration_ = kDefaultFrameDuration; // sample frames per animation frame
};

} // namespace effects
