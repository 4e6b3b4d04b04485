/*
 * Shows one texture from the cache as a quad over the effect's rectangle. Load reads the record,
 * fixes the texture span at one unit, and calls Rebuild to write a white quad into the buffer made
 * at construction. Draw rewrites the corners every frame with the fade colour and draws them with
 * vertex alpha, and draws nothing when the record's index gave no texture.
 */
#include "effects/ImageEffect.h"

#include "effects/RecordReader.h"
#include "effects/TextureCache.h"
#include "host/gfx/VertexBuffer.h"

namespace effects {

ImageEffect::ImageEffect(host::gfx::Device* device, Layer* layer)
    : Effect(device, layer), vertexBuffer_(createQuadBuffer()) {}

ImageEffect::~ImageEffect() {
    // Normally released by the layer's teardown already; this covers an effect destroyed alone.
    ImageEffect::ReleaseDeviceObjects();
}

void ImageEffect::Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t) {
    if (!texture_)
        return;
    QuadVertex vertices[4];
    // The fade lives in the vertex colour, so the corners are written anew each frame instead of
    // reusing what Rebuild stored.
    writeQuad(vertices, fadeColour(elapsed, remaining), uStart_, vStart_, uStart_ + uSize_, vStart_ + vSize_);
    drawQuad(vertexBuffer_.get(), texture_, vertices, QuadAlpha::Vertex);
}

void ImageEffect::Rebuild() {
    fillQuadBuffer(vertexBuffer_.get(), 0xFFFFFFFFu, uStart_, vStart_, uStart_ + uSize_, vStart_ + vSize_);
}

void ImageEffect::ReleaseDeviceObjects() {
    vertexBuffer_.reset();
}

void ImageEffect::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Effect::Load(cache, reader, archive);
    texture_ = cache.TextureAt(reader.readInt32("texture index"));
    uStart_ = reader.readFloat("uStart");
    vStart_ = reader.readFloat("vStart");
    (void)reader.readFloat("u extent");
    (void)reader.readFloat("v extent");
    // The span is one unit whatever the record says: uStart 0.25 gives u from 0.25 to 1.25.
    uSize_ = 1.0f;
    vSize_ = 1.0f;
    Rebuild();
}

} // namespace effects
