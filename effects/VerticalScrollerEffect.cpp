#include "effects/VerticalScrollerEffect.h"

#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/contentLimits.h"
#include "effects/textBitmap.h"
#include "host/gfx/Device.h"
#include "host/gfx/Texture.h"
#include "host/gfx/VertexBuffer.h"
#include "platform/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace effects {

namespace {

using host::text::RECT;
using host::text::UINT;

// The largest bitmap the panel draws into, either way, in pixels (the DIB section's limit).
constexpr std::int32_t kMaxBitmapSide = 16384;
// The most memory a text block drawn once may take; a taller text is drawn afresh every frame.
constexpr std::size_t kMaxTextBlockBytes = std::size_t(64) << 20;

// a − b with the wrap-around of 32-bit frame arithmetic, without signed overflow.
std::int32_t framesBetween(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

bool usableSize(std::int32_t width, std::int32_t height) {
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           std::int64_t(width) * height <= kMaxTextBitmapPixels;
}

// A value computed in 64 bits, kept within the 32-bit range of a rectangle's edges: content may
// ask for font heights and sizes whose sums and differences overflow 32 bits.
std::int32_t clampedEdge(std::int64_t value) {
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

VerticalScrollerEffect::VerticalScrollerEffect(host::gfx::Device* device, Layer* layer)
    : Effect(device, layer), vertexBuffer_(createQuadBuffer()),
      pixelWidth_(truncatedPixels(disk().aspect.load() * float(disk().windowHeight.load()))),
      pixelHeight_(disk().windowHeight.load()), fontName_(platform::memCopyString("Arial")),
      wideFontName_(wideFromAnsi(fontName_.get())) {
    writeQuad(quad_, 0xFFFFFFFFu, 0.0f, 1.0f, 1.0f, 0.0f);
}

VerticalScrollerEffect::~VerticalScrollerEffect() {
    // Normally released by the layer's teardown already; this covers an effect destroyed alone.
    VerticalScrollerEffect::ReleaseDeviceObjects();
}

bool VerticalScrollerEffect::hasBitmap() const {
    return text_ && wideText_ && textBits_ && stagingTexture_ && texture_ &&
           usableSize(pixelWidth_, pixelHeight_);
}

const std::uint8_t* VerticalScrollerEffect::pixels() const {
    return stagedPixels(stagingTexture_.get());
}

void VerticalScrollerEffect::setQuadColour(host::gfx::D3DCOLOR colour) {
    // v runs from 1 at the top to 0 at the bottom: the bitmap's rows are stored bottom row first.
    writeQuad(quad_, colour, 0.0f, 1.0f, 1.0f, 0.0f);
    fillQuadBuffer(vertexBuffer_.get(), colour, 0.0f, 1.0f, 1.0f, 0.0f);
}

host::text::COLORREF VerticalScrollerEffect::textColourRef() const {
    return host::text::RGB(std::uint8_t(textColour_ >> 16), std::uint8_t(textColour_ >> 8),
                           std::uint8_t(textColour_));
}

RECT VerticalScrollerEffect::textRect(std::int64_t top) const {
    // One font height of margin on either side; the rectangle is one panel high.
    return {fontHeight_, clampedEdge(top), clampedEdge(std::int64_t(pixelWidth_) - fontHeight_),
            clampedEdge(top + pixelHeight_)};
}

void VerticalScrollerEffect::prepareTextBitmap() {
    const UINT format = UINT(format_) | host::text::DT_NOPREFIX;
    const bool clipped = !(format & host::text::DT_NOCLIP);
    // Where the text may leave ink around its rectangle: nowhere outside it when clipped, else
    // within a few lines of the laid-out block (glyphs overhang their lines by far less).
    RECT line{0, 0, pixelWidth_, 1};
    const std::int64_t lineHeight =
        canvas_->measure(u"", line, host::text::DT_SINGLELINE) ? std::int64_t(line.bottom) : 0;
    const std::int64_t margin = clipped ? 0 : 2 * lineHeight + 8;
    const std::int64_t blockRows =
        clipped ? pixelHeight_ : std::max<std::int64_t>(textHeight_, pixelHeight_) + 2 * margin;
    const bool fits = lineHeight > 0 && blockRows <= kMaxBitmapSide &&
                      blockRows * pixelWidth_ * 4 <= std::int64_t(kMaxTextBlockBytes);
    if (fits) {
        textBits_ = canvas_->selectBitmap(pixelWidth_, std::int32_t(blockRows));
        if (textBits_ && canvas_->draw(wideText_.get(), textRect(margin), format, textColourRef())) {
            // Ink on the block's edge rows may have been cut by the bitmap's edge: draw afresh then.
            const std::size_t rowBytes = std::size_t(pixelWidth_) * 4;
            const std::uint8_t* lastRow = textBits_ + std::size_t(blockRows - 1) * rowBytes;
            const auto blank = [rowBytes](const std::uint8_t* row) {
                for (std::size_t i = 0; i < rowBytes; ++i)
                    if (row[i])
                        return false;
                return true;
            };
            if (clipped || (blank(textBits_) && blank(lastRow))) {
                textRows_ = std::int32_t(blockRows);
                blockMargin_ = std::int32_t(margin);
                prerendered_ = true;
                return;
            }
        }
    }
    // The text is drawn afresh on every frame into a bitmap of the panel's size.
    textBits_ = canvas_->selectBitmap(pixelWidth_, pixelHeight_);
    textRows_ = pixelHeight_;
    blockMargin_ = 0;
    prerendered_ = false;
}

void VerticalScrollerEffect::composeText(std::int64_t scrolled, std::uint8_t* target, std::size_t pitch) {
    const std::size_t rowBytes = std::size_t(pixelWidth_) * 4;
    const std::int64_t height = pixelHeight_;
    // The rectangle's top is `scrolled` pixels above the bottom edge.
    const std::int64_t rectTop = height - scrolled;
    if (!prerendered_) {
        std::memset(textBits_, 0, rowBytes * std::size_t(height));
        canvas_->draw(wideText_.get(), textRect(rectTop), UINT(format_) | host::text::DT_NOPREFIX,
                      textColourRef());
    }
    // Panel row y (from the top) shows block row y − blockTop; both are stored bottom row first,
    // so stored panel row r shows stored block row r + shift.
    const std::int64_t blockTop = prerendered_ ? rectTop - blockMargin_ : 0;
    const std::int64_t shift = std::int64_t(textRows_) - height + blockTop;
    for (std::int64_t row = 0; row < height; ++row) {
        std::uint8_t* out = target + std::size_t(row) * pitch;
        const std::int64_t source = row + shift;
        if (source >= 0 && source < textRows_)
            std::memcpy(out, textBits_ + std::size_t(source) * rowBytes, rowBytes);
        else
            std::memset(out, 0, rowBytes);
    }
    // The panel's first and last rows stay black whatever the text does.
    std::memset(target, 0, rowBytes);
    std::memset(target + std::size_t(height - 1) * pitch, 0, rowBytes);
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

    host::gfx::D3DLOCKED_RECT locked;
    if (host::gfx::FAILED(stagingTexture_->LockRect(0, &locked, nullptr, 0)) || !locked.pBits)
        return;
    auto* target = static_cast<std::uint8_t*>(locked.pBits);
    const std::size_t pitch = std::size_t(locked.Pitch);
    const std::size_t rowBytes = std::size_t(pixelWidth_) * 4;
    const auto clearPanel = [&] {
        for (std::int32_t row = 0; row < pixelHeight_; ++row)
            std::memset(target + std::size_t(row) * pitch, 0, rowBytes);
    };
    const std::int32_t e = framesBetween(t, showStart_);
    if (e < fadeIn_) {
        clearPanel(); // the panel fades in empty
    } else {
        // A speed of 0 or less would divide by zero: one pixel per sample frame instead.
        const std::int64_t speed = scrollSpeed_ > 0 ? scrollSpeed_ : 1;
        const std::int64_t scrolled = (std::int64_t(e) - fadeIn_) / speed; // pixels
        if (scrolled < std::int64_t(textHeight_) + pixelHeight_) {
            composeText(scrolled, target, pitch);
        } else { // the text has left at the top
            clearPanel();
            if (hideStart_ == -1)
                hideStart_ = t;
        }
    }
    stagingTexture_->UnlockRect(0);
    device_->UpdateTexture(stagingTexture_.get(), texture_.get());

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

    drawQuad(vertexBuffer_.get(), texture_.get(), quad_, QuadAlpha::Vertex);
}

void VerticalScrollerEffect::Rebuild() {
    const DiskState& state = disk();
    if (state.windowed.load()) {
        const float refHeight = float(state.windowHeight.load());
        pixelWidth_ = truncatedPixels(state.aspect.load() * refHeight * width_ * 0.5f);
        pixelHeight_ = truncatedPixels(height_ * 0.5f * refHeight);
    }
    setQuadColour(0xFFFFFFFFu);
    texture_.reset();
    stagingTexture_.reset();
    canvas_.reset();
    textBits_ = nullptr;
    if (!usableSize(pixelWidth_, pixelHeight_) || !text_ || !wideText_)
        return;

    if (!createTextTextures(device_, pixelWidth_, pixelHeight_, texture_.put(), stagingTexture_.put()))
        return;
    canvas_.reset(new (std::nothrow)
                      TextCanvas({wideFontName_.get(), fontHeight_, bold_, italic_, underline_, strikeOut_}));
    if (!canvas_ || !canvas_->ready()) {
        canvas_.reset();
        return;
    }
    RECT rect{fontHeight_, 0, clampedEdge(std::int64_t(pixelWidth_) - fontHeight_), 1};
    if (canvas_->measure(wideText_.get(), rect, UINT(format_) | host::text::DT_NOPREFIX))
        textHeight_ = rect.bottom;
    prepareTextBitmap();
}

void VerticalScrollerEffect::ReleaseDeviceObjects() {
    vertexBuffer_.reset();
    texture_.reset();
    stagingTexture_.reset();
}

void VerticalScrollerEffect::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Effect::Load(cache, reader, archive);
    if (char* text = reader.readCString("text")) {
        text_.reset(text);
        wideText_.reset(wideFromAnsi(text));
    }
    if (char* name = reader.readCString("fontName")) {
        fontName_.reset(name);
        wideFontName_.reset(wideFromAnsi(name));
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
