#pragma once
// The title of the song that plays: rasterised with GDI, coloured with a vertical two-colour
// gradient whose opacity is the glyph coverage, and shown in the effect's rectangle. A title wider
// than the effect glides left and right under it. The fades are baked into the texture, which is
// therefore rendered anew on every frame of a fade as well as on every song change. Type code 4.

#include "effects/Effect.h"
#include "platform/BlockPtr.h"
#include "platform/ReleasePtr.h"

namespace effects {

// The horizontal texture window of a title bitmap of textPixelWidth pixels seen through an effect
// visiblePixelWidth pixels wide at global time t: it moves one pixel every scrollSpeed sample
// frames to the far end and back. (0, 1) when the title fits.
struct GlideWindow {
    float u0;
    float u1;
};
[[nodiscard]] GlideWindow glideWindow(std::int32_t textPixelWidth, std::int32_t visiblePixelWidth,
                                      std::int32_t scrollSpeed, std::int32_t t);

// Turns white-on-black GDI output (bottom row first, 4 bytes a pixel) into the title's colours:
// each of red, green, blue and alpha is the coverage times the gradient's component for the row,
// the gradient running from bottomColour in the bottom row towards topColour; alpha is also
// multiplied by `fade` (0..1).
void colourTitlePixels(std::uint8_t* pixels, int width, int height, std::uint32_t bottomColour,
                       std::uint32_t topColour, float fade);

class SongNameEffect : public Effect {
  public:
    SongNameEffect(host::gfx::Device* device, Layer* layer);
    ~SongNameEffect() override;

    // Renders the title again when the song changed or a fade is under way, then draws it with
    // linear filtering (the sampler filters are left at point / point / none afterwards).
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    // Windowed: the visible width follows the effect's width. Then renders the title at
    // elapsed = remaining = 0, fully transparent when a fade is configured.
    void Rebuild() override;
    void ReleaseDeviceObjects() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kSongNameEffect; }
    // The common part, then font name, bold, italic, strike-out, underline, scrollSpeed,
    // bottomColour and topColour.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    // Makes the title texture of the current song with the fade of (elapsed, remaining); none
    // without a current song, for a title wider than 8192 pixels or an effect without height.
    void RenderTitle(std::int32_t elapsed, std::int32_t remaining);

    [[nodiscard]] std::int32_t lastSongIndex() const { return lastSongIndex_; }
    [[nodiscard]] host::gfx::Texture* texture() const { return texture_.get(); }
    [[nodiscard]] std::int32_t textPixelWidth() const { return textPixelWidth_; }
    [[nodiscard]] std::int32_t visiblePixelWidth() const { return visiblePixelWidth_; }
    [[nodiscard]] const char* fontName() const { return fontName_.get(); }
    [[nodiscard]] std::int32_t scrollSpeed() const { return scrollSpeed_; }
    [[nodiscard]] std::uint32_t bottomColour() const { return bottomColour_; }
    [[nodiscard]] std::uint32_t topColour() const { return topColour_; }
    // CreateFontW height of the title: the effect's height in pixels of the configured window
    // height, rounded.
    [[nodiscard]] int fontHeight() const;

  private:
    std::int32_t lastSongIndex_ = -1;
    bool faded_ = false; // the texture holds the title with a fade below 1 baked in
    platform::ReleasePtr<host::gfx::Texture> texture_;
    std::int32_t textPixelWidth_ = 0; // pixels, at least visiblePixelWidth_ once rendered
    platform::ReleasePtr<host::gfx::VertexBuffer> vertexBuffer_;
    std::int32_t visiblePixelWidth_;    // pixels
    platform::BlockPtr<char> fontName_; // tag 0x30, Windows-1252
    bool bold_ = false;
    bool italic_ = false;
    bool strikeOut_ = false;
    bool underline_ = false;
    std::int32_t scrollSpeed_ = 367; // sample frames per pixel of gliding
    std::uint32_t bottomColour_ = 0xFFFFFFFF;
    std::uint32_t topColour_ = 0xFFFFFFFF;
};

} // namespace effects
