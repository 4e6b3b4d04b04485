#pragma once
// A credits panel: when its signal is raised a dark panel fades in, then a block of text enters at
// the bottom edge and moves up one pixel every scrollSpeed sample frames until it has left at the
// top; then the panel fades out and waits for the next signal. The same signal raised while the
// text moves starts the fade-out early. Every frame of the movement fills the panel's bitmap with
// the text at its new place. The text moves by whole pixels, so the block is drawn once (when the
// effect is built) into a bitmap of its own and each frame copies its rows: the pixels are those of
// drawing the text afresh, at the cost of a copy. A block too tall to keep is drawn afresh instead.
// Type code 6.

#include "effects/Effect.h"
#include "host/text/gdi.h"
#include "platform/BlockPtr.h"
#include "platform/ReleasePtr.h"

#include <memory>

namespace effects {

class TextCanvas;

class VerticalScrollerEffect : public Effect {
  public:
    VerticalScrollerEffect(host::gfx::Device* device, Layer* layer);
    ~VerticalScrollerEffect() override;

    // Uses globalTime only: the showing is timed from the signal.
    void Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) override;
    // Windowed: the bitmap size follows the effect's size. Remakes the textures, measures the text
    // block and draws it.
    void Rebuild() override;
    void ReleaseDeviceObjects() override;
    [[nodiscard]] std::int32_t GetTypeCode() const override { return kVerticalScrollerEffect; }
    // The common part, then text, font name, fontHeight, bold, italic, strike-out, underline,
    // textColour, format, scrollSpeed and signal.
    void Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) override;

    [[nodiscard]] std::int32_t pixelWidth() const { return pixelWidth_; }
    [[nodiscard]] std::int32_t pixelHeight() const { return pixelHeight_; }
    [[nodiscard]] std::int32_t textHeight() const { return textHeight_; }
    [[nodiscard]] std::int32_t showStart() const { return showStart_; }
    [[nodiscard]] std::int32_t hideStart() const { return hideStart_; }
    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] std::int32_t fontHeight() const { return fontHeight_; }
    [[nodiscard]] std::int32_t format() const { return format_; }
    [[nodiscard]] std::int32_t scrollSpeed() const { return scrollSpeed_; }
    [[nodiscard]] std::int32_t signal() const { return signal_; }
    [[nodiscard]] std::uint32_t textColour() const { return textColour_; }
    [[nodiscard]] const char* text() const { return text_.get(); }
    [[nodiscard]] const char* fontName() const { return fontName_.get(); }
    // The panel's bitmap as last drawn: pixelWidth × pixelHeight × 4 bytes, bottom row first.
    [[nodiscard]] const std::uint8_t* pixels() const;
    // Whether the text block was drawn once and frames copy it (rather than drawing afresh).
    [[nodiscard]] bool prerendered() const { return prerendered_; }
    [[nodiscard]] host::gfx::Texture* texture() const { return texture_.get(); }

  private:
    // Whether the panel has a bitmap to draw into.
    [[nodiscard]] bool hasBitmap() const;
    // Draws the text block into the canvas's bitmap: whole, with room for its overhangs, when it
    // fits; otherwise makes a bitmap of the panel's size to draw it afresh into on every frame.
    void prepareTextBitmap();
    // The panel with the text block `scrolled` pixels up from just below the bottom edge, into
    // `target` (rows `pitch` bytes apart, bottom row first).
    void composeText(std::int64_t scrolled, std::uint8_t* target, std::size_t pitch);
    // The layout rectangle with its top at panel row `top`.
    [[nodiscard]] host::text::RECT textRect(std::int64_t top) const;
    [[nodiscard]] host::text::COLORREF textColourRef() const;
    // The quad with its texture coordinates and colour, into quad_ and the vertex buffer.
    void setQuadColour(host::gfx::D3DCOLOR colour);

    platform::ReleasePtr<host::gfx::Texture> texture_;
    platform::ReleasePtr<host::gfx::Texture> stagingTexture_;
    platform::ReleasePtr<host::gfx::VertexBuffer> vertexBuffer_;
    std::int32_t pixelWidth_;
    std::int32_t pixelHeight_;
    std::int32_t textHeight_ = 0; // pixels
    std::int32_t showStart_ = -1; // globalTime the current showing began
    std::int32_t hideStart_ = -1; // globalTime the fade-out began; -1 while not hiding
    bool active_ = false;
    std::unique_ptr<TextCanvas> canvas_; // the font and the bitmap the text is drawn into
    std::uint8_t* textBits_ = nullptr;   // the canvas's bitmap: pixelWidth_ × textRows_, bottom-up
    std::int32_t textRows_ = 0;
    std::int32_t blockMargin_ = 0; // rows of the block above the layout rectangle's top
    bool prerendered_ = false;
    platform::BlockPtr<char> text_;     // tag 0x30, Windows-1252; null disables the effect
    platform::BlockPtr<char> fontName_; // tag 0x30, Windows-1252
    std::int32_t fontHeight_ = 24;   // CreateFontW height, pixels
    bool bold_ = false;
    bool italic_ = false;
    bool strikeOut_ = false;
    bool underline_ = false;
    std::uint32_t textColour_ = 0x00FFFFFF; // 0x00RRGGBB
    std::int32_t format_ = 1;               // DrawTextExW format; DT_CENTER
    std::int32_t scrollSpeed_ = 735;        // sample frames per pixel of movement (60 pixels a second)
    std::int32_t signal_ = -1;              // -1: never shows

    // UTF-16 forms of text_ and fontName_, made when they are read so that drawing a frame
    // allocates nothing of its own.
    platform::BlockPtr<char16_t> wideText_;
    platform::BlockPtr<char16_t> wideFontName_;
    // The vertices as last written into the vertex buffer: the quad keeps its colour between the
    // frames that change it.
    QuadVertex quad_[4];
};

} // namespace effects
