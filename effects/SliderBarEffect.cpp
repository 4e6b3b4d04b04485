#include "effects/SliderBarEffect.h"

#include "audio/Player.h"
#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/TextureCache.h"
#include "host/gfx/VertexBuffer.h"

#include <cstdint>
#include <limits>

namespace effects {

namespace {

// trunc(value) as a 32-bit integer. NaN and values beyond the range (a knob as wide as its bar
// divides by zero) give INT32_MIN, the value the processor's conversion delivers, rather than
// undefined behaviour: any command then ignores or refuses it.
std::int32_t truncToInt32(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

} // namespace

SliderBarEffect::SliderBarEffect(host::gfx::Device* device, Layer* layer)
    : Effect(device, layer), vertexBuffer_(createQuadBuffer()) {}

SliderBarEffect::~SliderBarEffect() {
    // Normally released by the layer's teardown already; this covers an effect destroyed alone.
    SliderBarEffect::ReleaseDeviceObjects();
}

float SliderBarEffect::knobWidth() const {
    return float(knobPixelWidth_) / float(knobPixelHeight_) * height_ * 0.5f;
}

void SliderBarEffect::Draw(std::int32_t, std::int32_t, std::int32_t) {
    if (!texture_)
        return;
    DiskState& state = disk();
    const float kw = knobWidth();
    float value = 1.0f;

    const float px = state.mouseX.load(std::memory_order_relaxed);
    const float py = state.mouseY.load(std::memory_order_relaxed);
    if (hitTest(px, py) && state.mouseDown.load(std::memory_order_relaxed)) {
        // Not clamped: within half a knob of either end the value lies a little outside 0..1.
        value = (px - x_ - kw * 0.5f) / (width_ - kw);
        state.player.RunCommand(command_, truncToInt32(value * 100.0f));
    }
    if (command_ == audio::kCommandSetVolume)
        value = state.audioEngine.getVolume();

    const float left = x_ + (width_ - kw) * value;
    const float right = left + kw;
    const float bottom = y_ - height_;
    const host::gfx::D3DCOLOR white = 0xFFFFFFFFu;
    const QuadVertex vertices[4] = {
        {left, y_, 0.0f, white, 0.0f, 0.0f},
        {right, y_, 0.0f, white, uMax_, 0.0f},
        {right, bottom, 0.0f, white, uMax_, vMax_},
        {left, bottom, 0.0f, white, 0.0f, vMax_},
    };
    drawQuad(vertexBuffer_.get(), texture_, vertices, QuadAlpha::Texture);
}

void SliderBarEffect::ReleaseDeviceObjects() {
    vertexBuffer_.reset();
}

void SliderBarEffect::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Effect::Load(cache, reader, archive);
    texture_ = cache.TextureAt(reader.readInt32("texture index"));
    knobPixelWidth_ = reader.readInt32("knobPixelWidth");
    knobPixelHeight_ = reader.readInt32("knobPixelHeight");
    command_ = reader.readInt32("command");
    uMax_ = reader.readFloat("uMax");
    vMax_ = reader.readFloat("vMax");
    Rebuild();
}

} // namespace effects
