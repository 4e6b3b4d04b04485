/*
 * Builds live objects from the configuration entry through one RecordReader that every function
 * here shares. The reader carries the read position, the failure state and the current place text
 * used in messages. Each function sets the place before reading, checks reader.failed() after
 * reading, and leaves its loops as soon as the reader fails, so the first error is the one
 * reported. Strings from readCString are allocator blocks, freed here with memFree on every path.
 * ReadScenes calls ReadLayer for each layer and ReadLayer calls CreateEffect for each effect; the
 * new effect's Load then reads its body from the same reader.
 */
#include "content/ContentReader.h"

#include "audio/Player.h"
#include "effects/AnimationEffect.h"
#include "effects/BeatFlowerVisualizer.h"
#include "effects/BouncingEQVisualizer.h"
#include "effects/ButtonEffect.h"
#include "effects/DiskState.h"
#include "effects/Effect.h"
#include "effects/ImageEffect.h"
#include "effects/PlasmaVisualizer.h"
#include "effects/Scene.h"
#include "effects/SliderBarEffect.h"
#include "effects/SongNameEffect.h"
#include "effects/TextureCache.h"
#include "effects/ToggledImageEffect.h"
#include "effects/VerticalEQBarsVisualizer.h"
#include "effects/VerticalScrollerEffect.h"
#include "host/gfx/d3dTypes.h"
#include "platform/PtrArray.h"
#include "platform/memory.h"
#include "vfs/ZipArchive.h"

#include <cstdio>
#include <optional>

namespace content {

namespace {

// Reads one song record and adds it to the player, its file in `musicFolder` or else in the
// archive, when given. False when the reader failed.
bool readSong(effects::RecordReader& reader, audio::Player& player, std::int32_t index, const char* musicFolder,
              vfs::ZipArchive* archive, const char* archivePath) {
    // All three or four fields are read before failure is checked once below; both strings are
    // then freed on every path out of this function.
    char* fileName = reader.readCString("file name");
    char* title = reader.readCString("title");
    const bool isStream = reader.readFlag("isStream");
    // A stream's record has no loader flags; the player passes 0.
    const std::int32_t moduleFlags = isStream ? 0 : reader.readInt32("module flags");
    // The name is checked only when the whole record was read.
    if (!reader.failed()) {
        if (const char* problem = songFileNameProblem(fileName))
            reader.fail("the file name \"%s\" of song %d (\"%s\") %s; song files must stay inside the folder "
                        "\"music\"",
                        fileName, index, title, problem);
    }
    if (reader.failed()) {
        platform::memFree(fileName);
        platform::memFree(title);
        return false;
    }

    // AddSong returns nothing, so success is judged by the song count growing, and the new song is
    // the one at index `before`.
    const std::uint32_t before = player.songCount();
    player.AddSong(fileName, title, moduleFlags, isStream, musicFolder);
    const audio::Song* song = player.songCount() > before ? player.songAt(before) : nullptr;
    // The archive is tried only when the song came back with channel 0, and only when both an
    // archive and its path were given; LoadArchivedSong's result is not used, and the check below
    // goes by song->channel afterwards.
    if (song && song->channel == 0 && archive && archivePath)
        if (std::optional<audio::ArchivedSongBytes> bytes = findArchivedSong(*archive, archivePath, fileName))
            (void)player.LoadArchivedSong(before, std::move(*bytes));
    // A song that could not be added fails the read, while one that was added but plays nothing
    // only gives a warning, and loading goes on.
    if (!song)
        reader.fail("there is not enough memory for song %d (\"%s\")", index, title);
    else if (song->channel == 0)
        std::fprintf(stderr,
                     "warning: song %d \"%s\" (%s) does not load; it stays in the list and plays nothing\n",
                     index, title, song->path ? song->path : fileName);
    // Both strings are freed on the success path too, after AddSong has been given them.
    platform::memFree(fileName);
    platform::memFree(title);
    return !reader.failed();
}

// Constructs a new effect, rebuilds it with the busy flag set and appends it to the layer.
effects::Effect* finishEffect(effects::Effect* effect, effects::Layer& layer, effects::RecordReader& reader) {
    // Every case of CreateEffect comes through here, so a null allocation and a layer that refuses
    // the effect give the same message.
    if (!effect) {
        reader.fail("there is not enough memory for the effect");
        return nullptr;
    }
    effect->setBusy(true);
    effect->Rebuild();
    effect->setBusy(false);
    if (!layer.addEffect(effect)) { // the layer has destroyed the effect
        reader.fail("there is not enough memory for the effect");
        return nullptr;
    }
    return effect;
}

} // namespace

// The five fields are read in entry order; on failure the title is freed and set to null, so the
// caller is left with nothing to free.
bool ReadDisplaySettings(effects::RecordReader& reader, DisplaySettingsRead& settings) {
    reader.setPlace("display settings");
    settings.title = reader.readCString("title");
    settings.windowed = reader.readFlag("windowed");
    settings.allowModeToggle = reader.readFlag("allowModeToggle");
    settings.aspect = reader.readFloat("aspect");
    settings.windowHeight = reader.readInt32("windowHeight");
    if (reader.failed()) {
        platform::memFree(settings.title);
        settings.title = nullptr;
        return false;
    }
    return true;
}

bool ReadSongs(effects::RecordReader& reader, audio::Player& player, const char* musicFolder,
               vfs::ZipArchive* archive, const char* archivePath) {
    reader.setPlace("song list");
    // A zero or negative count runs the loop no times: no songs, and no error.
    const std::int32_t count = reader.readInt32("song count");
    for (std::int32_t i = 0; i < count && !reader.failed(); ++i) {
        reader.setPlace("song %d", i);
        // Refused where the song beyond the limit begins, so a count larger than the data still
        // ends at the end of the data, as every other count does.
        if (i == audio::kMaxSongs) {
            reader.fail("the song count %d is more than the %d songs a disk may hold", count,
                        audio::kMaxSongs);
            break;
        }
        // readSong has already failed the reader, so leaving the loop is enough.
        if (!readSong(reader, player, i, musicFolder, archive, archivePath))
            break;
    }
    return !reader.failed();
}

bool LoadTextureList(effects::TextureCache& cache, vfs::ZipArchive& archive, effects::RecordReader& reader) {
    reader.setPlace("texture list");
    // As with songs, a zero or negative count gives an empty list without an error.
    const std::int32_t count = reader.readInt32("texture count");
    for (std::int32_t i = 0; i < count && !reader.failed(); ++i) {
        reader.setPlace("texture %d", i);
        char* name = reader.readCString("texture name");
        // The name is freed even on failure, so no block from readCString is left behind.
        if (reader.failed()) {
            platform::memFree(name);
            break;
        }
        // A texture that does not load takes no position, so later indices move up by one. The
        // disk still plays; this warning is the only sign of it.
        const host::gfx::HRESULT result = cache.LoadTexture(name, archive);
        // The missing-entry code is tested before FAILED, so it gets its own message. With three
        // textures of which the second has no entry, the third is then used as index 1.
        if (result == effects::kTextureEntryMissing)
            std::fprintf(
                stderr,
                "warning: texture %d \"%s\" has no entry in the disk archive; it is left out and the "
                "later textures move up by one\n",
                i, name);
        else if (host::gfx::FAILED(result))
            std::fprintf(
                stderr,
                "warning: texture %d \"%s\" does not load as an image (error 0x%08X); it is left out "
                "and the later textures move up by one\n",
                i, name, static_cast<unsigned>(result));
        platform::memFree(name);
    }
    return !reader.failed();
}

bool ReadScenes(effects::RecordReader& reader, effects::DiskState& owner, host::gfx::Device* device,
                effects::TextureCache& cache, vfs::ZipArchive& archive,
                platform::OwningPtrArray<effects::Scene>& scenes) {
    reader.setPlace("scene list");
    const std::int32_t sceneCount = reader.readInt32("scene count");
    for (std::int32_t s = 0; s < sceneCount && !reader.failed(); ++s) {
        reader.setPlace("scene %d", s);
        // The scene is added to the list as soon as it is made, so the list owns it before any of
        // its layers are read.
        auto* scene = new effects::Scene(owner, device);
        if (!scene || scenes.add(scene) < 0) { // a scene the list cannot hold is destroyed by it
            reader.fail("there is not enough memory for the scene");
            break;
        }
        const std::int32_t layerCount = reader.readInt32("layer count");
        for (std::int32_t l = 0; l < layerCount && !reader.failed(); ++l) {
            reader.setPlace("scene %d, layer %d", s, l);
            // The layer is added to the scene before its record is read, so a layer whose reading
            // fails stays in the scene, and the scene list destroys it.
            effects::Layer* layer = scene->addLayer();
            if (!layer) {
                reader.fail("there is not enough memory for the layer");
                break;
            }
            if (!ReadLayer(reader, *layer, cache, archive))
                break;
        }
    }
    return !reader.failed();
}

bool ReadLayer(effects::RecordReader& reader, effects::Layer& layer, effects::TextureCache& cache,
               vfs::ZipArchive& archive) {
    // The caller's place ("scene 1, layer 0") is the prefix of the places of the records inside.
    char layerPlace[96] = {};
    // Copied because the setPlace calls below overwrite the reader's place; a place longer than 95
    // characters is cut short by snprintf.
    std::snprintf(layerPlace, sizeof layerPlace, "%s", reader.place());
    // With "scene 1, layer 0" the places below read "scene 1, layer 0, interval 2"; with an empty
    // place there is no leading separator.
    const char* separator = layerPlace[0] != '\0' ? ", " : "";

    const std::int32_t intervalCount = reader.readInt32("interval count");
    for (std::int32_t i = 0; i < intervalCount && !reader.failed(); ++i) {
        reader.setPlace("%s%sinterval %d", layerPlace, separator, i);
        const std::int32_t start = reader.readInt32("interval start");
        const std::int32_t end = reader.readInt32("interval end");
        // An interval is added only when both of its ends were read; neither end is checked here.
        if (reader.failed())
            break;
        if (!layer.addInterval(start, end))
            reader.fail("there is not enough memory for the interval");
    }
    if (reader.failed())
        return false;

    // The layer's own place is set again, so a failure on the effect count is reported at the
    // layer and not at its last interval.
    reader.setPlace("%s", layerPlace);
    const std::int32_t effectCount = reader.readInt32("effect count");
    for (std::int32_t e = 0; e < effectCount && !reader.failed(); ++e) {
        reader.setPlace("%s%seffect %d", layerPlace, separator, e);
        const std::int32_t typeCode = reader.readInt32("effect type");
        if (reader.failed())
            break;
        // Only a code inside the table gets a class name in the place; any other keeps the plain
        // "effect 3", and CreateEffect reports the code itself.
        if (typeCode >= 0 && typeCode < effects::kEffectTypeCount)
            reader.setPlace("%s%seffect %d (%s)", layerPlace, separator, e,
                            effects::effectTypeName(typeCode));
        effects::Effect* effect = CreateEffect(layer, typeCode, reader);
        if (!effect)
            break;
        // The effect is already in the layer when Load reads its body; a Load that fails the
        // reader ends the loop through the loop condition.
        effect->Load(cache, reader, archive);
    }
    return !reader.failed();
}

effects::Effect* CreateEffect(effects::Layer& layer, std::int32_t typeCode, effects::RecordReader& reader) {
    // Each effect is built on the device of the layer it joins.
    host::gfx::Device* device = layer.device();
    switch (typeCode) {
    case effects::kImageEffect:
        return finishEffect(new effects::ImageEffect(device, &layer), layer, reader);
    case effects::kButtonEffect:
        return finishEffect(new effects::ButtonEffect(device, &layer), layer, reader);
    case effects::kBouncingEQVisualizer:
        return finishEffect(new effects::BouncingEQVisualizer(device, &layer), layer, reader);
    case effects::kAnimationEffect:
        return finishEffect(new effects::AnimationEffect(device, &layer), layer, reader);
    case effects::kSongNameEffect:
        return finishEffect(new effects::SongNameEffect(device, &layer), layer, reader);
    case effects::kSliderBarEffect:
        return finishEffect(new effects::SliderBarEffect(device, &layer), layer, reader);
    case effects::kVerticalScrollerEffect:
        return finishEffect(new effects::VerticalScrollerEffect(device, &layer), layer, reader);
    case effects::kVerticalEQBarsVisualizer:
        return finishEffect(new effects::VerticalEQBarsVisualizer(device, &layer), layer, reader);
    case effects::kPlasmaVisualizer:
        return finishEffect(new effects::PlasmaVisualizer(device, &layer), layer, reader);
    case effects::kBeatFlowerVisualizer:
        return finishEffect(new effects::BeatFlowerVisualizer(device, &layer), layer, reader);
    case effects::kToggledImageEffect:
        return finishEffect(new effects::ToggledImageEffect(device, &layer), layer, reader);
    default:
        break;
    }
    // The record's body has no length, so an effect of an unknown type cannot be skipped.
    reader.fail("unknown effect type %d", typeCode);
    return nullptr;
}

} // namespace content
