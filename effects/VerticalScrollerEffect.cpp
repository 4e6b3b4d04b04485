#include "effects/VerticalScrollerEffect.h"

#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/textBitmap.h"
#include "host/gfx/Texture.h"
#include "host/gfx/VertexBuffer.h"
#include "platform/memory.h"

#include <cstring>

namespace effects {

namespace {

using host::text::RECT;
using host::text::UINT;

// The largest bitmap the panel draws into, either way, in pixels (the DIB section's limit).
constexpr std::int32_t kMaxBitmapSide = 16384;

// a − b with the wrap-around of 32-bit frame arithmetic, without signed overflow.
std::int32_t framesBetween(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

bool usableSize(std::int32_t width, std::int32_t height) {
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide;
}

} // namespace

VerticalScrollerEffect::VerticalScrollerEffect(host::gfx::Device* device, Layer* layer)
    : Effect(device, layer), vertexBuffer_(createQuadBuffer()),
      pixelWidth_(truncatedPixels(disk().aspect.load() * float(disk().windowHeight.load()))),
      pixelHeight_(disk().windowHeight.load()), fontName_(platform::memCopyString("Arial")),
      wideFontName_(wideFromAnsi(fontName_)) {
    writeQuad(quad_, 0xFFFFFFFFu, 0.0f, 1.0f, 1.0f, 0.0f);
}

VerticalScrollerEffect::~VerticalScrollerEffect() {
    // Normally released by the layer's teardown already; this covers an effect destroyed alone.
    VerticalScrollerEffect::ReleaseDeviceObjects();
    platform::memFree(fontName_);
    platform::memFree(text_);
    platform::memFree(pixels_);
    platform::memFree(wideText_);
    platform::memFree(wideFontName_);
}

bool VerticalScrollerEffect::hasBitmap() const {
    return text_ && wideText_ && pixels_ && usableSize(pixelWidth_, pixelHeight_);
}

void VerticalScrollerEffect::setQuadColour(host::gfx::D3DCOLOR colour) {
    // v runs from 1 at the top to 0 at the bottom: the bitmap's rows are stored bottom row first.
    writeQuad(quad_, colour, 0.0f, 1.0f, 1.0f, 0.0f);
    fillQuadBuffer(vertexBuffer_, colour, 0.0f, 1.0f, 1.0f, 0.0f);
}

void VerticalScrollerEffect::renderText(std::int64_t scrolled) {
    const std::size_t rowBytes = std::size_t(pixelWidth_) * 4;
    {
        TextCanvas canvas({wideFontName_, fontHeight_, bold_, italic_, underline_, strikeOut_});
        // One font height of margin on either side; the block's top starts at the bottom edge.
        const RECT rect{fontHeight_, std::int32_t(pixelHeight_ - scrolled), pixelWidth_ - fontHeight_,
                        std::int32_t(2 * std::int64_t(pixelHeight_) - scrolled)};
        const host::text::COLORREF colour = host::text::RGB(
            std::uint8_t(textColour_ >> 16), std::uint8_t(textColour_ >> 8), std::uint8_t(textColour_));
        canvas.render(wideText_, rect, UINT(format_) | host::text::DT_NOPREFIX, colour, pixelWidth_,
                      pixelHeight_, pixels_);
    }
    // The panel's first and last rows stay black whatever the text does.
    std::memset(pixels_, 0, rowBytes);
    std::memset(pixels_ + std::size_t(pixelHeight_ - 1) * rowBytes, 0, rowBytes);
}

void VerticalScrollerEffect::Draw(std::int32_t, std::int32_t, std::int32_t globalTime) {
    const std::int32_t t = globalTime;
    audio::Player& player = disk().player;
    if (!active_) {
        if (signal_ != -1 && player.TakeSignal(signal_)) {
            active_ = true;
            showStart_ = t;
            hideStart_ = -1;
            // Every showing starts opaque as the first one does; the quad otherwise keeps the
            // nearly transparent colour of the last fade-out, and a showing without fade-in would
            // stay invisible.
            setQuadColour(0xFFFFFFFFu);
        }
        return; // the frame that takes the signal draws nothing
    }
    if (!hasBitmap())
        return;

    const std::size_t bitmapBytes = std::size_t(pixelWidth_) * std::size_t(pixelHeight_) * 4;
    const std::int32_t e = framesBetween(t, showStart_);
    if (e < fadeIn_) {
        std::memset(pixels_, 0, bitmapBytes); // the panel fades in empty
    } else {
        // A speed of 0 or less would divide by zero: one pixel per sample frame instead.
        const std::int64_t speed = scrollSpeed_ > 0 ? scrollSpeed_ : 1;
        const std::int64_t scrolled = (std::int64_t(e) - fadeIn_) / speed; // pixels
        if (scrolled < std::int64_t(textHeight_) + pixelHeight_) {
            renderText(scrolled);
        } else { // the text has left at the top
            std::memset(pixels_, 0, bitmapBytes);
            if (hideStart_ == -1)
                hideStart_ = t;
        }
    }
    uploadPixels(device_, stagingTexture_, texture_, pixels_, pixelWidth_, pixelHeight_);

    std::uint32_t alpha = 255;
    if (fadeIn_ > 0 && e < fadeIn_) {
        alpha = fadeAlpha(e, 0, fadeIn_, 0);
    } else if (hideStart_ != -1 && fadeOut_ > 0 && framesBetween(t, hideStart_) < fadeOut_) {
        alpha = 255 - fadeAlpha(0, framesBetween(t, hideStart_), 0, fadeOut_);
    } else if (hideStart_ != -1) { // the fade-out is over: the showing ends
        active_ = false;
        showStart_ = -1;
        alpha = 0;
    }
    if (framesBetween(t, showStart_) < fadeIn_ ||
        (hideStart_ != -1 && framesBetween(t, hideStart_) < fadeOut_))
        setQuadColour(whiteWithAlpha(alpha));

    // A second signal ends the showing early, but not before the fade-in is over.
    if (hideStart_ == -1 && framesBetween(t, showStart_) >= fadeIn_ && player.TakeSignal(signal_))
        hideStart_ = t;

    if (texture_)
        drawQuad(vertexBuffer_, texture_, quad_, QuadAlpha::Vertex);
}

void VerticalScrollerEffect::Rebuild() {
    const DiskState& state = disk();
    if (state.windowed.load()) {
        const float refHeight = float(state.windowHeight.load());
        pixelWidth_ = truncatedPixels(state.aspect.load() * refHeight * width_ * 0.5f);
        pixelHeight_ = truncatedPixels(height_ * 0.5f * refHeight);
    }
    setQuadColour(0xFFFFFFFFu);
    if (!usableSize(pixelWidth_, pixelHeight_) || !text_ || !wideText_)
        return;

    releaseObject(texture_);
    releaseObject(stagingTexture_);
    createTextTextures(device_, pixelWidth_, pixelHeight_, &texture_, &stagingTexture_);

    platform::memFree(pixels_);
    pixels_ = static_cast<std::uint8_t*>(platform::memAlloc(
        std::uint32_t(pixelWidth_) * std::uint32_t(pixelHeight_) * 4, platform::kTagZeroFill));

    TextCanvas canvas({wideFontName_, fontHeight_, bold_, italic_, underline_, strikeOut_});
    RECT rect{fontHeight_, 0, pixelWidth_ - fontHeight_, 1};
    if (canvas.measure(wideText_, rect, UINT(format_) | host::text::DT_NOPREFIX))
        textHeight_ = rect.bottom;
}

void VerticalScrollerEffect::ReleaseDeviceObjects() {
    releaseObject(vertexBuffer_);
    releaseObject(texture_);
    releaseObject(stagingTexture_);
}

void VerticalScrollerEffect::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Effect::Load(cache, reader, archive);
    if (char* text = reader.readCString("text")) {
        platform::memFree(text_);
        platform::memFree(wideText_);
        text_ = text;
        wideText_ = wideFromAnsi(text_);
    }
    if (char* name = reader.readCString("fontName")) {
        platform::memFree(fontName_);
        platform::memFree(wideFontName_);
        fontName_ = name;
        wideFontName_ = wideFromAnsi(fontName_);
    }
    fontHeight_ = reader.readInt32("fontHeight");
    bold_ = reader.readFlag("bold");
    italic_ = reader.readFlag("italic");
    strikeOut_ = reader.readFlag("strikeOut");
    underline_ = reader.readFlag("underline");
    textColour_ = std::uint32_t(reader.readInt32("textColour"));
    format_ = reader.readInt32("format");
    scrollSpeed_ = reader.readInt32("scrollSpeed");
    signal_ = reader.readInt32("signal");
    Rebuild();
}

} // namespace effects
