#include "effects/AnimationEffect.h"

#include "effects/RecordReader.h"
#include "effects/contentLimits.h"
#include "host/gfx/Texture.h"
#include "host/gfx/VertexBuffer.h"
#include "host/gfx/d3dx.h"
#include "platform/memory.h"
#include "vfs/Stream.h"
#include "vfs/ZipArchive.h"

#include <cstdio>

namespace effects {

AnimationEffect::AnimationEffect(host::gfx::Device* device, Layer* layer)
    : Effect(device, layer), vertexBuffer_(createQuadBuffer()) {}

AnimationEffect::~AnimationEffect() {
    // Normally released by the layer's teardown already; this covers an effect destroyed alone.
    AnimationEffect::ReleaseDeviceObjects();
}

host::gfx::Texture* AnimationEffect::frameAt(std::uint32_t index) const {
    return index < frames_.count() ? frames_.get(index) : nullptr;
}

std::uint32_t AnimationEffect::frameIndexAt(std::int32_t elapsed) const {
    const std::uint32_t count = frames_.count();
    // A duration of 0 or less would divide by zero (or count backwards): the first frame stays.
    if (count == 0 || frameDuration_ <= 0)
        return 0;
    std::int32_t index = (elapsed / frameDuration_) % std::int32_t(count);
    if (index < 0) // an elapsed time before the interval's start must not index before the array
        index += std::int32_t(count);
    return std::uint32_t(index);
}

void AnimationEffect::Draw(std::int32_t elapsed, std::int32_t remaining, std::int32_t) {
    if (frames_.count() == 0)
        return;
    QuadVertex vertices[4];
    writeQuad(vertices, fadeColour(elapsed, remaining), 0.0f, 0.0f, 1.0f, 1.0f);
    drawQuad(vertexBuffer_.get(), frameAt(frameIndexAt(elapsed)), vertices, QuadAlpha::Vertex);
}

void AnimationEffect::ReleaseDeviceObjects() {
    releaseFrames();
    vertexBuffer_.reset();
}

void AnimationEffect::Load(TextureCache& cache, RecordReader& reader, vfs::ZipArchive& archive) {
    Effect::Load(cache, reader, archive);
    listName_.reset(reader.readCString("frame list name"));
    frameDuration_ = reader.readInt32("frameDuration");
    LoadFrames(archive);
    Rebuild();
}

void AnimationEffect::LoadFrames(vfs::ZipArchive& archive) {
    releaseFrames();
    if (!listName_)
        return;
    vfs::Stream* list = archive.openEntryAt(archive.findEntry(listName_.get()));
    if (!list)
        return;

    char line[vfs::kLineBufferBytes];
    for (;;) {
        const std::int32_t length = list->readLine(line);
        // -2: end of data. -1 with nothing stored: a read delivered nothing without reporting
        // the end (a damaged entry), and nothing more will come.
        if (length == -2 || (length == -1 && line[0] == '\0'))
            break;
        if (line[0] == '\0')
            continue;
        if (frames_.count() >= kMaxAnimationFrames) {
            // Each frame is a texture: a list without end must not take all memory.
            std::fprintf(stderr,
                         "warning: frame list \"%s\" names more than %u frames; the animation shows the "
                         "first %u\n",
                         listName_.get(), kMaxAnimationFrames, kMaxAnimationFrames);
            break;
        }
        if (host::gfx::Texture* texture = loadFrame(archive, line))
            (void)frames_.add(texture); // released by the array when it cannot be held
    }
    vfs::finishStream(list);
}

host::gfx::Texture* AnimationEffect::loadFrame(vfs::ZipArchive& archive, const char* name) const {
    using namespace host::gfx;
    vfs::Stream* stream = archive.openEntryAt(archive.findEntry(name));
    if (!stream)
        return nullptr;
    // Bytes the entry fails to deliver are not handed to the decoder.
    std::uint32_t delivered = 0;
    void* data = vfs::readWholeStream(*stream, platform::kTagRaw, delivered);
    Texture* texture = nullptr;
    if (data) {
        if (FAILED(createTextureFromFileInMemory(device_, data, delivered, &texture)))
            texture = nullptr;
        platform::memFree(data);
    }
    vfs::finishStream(stream);
    return texture;
}

void AnimationEffect::releaseFrames() {
    frames_.clear();
}

} // namespace effects
