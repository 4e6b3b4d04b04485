#pragma once
// Reading the configuration entry into live objects, in the entry's own order: the display
// settings, the songs, the texture list and the scenes with their layers and effects. The
// application's LoadContent calls these in turn (it creates the window and device between the
// display settings and the songs) and checks the reader after each: on failure the reader's
// error() says what is wrong and where, and loading must stop.
//
// Problems that do not stop the disk (a texture without an archive entry or that does not
// decode, a song file that does not load) are reported as warnings on standard error, naming
// the texture or song, and loading goes on as the design says.

#include "content/musicFolder.h"
#include "effects/RecordReader.h"
#include "platform/OwningPtrArray.h"

#include <cstdint>

namespace audio {
class Player;
}
namespace host::gfx {
class Device;
}
namespace vfs {
class ZipArchive;
}

namespace effects {
class Effect;
class Layer;
class Scene;
class TextureCache;
struct DiskState;
} // namespace effects

namespace content {

// The entry every disk archive holds.
inline constexpr const char* kConfigurationEntry = "musicdisk.cfg";

struct DisplaySettingsRead {
    char* title = nullptr; // allocator block (tag 0x30), owned by the caller
    bool windowed = true;
    bool allowModeToggle = false;
    float aspect = 1.778f;
    std::int32_t windowHeight = 480;
};

// Fields 1 to 5: title, windowed, allowModeToggle, aspect, windowHeight. False when the reader
// failed (the title is then freed and null).
bool ReadDisplaySettings(effects::RecordReader& reader, DisplaySettingsRead& settings);

// The song count and records; each song is added to the player, its file looked for in
// `musicFolder` ("music": beside the archive, for the player, which runs there), then, when given,
// in the disk's `archive` (the file `archivePath`) under archivedSongEntryName. A file name that
// would leave the folder (songFileNameProblem) is an error. A song that loads from neither (an
// empty name among them) is kept, with a warning. False when the reader failed.
bool ReadSongs(effects::RecordReader& reader, audio::Player& player, const char* musicFolder = kMusicFolder,
               vfs::ZipArchive* archive = nullptr, const char* archivePath = nullptr);

// The texture count and names; each is loaded into the cache. False when the reader failed.
bool LoadTextureList(effects::TextureCache& cache, vfs::ZipArchive& archive, effects::RecordReader& reader);

// The scene count and records: each scene is created (owner, device) and appended to `scenes`
// before its layers are read. False when the reader failed; what was built so far stays in
// `scenes`, which destroys it.
bool ReadScenes(effects::RecordReader& reader, effects::DiskState& owner, host::gfx::Device* device,
                effects::TextureCache& cache, vfs::ZipArchive& archive,
                platform::OwningPtrArray<effects::Scene>& scenes);

// One layer record: the intervals, then the effects, each created with CreateEffect and filled by
// its Load. False when the reader failed.
bool ReadLayer(effects::RecordReader& reader, effects::Layer& layer, effects::TextureCache& cache,
               vfs::ZipArchive& archive);

// The effect factory: a new effect of the type code's class, rebuilt (busy around the Rebuild)
// and appended to the layer. Null, with the reader failed, for an unknown code, naming it and the
// record.
effects::Effect* CreateEffect(effects::Layer& layer, std::int32_t typeCode, effects::RecordReader& reader);

} // namespace content
