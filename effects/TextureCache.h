#pragma once
// The disk's images as textures, created once while the disk loads and looked up by effects by
// load position (TextureAt) or by name (FindTexture, names compared without regard to ASCII case).
// The cache owns the textures; effects borrow them.

#include "host/gfx/d3dTypes.h"
#include "platform/BlockPtr.h"
#include "platform/OwningPtrArray.h"
#include "platform/PtrArray.h"
#include "platform/ReleasePtr.h"
#include "platform/memory.h"

#include <cstdint>

namespace host::gfx {
class Device;
class Texture;
} // namespace host::gfx

namespace vfs {
class ZipArchive;
}

namespace effects {

// LoadTexture's result for a name the archive has no entry for.
inline constexpr host::gfx::HRESULT kTextureEntryMissing = host::gfx::D3DERR_NOTAVAILABLE;

class TextureCache : public platform::HeapObject {
  public:
    explicit TextureCache(host::gfx::Device* device);
    ~TextureCache(); // releases every texture
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // D3D_OK when the texture is there afterwards (loaded now or before); kTextureEntryMissing
    // when the archive has no such entry; otherwise the error of the texture creation (the entry
    // does not decode as an image). A failed name takes no position.
    host::gfx::HRESULT LoadTexture(const char* name, vfs::ZipArchive& archive);
    [[nodiscard]] host::gfx::Texture* FindTexture(const char* name) const;
    // index <= 0: the first texture; 1 .. count-1: that one; count or more, or an empty cache: none.
    [[nodiscard]] host::gfx::Texture* TextureAt(std::int32_t index) const;
    [[nodiscard]] std::uint32_t count() const;
    [[nodiscard]] host::gfx::Device* device() const { return device_; }

  private:
    // One row of the names table: a copy of the name (tag 0x30) and the texture. A row going
    // releases the texture, then frees the name (members go in reverse order).
    struct NamedTexture : platform::HeapObject {
        platform::BlockPtr<char> name;
        platform::ReleasePtr<host::gfx::Texture> texture;
    };

    host::gfx::Device* device_;
    platform::OwningPtrArray<NamedTexture> names_; // at most one row per name
    platform::PtrArray textures_;                  // the same textures in load order, not owned
};

} // namespace effects
