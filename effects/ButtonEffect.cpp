/*
 * Each Draw reads the shared pointer state and picks a look from whether the pointer is over the
 * rectangle and pressed. It runs the stored player command on the first pressed frame over the
 * button, and latched_ suppresses repeats until the press ends or leaves. A look without a texture
 * falls back to the normal one. Load takes each look's texture from the cache and its texture
 * origin, forces every size to 1, and rebuilds one quad buffer per look.
 */
#include "effects/ButtonEffect.h"

#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/TextureCache.h"
#include "host/gfx/VertexBuffer.h"

namespace effects {

ButtonEffect::ButtonEffect(host::gfx::Device* device, Layer* layer) : Effect(device, layer) {
    for (platform::ReleasePtr<host::gfx::VertexBuffer>& buffer : vertexBuffers_)
        buffer.reset(createQuadBuffer());
}

ButtonEffect::~ButtonEffect() {
    // Normally released by the layer's teardown already; this covers an effect destroyed alone.
    ButtonEffect::ReleaseDeviceObjects();
}

void ButtonEffect::Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t) {
    DiskState& state = disk();
    const float px = state.mouseX.load(std::memory_order_relaxed);
    const float py = state.mouseY.load(std::memory_order_relaxed);
    const bool down = state.mouseDown.load(std::memory_order_relaxed);

    int look = kNormalLook;
    // Leaving the button clears the latch, so a held press that moves out and back in fires again.
    if (!hitTest(px, py)) {
        latched_ = false;
    } else if (down) {
        // Once per press: a press dragged onto the button fires on its first frame inside.
        if (!latched_) {
            state.player.RunCommand(command_, argument_);
            latched_ = true;
        }
        look = kPressedLook;
    } else {
        // Releasing over the button clears the latch, so the next press fires.
        latched_ = false;
        look = kHoverLook;
    }

    // A missing hover or pressed texture falls back to the normal one; if the normal one is
    // missing too, nothing is drawn.
    if (!textures_[look])
        look = kNormalLook;
    if (!textures_[look])
        return; // invisible, but the command above has run

    QuadVertex vertices[4];
    writeQuad(vertices, fadeColour(elapsed, remaining), uStart_[look], vStart_[look],
              uStart_[look] + uSize_[look], vStart_[look] + vSize_[look]);
    drawQuad(vertexBuffers_[look].get(), textures_[look], vertices, QuadAlpha::Vertex);
}

void ButtonEffect::Rebuild() {
    // Opaque black: Draw writes the fade colour every frame.
    for (int look = 0; look < kLookCount; ++look)
        fillQuadBuffer(vertexBuffers_[look].get(), 0xFF000000u, uStart_[look], vStart_[look],
                       uStart_[look] + uSize_[look], vStart_[look] + vSize_[look]);
}

void ButtonEffect::ReleaseDeviceObjects() {
    for (platform::ReleasePtr<host::gfx::VertexBuffer>& buffer : vertexBuffers_)
        buffer.reset();
}

void ButtonEffect::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Effect::Load(cache, reader, archive);
    for (int look = 0; look < kLookCount; ++look) {
        textures_[look] = cache.TextureAt(reader.readInt32("texture index"));
        uStart_[look] = reader.readFloat("uStart");
        vStart_[look] = reader.readFloat("vStart");
        (void)reader.readFloat("u extent");
        (void)reader.readFloat("v extent");
        uSize_[look] = 1.0f;
        vSize_[look] = 1.0f;
    }
    command_ = reader.readInt32("command");
    argument_ = reader.readInt32("argument");
    Rebuild();
}

} // namespace effects
