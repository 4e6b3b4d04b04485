#include "effects/TextureCache.h"

#include "host/gfx/Texture.h"
#include "host/gfx/d3dx.h"
#include "vfs/Stream.h"
#include "vfs/ZipArchive.h"

#include <cstring>
#include <utility>

namespace effects {

namespace {

// Names equal with ASCII letters of either case (what the design's _stricmp does for content
// names, independent of the locale).
bool equalIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
}

} // namespace

TextureCache::TextureCache(host::gfx::Device* device) : device_(device), names_(32), textures_(32) {}

TextureCache::~TextureCache() {
    // The rows in load order; the borrowed list after them.
    names_.clear();
    textures_.clear();
}

host::gfx::HRESULT TextureCache::LoadTexture(const char* name, vfs::ZipArchive& archive) {
    using namespace host::gfx;
    if (!name)
        return D3DERR_INVALIDCALL;
    if (FindTexture(name))
        return D3D_OK;

    const std::int32_t index = archive.findEntry(name);
    if (index < 0)
        return kTextureEntryMissing;
    vfs::Stream* stream = archive.openEntryAt(index);
    if (!stream)
        return E_FAIL;

    // Bytes the entry fails to deliver are not handed to the decoder.
    std::uint32_t delivered = 0;
    void* data = vfs::readWholeStream(*stream, platform::kTagString, delivered);
    if (!data) {
        const bool empty = stream->size() == 0;
        vfs::finishStream(stream);
        return empty ? D3DXERR_INVALIDDATA : E_OUTOFMEMORY;
    }
    platform::ReleasePtr<Texture> texture;
    const HRESULT result = createTextureFromFileInMemoryEx(
        device_, data, delivered, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
        D3DPOOL_DEFAULT, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr, nullptr, texture.put());
    platform::memFree(data);
    vfs::finishStream(stream);
    if (FAILED(result) || !texture)
        return FAILED(result) ? result : E_FAIL;

    // On every failure below the texture is released and the name freed: by the row when it
    // exists, by the holders when it does not.
    NamedTexture* row = new NamedTexture;
    platform::BlockPtr<char> copy(platform::memCopyString(name));
    if (!row || !copy) {
        delete row;
        return E_OUTOFMEMORY;
    }
    Texture* loaded = texture.get();
    row->name = std::move(copy);
    row->texture = std::move(texture);
    if (names_.add(row) < 0)
        return E_OUTOFMEMORY;
    if (textures_.add(loaded) < 0) {
        names_.removeAt(names_.count() - 1);
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

host::gfx::Texture* TextureCache::FindTexture(const char* name) const {
    if (!name)
        return nullptr;
    for (std::uint32_t i = 0; i < names_.count(); ++i) {
        const NamedTexture* row = names_.get(i);
        if (equalIgnoringAsciiCase(row->name.get(), name))
            return row->texture.get();
    }
    return nullptr;
}

host::gfx::Texture* TextureCache::TextureAt(std::int32_t index) const {
    const std::uint32_t count = textures_.count();
    if (count == 0)
        return nullptr;
    if (index <= 0)
        return textures_.get<host::gfx::Texture>(0);
    if (std::uint32_t(index) >= count)
        return nullptr;
    return textures_.get<host::gfx::Texture>(std::uint32_t(index));
}

std::uint32_t TextureCache::count() const {
    return textures_.count();
}

} // namespace effects
