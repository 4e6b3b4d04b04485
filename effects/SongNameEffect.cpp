#include "effects/SongNameEffect.h"

#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/contentLimits.h"
#include "effects/textBitmap.h"
#include "host/gfx/Device.h"
#include "host/gfx/Texture.h"
#include "host/gfx/VertexBuffer.h"
#include "platform/memory.h"

#include <cmath>

namespace effects {

namespace {

using host::text::RECT;

// Titles wider than this get no texture, in pixels.
constexpr std::int32_t kMaxTitleWidth = 8192;
// The largest DIB section host/text makes, either way, in pixels.
constexpr std::int32_t kMaxBitmapSide = 16384;

// A colour component already computed in floating point, truncated into a byte.
std::uint8_t truncatedByte(float value) {
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return std::uint8_t(value);
}

// Byte `shift` / 8 of a colour, as a float.
float component(std::uint32_t colour, int shift) {
    return float((colour >> shift) & 0xFF);
}

} // namespace

GlideWindow glideWindow(std::int32_t textPixelWidth, std::int32_t visiblePixelWidth, std::int32_t scrollSpeed,
                        std::int32_t t) {
    if (textPixelWidth <= visiblePixelWidth)
        return {0.0f, 1.0f};
    // A speed of 0 would divide by zero below; the content means "as fast as possible".
    const std::int64_t speed = scrollSpeed > 0 ? scrollSpeed : 1;
    const float q = float(visiblePixelWidth) / float(textPixelWidth);
    const std::int64_t range = (std::int64_t(textPixelWidth) - visiblePixelWidth) * speed;
    const std::int64_t m = std::int64_t(t) % (2 * range); // sign of t
    const std::int64_t travel = m < range ? m : 2 * range - m;
    const float u0 = (1.0f - q) * float(travel) / float(range);
    return {u0, u0 + q};
}

void colourTitlePixels(std::uint8_t* pixels, int width, int height, std::uint32_t bottomColour,
                       std::uint32_t topColour, float fade) {
    const float a1 = component(bottomColour, 24), r1 = component(bottomColour, 16);
    const float g1 = component(bottomColour, 8), b1 = component(bottomColour, 0);
    const float a2 = component(topColour, 24), r2 = component(topColour, 16);
    const float g2 = component(topColour, 8), b2 = component(topColour, 0);
    for (int row = 0; row < height; ++row) {
        // The gradient's colour of this row: row 0 is the bottom of the image.
        const float r = float(row);
        const float h = float(height);
        const float alpha = a1 + r * (a2 - a1) / h;
        const float red = r1 + r * (r2 - r1) / h;
        const float green = g1 + r * (g2 - g1) / h;
        const float blue = b1 + r * (b2 - b1) / h;
        std::uint8_t* pixel = pixels + std::size_t(row) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, pixel += 4) {
            const float coverageBlue = pixel[0];
            const float coverageGreen = pixel[1];
            const float coverageRed = pixel[2];
            pixel[0] = truncatedByte(coverageBlue * blue / 255.0f);
            pixel[1] = truncatedByte(coverageGreen * green / 255.0f);
            pixel[2] = truncatedByte(coverageRed * red / 255.0f);
            pixel[3] = truncatedByte(coverageBlue * alpha / 255.0f * fade);
        }
    }
}

SongNameEffect::SongNameEffect(host::gfx::Device* device, Layer* layer)
    : Effect(device, layer), vertexBuffer_(createQuadBuffer()),
      visiblePixelWidth_(truncatedPixels(float(disk().windowHeight.load()) * disk().aspect.load())),
      fontName_(platform::memCopyString("Arial")) {}

SongNameEffect::~SongNameEffect() {
    // Normally released by the layer's teardown already; this covers an effect destroyed alone.
    SongNameEffect::ReleaseDeviceObjects();
}

int SongNameEffect::fontHeight() const {
    return truncatedPixels(std::floor(height_ * 0.5f * float(disk().windowHeight.load()) + 0.5f));
}

void SongNameEffect::RenderTitle(std::int32_t elapsed, std::int32_t remaining) {
    const audio::Player& player = disk().player;
    const std::int32_t song = player.currentSong();
    const audio::Song* current = song >= 0 ? player.songAt(std::uint32_t(song)) : nullptr;
    texture_.reset();
    faded_ = false;
    // The song's title is handled from here on, also when it makes no texture (no song, an empty
    // title, one too wide, an effect without height): Draw renders it again only on the next song
    // change or fade, not on every frame.
    lastSongIndex_ = song;
    if (!current || !current->title)
        return;
    const int height = fontHeight();
    if (height <= 0) // an effect without height: nothing to show
        return;

    platform::BlockPtr<host::text::WCHAR> title(wideFromAnsi(current->title));
    platform::BlockPtr<host::text::WCHAR> face(wideFromAnsi(fontName_ ? fontName_.get() : "Arial"));
    if (!title.get())
        return;
    TextCanvas canvas({face.get(), height, bold_, italic_, underline_, strikeOut_});
    RECT rect{0, 0, 1, 1};
    if (!canvas.measure(title.get(), rect, host::text::DT_NOPREFIX | host::text::DT_CENTER))
        return;
    const std::int32_t textWidth = rect.right;
    const std::int32_t bitmapHeight = rect.bottom;
    if (textWidth > kMaxTitleWidth)
        return;
    if (textWidth < visiblePixelWidth_)
        rect.right = visiblePixelWidth_; // a short title is centred in the effect
    const std::int32_t bitmapWidth = rect.right;
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || bitmapWidth > kMaxBitmapSide ||
        bitmapHeight > kMaxBitmapSide || std::int64_t(bitmapWidth) * bitmapHeight > kMaxTextBitmapPixels)
        return;
    textPixelWidth_ = bitmapWidth;

    platform::BlockPtr<std::uint8_t> pixels(static_cast<std::uint8_t*>(platform::memAlloc(
        std::uint32_t(bitmapWidth) * std::uint32_t(bitmapHeight) * 4, platform::kTagZeroFill)));
    if (!pixels.get() ||
        !canvas.render(title.get(), rect, host::text::DT_NOPREFIX | host::text::DT_CENTER,
                       host::text::RGB(255, 255, 255), bitmapWidth, bitmapHeight, pixels.get()))
        return;

    float fade = 1.0f;
    if (fadeIn_ > 0 && elapsed < fadeIn_)
        fade = float(elapsed) / float(fadeIn_);
    else if (fadeOut_ > 0 && remaining < fadeOut_)
        fade = float(remaining) / float(fadeOut_);
    colourTitlePixels(pixels.get(), bitmapWidth, bitmapHeight, bottomColour_, topColour_, fade);
    faded_ = fade < 1.0f;

    platform::ReleasePtr<host::gfx::Texture> staging;
    if (!createTextTextures(device_, bitmapWidth, bitmapHeight, texture_.put(), staging.put()))
        return;
    uploadPixels(device_, staging.get(), texture_.get(), pixels.get(), bitmapWidth, bitmapHeight);
}

void SongNameEffect::Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t globalTime) {
    using namespace host::gfx;
    // A title last rendered faded is rendered once more when no fade runs: otherwise it would keep
    // the alpha of the last fade frame (nothing at all after a Rebuild, which renders at time 0,
    // or after frames far apart) until the next song.
    if (disk().player.currentSong() != lastSongIndex_ || elapsed < fadeIn_ || remaining < fadeOut_ || faded_)
        RenderTitle(elapsed, remaining);
    if (!texture_ || !device_)
        return;
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);

    const GlideWindow window = glideWindow(textPixelWidth_, visiblePixelWidth_, scrollSpeed_, globalTime);
    // v from 0 at the top down to -1 wraps round to the bitmap's top row, which the texture holds
    // last: the title shows upright.
    QuadVertex vertices[4];
    writeQuad(vertices, 0, window.u0, 0.0f, window.u1, -1.0f);
    drawQuad(vertexBuffer_.get(), texture_.get(), vertices, QuadAlpha::Texture);

    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

void SongNameEffect::Rebuild() {
    const DiskState& state = disk();
    if (state.windowed.load())
        visiblePixelWidth_ =
            truncatedPixels(float(state.windowHeight.load()) * state.aspect.load() * width_ * 0.5f);
    RenderTitle(0, 0);
}

void SongNameEffect::ReleaseDeviceObjects() {
    texture_.reset();
    vertexBuffer_.reset();
}

void SongNameEffect::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Effect::Load(cache, reader, archive);
    if (char* name = reader.readCString("fontName")) {
        fontName_.reset(name);
    }
    bold_ = reader.readFlag("bold");
    italic_ = reader.readFlag("italic");
    strikeOut_ = reader.readFlag("strikeOut");
    underline_ = reader.readFlag("underline");
    scrollSpeed_ = reader.readInt32("scrollSpeed");
    bottomColour_ = std::uint32_t(reader.readInt32("bottomColour"));
    topColour_ = std::uint32_t(reader.readInt32("topColour"));
    Rebuild();
}

} // namespace effects
