#include "effects/ToggledImageEffect.h"

#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/TextureCache.h"
#include "host/gfx/VertexBuffer.h"

namespace effects {

namespace {

// a − b with the wrap-around of 32-bit frame arithmetic, without signed overflow.
std::int32_t framesBetween(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

} // namespace

ToggledImageEffect::ToggledImageEffect(host::gfx::Device* device, Layer* layer)
    : Effect(device, layer), vertexBuffer_(createQuadBuffer()) {}

ToggledImageEffect::~ToggledImageEffect() {
    // Normally released by the layer's teardown already; this covers an effect destroyed alone.
    ToggledImageEffect::ReleaseDeviceObjects();
}

void ToggledImageEffect::Draw(std::int32_t, std::int32_t, std::int32_t globalTime) {
    const std::int32_t t = globalTime;
    // A hide that has run its fade-out ends at the start of the next frame.
    if (hideStart_ != -1 && framesBetween(t, hideStart_) >= fadeOut_)
        shown_ = false;
    if (!shown_) {
        if (signal_ != -1 && disk().player.TakeSignal(signal_)) {
            showStart_ = t;
            hideStart_ = -1;
            shown_ = true;
        }
        return; // the frame that takes the signal draws nothing
    }
    if (!texture_)
        return;

    const std::int32_t sinceShow = framesBetween(t, showStart_);
    std::uint32_t alpha = 255;
    if (fadeIn_ > 0 && sinceShow < fadeIn_) {
        alpha = fadeAlpha(sinceShow, 0, fadeIn_, 0);
    } else if (hideStart_ != -1) {
        const std::int32_t sinceHide = framesBetween(t, hideStart_);
        if (sinceHide < fadeOut_)
            alpha = 255 - fadeAlpha(0, sinceHide, 0, fadeOut_);
    }
    // A signal raised while fading in stays pending until the fade-in is over.
    if (hideStart_ == -1 && sinceShow >= fadeIn_ && disk().player.TakeSignal(signal_))
        hideStart_ = t;

    QuadVertex vertices[4];
    writeQuad(vertices, whiteWithAlpha(alpha), uStart_, vStart_, uStart_ + uSize_, vStart_ + vSize_);
    drawQuad(vertexBuffer_.get(), texture_, vertices, QuadAlpha::Vertex);
}

void ToggledImageEffect::Rebuild() {
    fillQuadBuffer(vertexBuffer_.get(), 0xFFFFFFFFu, uStart_, vStart_, uStart_ + uSize_, vStart_ + vSize_);
}

void ToggledImageEffect::ReleaseDeviceObjects() {
    vertexBuffer_.reset();
}

void ToggledImageEffect::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Effect::Load(cache, reader, archive);
    texture_ = cache.TextureAt(reader.readInt32("texture index"));
    uStart_ = reader.readFloat("uStart");
    vStart_ = reader.readFloat("vStart");
    (void)reader.readFloat("u extent");
    (void)reader.readFloat("v extent");
    uSize_ = 1.0f;
    vSize_ = 1.0f;
    signal_ = reader.readInt32("signal");
    Rebuild();
}

} // namespace effects
