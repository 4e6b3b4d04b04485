/*
 * Holds what every effect shares: the rectangle and fade times read by Load, the fade-to-alpha
 * rule, hit testing, and helpers that write a four-vertex quad and either draw it or prefill a
 * vertex buffer with it. Rescale adjusts the rectangle for a new aspect ratio and then calls the
 * subclass's Rebuild between setBusy calls. Effects reach the shared application state through
 * their layer's scene owner.
 */
#include "effects/Effect.h"

#include "effects/RecordReader.h"
#include "effects/Scene.h"
#include "host/gfx/Device.h"
#include "host/gfx/VertexBuffer.h"

#include <cstring>

namespace effects {

namespace {

// Bytes of the quad buffer: four vertices.
constexpr host::gfx::UINT kQuadBytes = 4 * sizeof(QuadVertex);

// Indexed by type code, so the order must follow the codes the effects return: ButtonEffect 1,
// BouncingEQVisualizer 2, AnimationEffect 3, BeatFlowerVisualizer 9.
const char* const kTypeNames[kEffectTypeCount] = {
    "ImageEffect",      "ButtonEffect",         "BouncingEQVisualizer",   "AnimationEffect",
    "SongNameEffect",   "SliderBarEffect",      "VerticalScrollerEffect", "VerticalEQBarsVisualizer",
    "PlasmaVisualizer", "BeatFlowerVisualizer", "ToggledImageEffect",
};

// trunc(255 × part / whole), kept within 0..255: a part outside 0..whole (a clock that went back)
// must not wrap into the colour's other bytes.
std::uint32_t scaledAlpha(std::int32_t part, std::int32_t whole) {
    // Elapsed 250 of a fadeIn of 1000 gives 63.75, truncated to 63.
    const float alpha = 255.0f * float(part) / float(whole);
    // The negated test also maps NaN to 0.
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 255.0f)
        return 255;
    return std::uint32_t(alpha);
}

} // namespace

const char* effectTypeName(std::int32_t typeCode) {
    if (typeCode < 0 || typeCode >= kEffectTypeCount)
        return "unknown";
    return kTypeNames[typeCode];
}

std::uint32_t fadeAlpha(std::int32_t elapsed, std::int32_t remaining, std::int32_t fadeIn,
                        std::int32_t fadeOut) {
    // A duration of 0 (or a negative one) never fades: no division by it.
    if (fadeIn > 0 && elapsed < fadeIn)
        return scaledAlpha(elapsed, fadeIn);
    if (fadeOut > 0 && remaining < fadeOut)
        return scaledAlpha(remaining, fadeOut);
    return 255;
}

Effect::Effect(host::gfx::Device* device, Layer* layer) : device_(device), layer_(layer) {}

void Effect::Rescale(float oldAspect, float newAspect) {
    const float ratio = oldAspect / newAspect;
    // The first call's ratio fixes the axis for every later call: below 1 scales x and width,
    // above 1 scales y and height, and exactly 1 leaves the rectangle unchanged for good. Old
    // 1.778 and new 1.333 give a ratio of about 1.334, so y and height are divided by it.
    if (firstRescale_)
        referenceRatio_ = ratio;
    if (referenceRatio_ < 1.0f) {
        x_ *= ratio;
        width_ *= ratio;
    } else if (referenceRatio_ > 1.0f) {
        y_ /= ratio;
        height_ /= ratio;
    }
    firstRescale_ = false;
    setBusy(true);
    Rebuild();
    setBusy(false);
}

void Effect::Load(TextureCache&, RecordReader& reader, vfs::ZipArchive&) {
    x_ = reader.readFloat("x");
    y_ = reader.readFloat("y");
    width_ = reader.readFloat("width");
    height_ = reader.readFloat("height");
    fadeIn_ = reader.readInt32("fadeIn");
    fadeOut_ = reader.readInt32("fadeOut");
}

bool Effect::hitTest(float px, float py) const {
    // Inclusive on all edges; y grows upwards, so the rectangle spans y_ - height_ to y_.
    return x_ <= px && px <= x_ + width_ && y_ - height_ <= py && py <= y_;
}

DiskState& Effect::disk() const {
    return layer_->scene().owner();
}

host::gfx::D3DCOLOR Effect::fadeColour(std::int32_t elapsed, std::int32_t remaining) const {
    return whiteWithAlpha(fadeAlpha(elapsed, remaining, fadeIn_, fadeOut_));
}

void Effect::writeQuad(QuadVertex vertices[4], host::gfx::D3DCOLOR colour, float u0, float v0, float u1,
                       float v1) const {
    const float right = x_ + width_;
    const float bottom = y_ - height_;
    // Corners run clockwise from the top left in triangle-fan order, with v0 on the top edge and
    // v1 on the bottom edge.
    vertices[0] = {x_, y_, 0.0f, colour, u0, v0};
    vertices[1] = {right, y_, 0.0f, colour, u1, v0};
    vertices[2] = {right, bottom, 0.0f, colour, u1, v1};
    vertices[3] = {x_, bottom, 0.0f, colour, u0, v1};
}

void Effect::drawQuad(host::gfx::VertexBuffer* buffer, host::gfx::Texture* texture,
                      const QuadVertex vertices[4], QuadAlpha alpha) const {
    using namespace host::gfx;
    if (!buffer || !device_)
        return;
    const bool vertexAlpha = alpha == QuadAlpha::Vertex;
    // Colour always comes from the texture alone, because SELECTARG1 ignores ARG2. With
    // QuadAlpha::Vertex, alpha comes from the vertex colour (the fade); otherwise it comes from
    // the texture.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, vertexAlpha ? D3DTA_DIFFUSE : D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, vertexAlpha ? D3DTA_TEXTURE : D3DTA_DIFFUSE);

    void* data = nullptr;
    // A failed lock skips the whole draw, including the texture and stream settings below.
    if (FAILED(buffer->Lock(0, kQuadBytes, &data, 0)) || !data)
        return;
    // The buffer is rewritten on every draw, so one buffer serves any colour and texture
    // coordinates.
    std::memcpy(data, vertices, kQuadBytes);
    buffer->Unlock();

    device_->SetTexture(0, texture);
    device_->SetStreamSource(0, buffer, 0, sizeof(QuadVertex));
    device_->SetFVF(kQuadFvf);
    device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
}

void Effect::fillQuadBuffer(host::gfx::VertexBuffer* buffer, host::gfx::D3DCOLOR colour, float u0, float v0,
                            float u1, float v1) const {
    if (!buffer)
        return;
    QuadVertex vertices[4];
    writeQuad(vertices, colour, u0, v0, u1, v1);
    void* data = nullptr;
    if (host::gfx::FAILED(buffer->Lock(0, kQuadBytes, &data, 0)) || !data)
        return;
    std::memcpy(data, vertices, kQuadBytes);
    buffer->Unlock();
}

host::gfx::VertexBuffer* Effect::createQuadBuffer() const {
    using namespace host::gfx;
    if (!device_)
        return nullptr;
    VertexBuffer* buffer = nullptr;
    // The buffer is write-only, in the managed pool, and sized for exactly one quad. Null comes
    // back without a device or on failure, and drawQuad and fillQuadBuffer then do nothing.
    if (FAILED(
            device_->CreateVertexBuffer(kQuadBytes, D3DUSAGE_WRITEONLY, kQuadFvf, D3DPOOL_MANAGED, &buffer)))
        return nullptr;
    return buffer;
}

} // namespace effects
