// Reading whole disks back: archives written by the authoring tool's writers (or raw bytes where the
// writers cannot express the content), read through the archive's entry stream with an off-screen
// device and the engine's manual clock, as the player's loading does.

#include "content/ContentReader.h"

#include "audio/Player.h"
#include "content/ConfigurationWriter.h"
#include "content/DiskArchiveWriter.h"
#include "content/DiskDescription.h"
#include "contentTestSupport.h"
#include "effects/BouncingEQVisualizer.h"
#include "effects/DiskState.h"
#include "effects/ImageEffect.h"
#include "effects/PlasmaVisualizer.h"
#include "effects/RecordReader.h"
#include "effects/Scene.h"
#include "effects/TextureCache.h"
#include "effects/ToggledImageEffect.h"
#include "effects/VerticalEQBarsVisualizer.h"
#include "effects/contentLimits.h"
#include "host/audio/proTrackerWriter.h"
#include "host/gfx/gfxTestSupport.h"
#include "platform/OwningPtrArray.h"
#include "platform/memory.h"
#include "vfs/Stream.h"
#include "vfs/ZipArchive.h"
#include "vfs/testFiles.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace content;
using namespace content::testing;

namespace {

// A PNG of width × height pixels of one colour (0xAARRGGBB).
std::vector<std::uint8_t> solidPng(int width, int height, std::uint32_t argb) {
    // Each pixel goes out as the bytes at shifts 16, 8, 0 and 24, which is red, green, blue, then
    // alpha, the order stb takes for four components. 0xFFFF0000 gives FF 00 00 FF, opaque red.
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i)
        for (int shift : {16, 8, 0, 24})
            pixels.push_back(static_cast<unsigned char>(argb >> shift));
    std::vector<std::uint8_t> file;
    // stb hands the encoded PNG out in pieces, and the callback appends each one to `file` through
    // the context pointer.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &file, width, height, 4, pixels.data(), width * 4);
    return file;
}

// A WAV file of `frames` silent 16-bit stereo frames at 44100 Hz.
std::vector<std::uint8_t> silentWav(std::uint32_t frames) {
    // Two channels of two bytes each, so 441 frames give 1764 data bytes.
    const std::uint32_t dataBytes = frames * 4;
    Bytes wav;
    // The RIFF size counts everything after its own 8-byte header: 4 for "WAVE", 24 for the fmt
    // chunk and 8 for the data header make 36, so 441 frames give 1800.
    wav.le32(0x46464952).le32(36 + dataBytes).le32(0x45564157); // "RIFF", size, "WAVE"
    wav.le32(0x20746D66).le32(16);                              // "fmt ", chunk size
    wav.u8(1).u8(0).u8(2).u8(0);                                // PCM, two channels
    wav.le32(44100).le32(44100 * 4).u8(4).u8(0).u8(16).u8(0);   // rate, byte rate, block, bits
    wav.le32(0x61746164).le32(dataBytes);                       // "data"
    std::vector<std::uint8_t> bytes = wav.bytes();
    // Zero-filled samples are silence, appended after the headers in one resize.
    bytes.resize(bytes.size() + dataBytes, 0);
    return bytes;
}

void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode, so no byte is changed on the way out.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The display settings every raw test disk begins with: title "T", windowed, no toggle, 2.0, 480.
Bytes displayBytes() {
    Bytes bytes;
    // Twelve bytes: "T" with its zero, two flag bytes, and the aspect and height words. Whatever a
    // test appends therefore begins at offset 12.
    bytes.text("T").u8(1).u8(0).le32(kTwo).le32(480);
    return bytes;
}

// An image effect body: the common part, then the texture index and the texture coordinates.
Bytes imageBody(std::int32_t texture) {
    Bytes body;
    // The six common words of a default record: the kMinusOne, kOne, kTwo, kTwo placement and zero
    // fades.
    body.le32(kMinusOne).le32(kOne).le32(kTwo).le32(kTwo).le32(0).le32(0);
    // Texture index, then u and v start at 0 and both extents kOne, giving 44 bytes of body
    // together with the common part.
    body.le32(std::uint32_t(texture)).le32(0).le32(0).le32(kOne).le32(kOne);
    return body;
}

template <typename Record> Record placed(Record record, float x, float y, float width, float height) {
    // Sets only the placement; the fades and the type's own fields keep the values the caller
    // gave.
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    return record;
}

// A temporary working directory with a "music" folder, a device, a manual-clock engine and the
// texture cache; each test writes a disk archive there and reads it in the player's order.
class ContentReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each step asserts, and a failed ASSERT leaves SetUp at once, so TearDown must cope with
        // only some of these steps having run.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(state.audioEngine.initManualClock());
        ASSERT_TRUE(gpu.create(32, 32));
        cache = new effects::TextureCache(gpu.device);
        // Song files are looked up under music/, relative to the working directory set below.
        ASSERT_TRUE(std::filesystem::create_directory(folder.file("music")));
        // The old directory is saved before changing it, so TearDown can return to it. It stays
        // empty if an earlier assertion stopped SetUp, and TearDown checks for that.
        previousDirectory = std::filesystem::current_path();
        // With the folder as working directory, relative paths such as music\a.xm and disk.mdp
        // resolve inside it.
        std::filesystem::current_path(folder.path());
    }

    void TearDown() override {
        // forgetDisk releases scenes, songs, reader and stream, and replaces the cache, so the
        // delete that follows frees the fresh, empty cache.
        forgetDisk();
        delete cache;
        cache = nullptr;
        if (!previousDirectory.empty())
            std::filesystem::current_path(previousDirectory);
    }

    // Destroys what a load built and closes the disk, for the next disk of a table.
    void forgetDisk() {
        // Scenes go first because their effects point at textures the cache handed out; the cache
        // is replaced only after them.
        scenes.clear();
        // There is no cache when SetUp stopped before creating one.
        if (cache) {
            delete cache;
            cache = new effects::TextureCache(gpu.device);
        }
        // The title belongs to the settings and goes back through the platform allocator. Clearing
        // settings afterwards keeps the same pointer from being freed twice.
        platform::memFree(settings.title);
        settings = {};
        state.player.FreeSongs();
        // The reader reads from `stream`, so it is destroyed before the stream is closed.
        reader.reset();
        if (stream) {
            // The stream came from the archive's openEntry, so it is closed and deleted before the
            // archive itself closes.
            stream->close();
            delete stream;
            stream = nullptr;
        }
        archive.close();
    }

    // Writes the disk as the authoring tool does (without its checks) and opens its configuration.
    [[nodiscard]] bool openDisk(const DiskDescription& disk, const std::vector<ArchiveEntry>& entries = {}) {
        // ContentChecks::Skip lets a test write content the authoring checks would refuse, such as
        // a song path leaving the music folder or counts beyond the limits.
        const DiskArchiveResult written = writeDiskArchive(archivePath(), disk, entries, ContentChecks::Skip);
        // A failed write is reported here and also makes openDisk return false, so the caller's
        // ASSERT stops the test.
        EXPECT_TRUE(written.ok());
        return written.ok() && openConfiguration();
    }

    // Writes `configuration` byte for byte as the archive's configuration entry and opens it.
    [[nodiscard]] bool openBytes(const std::vector<std::uint8_t>& configuration) {
        vfs::ZipArchive writer;
        if (!writer.create(archivePath().c_str()))
            return false;
        // addMemory gets a real address even for an empty configuration, which the
        // cut-to-zero-bytes cases need.
        static const std::uint8_t nothing = 0; // an address even for no bytes
        const bool added =
            writer.addMemory(configuration.empty() ? &nothing : configuration.data(), configuration.size(),
                             kConfigurationEntry, vfs::kZipAddDeflated, 0);
        // Closed so the archive is complete on disk before openConfiguration reopens it for
        // reading.
        writer.close();
        return added && openConfiguration();
    }

    // The reading functions in the player's order, stopping at the first failure.
    bool load() {
        // && stops at the first part that fails, so nothing after it is read, and what was built
        // before stays for the test to inspect. The calls follow the file's order: display
        // settings, songs, textures, scenes.
        return ReadDisplaySettings(*reader, settings) && ReadSongs(*reader, state.player) &&
               LoadTextureList(*cache, archive, *reader) &&
               ReadScenes(*reader, state, gpu.device, *cache, archive, scenes);
    }

    // Loads the disk and returns what was written on standard error meanwhile.
    std::string loadCapturingWarnings(bool& loaded) {
        ::testing::internal::CaptureStderr();
        // The result goes out through `loaded` so that the function can return the captured text.
        loaded = load();
        return ::testing::internal::GetCapturedStderr();
    }

    [[nodiscard]] std::string error() const { return reader->error(); }
    [[nodiscard]] effects::Scene* sceneAt(std::uint32_t index) const {
        // An index past the end gives null instead of indexing out of range.
        return index < scenes.count() ? scenes.get<effects::Scene>(index) : nullptr;
    }
    [[nodiscard]] std::string musicFile(const std::string& name) const {
        return folder.file("music/" + name);
    }

    vfs::testing::TempDir folder;
    gfxtest::OffscreenDevice gpu;
    effects::DiskState state;
    // Owned by the fixture and replaced by forgetDisk for each disk; the effects of built scenes
    // hold textures it created.
    effects::TextureCache* cache = nullptr;
    vfs::ZipArchive archive;
    // Owned by the fixture and opened from `archive`; it must outlive `reader`.
    vfs::Stream* stream = nullptr;
    std::unique_ptr<effects::RecordReader> reader;
    DisplaySettingsRead settings;
    platform::OwningPtrArray<effects::Scene> scenes;

  private:
    // The working directory is the folder, so the bare name "disk.mdp" passed to ReadSongs names
    // this same file.
    [[nodiscard]] std::string archivePath() const { return folder.file("disk.mdp"); }

    bool openConfiguration() {
        if (!archive.open(archivePath().c_str(), 'r'))
            return false;
        // Only a non-negative index is taken as found; otherwise no stream is opened and the open
        // fails.
        const std::int32_t index = archive.findEntry(kConfigurationEntry);
        stream = index >= 0 ? archive.openEntry(*archive.entryAt(std::uint32_t(index))) : nullptr;
        if (!stream)
            return false;
        // The reader reads from the entry's stream, which therefore stays open until forgetDisk.
        reader = std::make_unique<effects::RecordReader>(*stream, kConfigurationEntry);
        return true;
    }

    std::filesystem::path previousDirectory;
};

TEST_F(ContentReaderTest, ReadsTheSmallestUsefulDisk) {
    // A four-row module gives ReadSongs a real file to load into a channel.
    ASSERT_TRUE(testmedia::writeProTrackerModule(musicFile("a.xm"), {.rows = 4}));
    // The same 39 bytes as the writer's smallest-disk test, stored as the configuration entry
    // unchanged.
    const std::vector<std::uint8_t> bytes = {0x41, 0x00, 0x01, 0x01, 0x81, 0x95, 0xE3, 0x3F, 0xE0, 0x01,
                                             0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x61, 0x2E, 0x78, 0x6D,
                                             0x00, 0x53, 0x6F, 0x6E, 0x67, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_TRUE(openBytes(bytes));
    bool loaded = false;
    const std::string warnings = loadCapturingWarnings(loaded);
    ASSERT_TRUE(loaded) << error();
    EXPECT_EQ(warnings, "");
    // All 39 bytes are consumed, and no more.
    EXPECT_EQ(reader->offset(), 39u);

    ASSERT_NE(settings.title, nullptr);
    EXPECT_STREQ(settings.title, "A");
    EXPECT_TRUE(settings.windowed);
    EXPECT_TRUE(settings.allowModeToggle);
    // Compared as bits, so the aspect must be exactly the stored word.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(settings.aspect), 0x3FE39581u);
    EXPECT_EQ(settings.windowHeight, 480);

    ASSERT_EQ(state.player.songCount(), 1u);
    const audio::Song* song = state.player.songAt(0);
    // A song path is built from the music folder, a backslash and the file name.
    EXPECT_STREQ(song->path, "music\\a.xm");
    EXPECT_STREQ(song->title, "Song");
    EXPECT_FALSE(song->isStream);
    EXPECT_EQ(song->moduleFlags, 0);
    // A nonzero channel means the file loaded; a failed load leaves 0, as the absent-file test
    // shows.
    EXPECT_NE(song->channel, 0u);
    // No textures and no scenes, since both counts were zero.
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_EQ(scenes.count(), 0u);
}

TEST_F(ContentReaderTest, AStreamSongHasNoLoaderFlagsAndTheNextSongFollowsItsFlag) {
    // 441 silent frames at 44100 Hz is a hundredth of a second.
    writeFileBytes(musicFile("one.wav"), silentWav(441));
    ASSERT_TRUE(testmedia::writeProTrackerModule(musicFile("two.mod"), {.rows = 4}));
    DiskDescription disk;
    // The stream comes first, so the module song is read straight after the stream byte. Its name
    // and its flags 0x204 come back only if the stream record ends at that byte.
    disk.songs = {{.fileName = "one.wav", .title = "One", .isStream = true, .moduleFlags = 0},
                  {.fileName = "two.mod", .title = "Two", .isStream = false, .moduleFlags = 0x204}};
    ASSERT_TRUE(openDisk(disk));
    bool loaded = false;
    const std::string warnings = loadCapturingWarnings(loaded);
    ASSERT_TRUE(loaded) << error();
    EXPECT_EQ(warnings, "");

    ASSERT_EQ(state.player.songCount(), 2u);
    const audio::Song* one = state.player.songAt(0);
    const audio::Song* two = state.player.songAt(1);
    EXPECT_STREQ(one->path, "music\\one.wav");
    EXPECT_STREQ(one->title, "One");
    EXPECT_TRUE(one->isStream);
    EXPECT_EQ(one->moduleFlags, 0);
    EXPECT_NE(one->channel, 0u);
    EXPECT_STREQ(two->path, "music\\two.mod");
    EXPECT_STREQ(two->title, "Two");
    EXPECT_FALSE(two->isStream);
    EXPECT_EQ(two->moduleFlags, 0x204);
    EXPECT_NE(two->channel, 0u);
}

TEST_F(ContentReaderTest, ASongWhoseFileDoesNotLoadStaysWithAWarning) {
    ASSERT_TRUE(testmedia::writeProTrackerModule(musicFile("here.mod"), {.rows = 4}));
    DiskDescription disk;
    disk.songs = {{.fileName = "absent.mod", .title = "Gone", .isStream = false, .moduleFlags = 0},
                  {.fileName = "here.mod", .title = "Here", .isStream = false, .moduleFlags = 0}};
    ASSERT_TRUE(openDisk(disk));
    bool loaded = false;
    const std::string warnings = loadCapturingWarnings(loaded);
    ASSERT_TRUE(loaded) << error();

    ASSERT_EQ(state.player.songCount(), 2u);
    // The song whose file is absent is kept with channel 0, and the load as a whole still
    // succeeds.
    EXPECT_EQ(state.player.songAt(0)->channel, 0u);
    EXPECT_NE(state.player.songAt(1)->channel, 0u);
    // Exactly one line, starting "warning: " and naming the index, title and path of the absent
    // song only.
    EXPECT_EQ(warnings.rfind("warning: ", 0), 0u) << warnings;
    EXPECT_NE(warnings.find("song 0"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("Gone"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("music\\absent.mod"), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("Here"), std::string::npos) << warnings;
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
}

TEST_F(ContentReaderTest, SongsTheMusicFolderLacksAreTakenFromTheArchiveInflated) {
    // The writer deflates every entry: these songs are read into memory.
    ASSERT_TRUE(testmedia::writeProTrackerModule(musicFile("folder.mod"), {.rows = 4}));
    // The module's bytes in memory, for the archive entry that the folder lacks.
    const std::vector<std::uint8_t> module = testmedia::proTrackerModule({.rows = 4});
    DiskDescription disk;
    disk.songs = {{.fileName = "folder.mod", .title = "Folder", .isStream = false, .moduleFlags = 0},
                  {.fileName = "sub\\inside.mod", .title = "Inside", .isStream = false, .moduleFlags = 0},
                  {.fileName = "inside.wav", .title = "Wave", .isStream = true, .moduleFlags = 0},
                  {.fileName = "nowhere.mod", .title = "Nowhere", .isStream = false, .moduleFlags = 0}};
    // Archive entries use forward slashes, yet the song named "sub\inside.mod" is found as
    // "music/sub/inside.mod".
    ASSERT_TRUE(openDisk(disk, {{"music/folder.mod", {1, 2, 3}},
                                {"music/sub/inside.mod", module},
                                {"music/inside.wav", silentWav(441)}}));
    ASSERT_TRUE(ReadDisplaySettings(*reader, settings));
    ::testing::internal::CaptureStderr();
    // Given the music folder, the open archive and its file name, ReadSongs can take songs the
    // folder lacks from the archive.
    const bool read = ReadSongs(*reader, state.player, kMusicFolder, &archive, "disk.mdp");
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(read) << error();

    ASSERT_EQ(state.player.songCount(), 4u);
    // The folder's file comes first, as it always has: the archive's three bytes are no module.
    EXPECT_NE(state.player.songAt(0)->channel, 0u);
    EXPECT_FALSE(state.player.songAt(0)->inArchive);
    for (std::uint32_t i : {1u, 2u}) {
        EXPECT_NE(state.player.songAt(i)->channel, 0u) << i;
        EXPECT_TRUE(state.player.songAt(i)->inArchive) << i;
    }
    // nowhere.mod is in neither place, so it gets channel 0 and causes the one warning line.
    EXPECT_EQ(state.player.songAt(3)->channel, 0u);
    EXPECT_NE(warnings.find("song 3"), std::string::npos) << warnings;
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
}

TEST_F(ContentReaderTest, BuildsScenesLayersIntervalsAndEffectsAsRecorded) {
    DiskDescription disk;
    disk.textures = {"red.png", "green.png"};
    ImageEffectRecord image = placed(ImageEffectRecord{}, -0.5f, 0.75f, 0.25f, 0.5f);
    image.fadeIn = 44100;
    image.fadeOut = 735;
    image.texture = 1;
    image.uStart = 0.25f;
    image.vStart = 0.5f;
    ImageEffectRecord firstTexture;
    firstTexture.texture = -1; // below 0: the first texture
    ImageEffectRecord noTexture;
    noTexture.texture = 2; // the number of textures loaded: none
    ToggledImageEffectRecord toggled = placed(ToggledImageEffectRecord{}, 0.0f, 0.0f, 1.0f, 1.0f);
    toggled.texture = 0;
    toggled.signal = 3;
    // The second interval starts at -5, and the reader keeps it as written.
    LayerRecord shown{.intervals = {{0, 44099}, {-5, 7}}, .effects = {image, toggled}};
    LayerRecord hidden{.intervals = {}, .effects = {firstTexture, noTexture}}; // read, never drawn
    LayerRecord empty;
    disk.scenes = {SceneRecord{{shown, hidden}}, SceneRecord{}, SceneRecord{{empty}}};
    // Red is 4 by 4 and green 8 by 8, so the two textures differ.
    ASSERT_TRUE(
        openDisk(disk, {{"red.png", solidPng(4, 4, 0xFFFF0000)}, {"green.png", solidPng(8, 8, 0xFF00FF00)}}));
    ASSERT_TRUE(load()) << error();
    // The reader stops exactly where the writer's configuration ends.
    EXPECT_EQ(reader->offset(), writeConfiguration(disk).size());

    // Both textures load, red at index 0 and green at index 1.
    ASSERT_EQ(cache->count(), 2u);
    host::gfx::Texture* red = cache->FindTexture("red.png");
    host::gfx::Texture* green = cache->FindTexture("green.png");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);

    ASSERT_EQ(scenes.count(), 3u);
    for (std::uint32_t s = 0; s < 3; ++s) {
        // Each scene points back at the disk state and the device it was built with.
        EXPECT_EQ(&sceneAt(s)->owner(), &state);
        EXPECT_EQ(sceneAt(s)->device(), gpu.device);
    }
    ASSERT_EQ(sceneAt(0)->layerCount(), 2u);
    EXPECT_EQ(sceneAt(1)->layerCount(), 0u);
    ASSERT_EQ(sceneAt(2)->layerCount(), 1u);
    EXPECT_EQ(sceneAt(2)->layerAt(0)->intervalCount(), 0u);
    EXPECT_EQ(sceneAt(2)->layerAt(0)->effectCount(), 0u);

    effects::Layer* first = sceneAt(0)->layerAt(0);
    ASSERT_EQ(first->intervalCount(), 2u);
    EXPECT_EQ(first->intervalAt(0)->start, 0);
    EXPECT_EQ(first->intervalAt(0)->end, 44099);
    EXPECT_EQ(first->intervalAt(1)->start, -5);
    EXPECT_EQ(first->intervalAt(1)->end, 7);
    ASSERT_EQ(first->effectCount(), 2u);

    ASSERT_EQ(first->effectAt(0)->GetTypeCode(), effects::kImageEffect);
    const auto* imageEffect = static_cast<const effects::ImageEffect*>(first->effectAt(0));
    EXPECT_EQ(imageEffect->layer(), first);
    EXPECT_FALSE(imageEffect->isBusy());
    EXPECT_FLOAT_EQ(imageEffect->x(), -0.5f);
    EXPECT_FLOAT_EQ(imageEffect->y(), 0.75f);
    EXPECT_FLOAT_EQ(imageEffect->width(), 0.25f);
    EXPECT_FLOAT_EQ(imageEffect->height(), 0.5f);
    EXPECT_EQ(imageEffect->fadeIn(), 44100);
    EXPECT_EQ(imageEffect->fadeOut(), 735);
    // Texture index 1 gives the second loaded texture, green.
    EXPECT_EQ(imageEffect->texture(), green);
    EXPECT_FLOAT_EQ(imageEffect->uStart(), 0.25f);
    EXPECT_FLOAT_EQ(imageEffect->vStart(), 0.5f);

    ASSERT_EQ(first->effectAt(1)->GetTypeCode(), effects::kToggledImageEffect);
    const auto* toggledEffect = static_cast<const effects::ToggledImageEffect*>(first->effectAt(1));
    EXPECT_FLOAT_EQ(toggledEffect->width(), 1.0f);
    // Index 0 gives red.
    EXPECT_EQ(toggledEffect->texture(), red);
    EXPECT_EQ(toggledEffect->signal(), 3);

    effects::Layer* second = sceneAt(0)->layerAt(1);
    EXPECT_EQ(second->intervalCount(), 0u);
    ASSERT_EQ(second->effectCount(), 2u);
    // An index below 0 falls back to the first texture, red; index 2, equal to the number of
    // textures loaded, gives no texture.
    EXPECT_EQ(static_cast<const effects::ImageEffect*>(second->effectAt(0))->texture(), red);
    EXPECT_EQ(static_cast<const effects::ImageEffect*>(second->effectAt(1))->texture(), nullptr);
}

TEST_F(ContentReaderTest, CountsOfZeroOrLessMeanNone) {
    Bytes bytes = displayBytes();
    bytes.le32(std::uint32_t(-1));                                 // songs
    bytes.le32(0x80000000u);                                       // textures
    bytes.le32(2);                                                 // scenes
    bytes.le32(std::uint32_t(-3));                                 // scene 0: layers
    bytes.le32(1).le32(std::uint32_t(-1)).le32(std::uint32_t(-7)); // scene 1: a layer without either
    ASSERT_TRUE(openBytes(bytes.bytes()));
    // Each count of zero or less, INT_MIN included, reads as none without stopping the load.
    ASSERT_TRUE(load()) << error();
    // The reader ends exactly at the last count, so nothing is read on behalf of the negative
    // counts.
    EXPECT_EQ(reader->offset(), bytes.bytes().size());
    EXPECT_EQ(state.player.songCount(), 0u);
    EXPECT_EQ(cache->count(), 0u);
    ASSERT_EQ(scenes.count(), 2u);
    EXPECT_EQ(sceneAt(0)->layerCount(), 0u);
    ASSERT_EQ(sceneAt(1)->layerCount(), 1u);
    EXPECT_EQ(sceneAt(1)->layerAt(0)->intervalCount(), 0u);
    EXPECT_EQ(sceneAt(1)->layerAt(0)->effectCount(), 0u);
}

TEST_F(ContentReaderTest, TexturesNamedTwiceOrNotLoadingTakeNoPositionAndOnlyFailuresWarn) {
    DiskDescription disk;
    // a.png loads, missing.png has no entry, A.PNG repeats a.png apart from case, notes.txt is not
    // an image, and b.png loads.
    disk.textures = {"a.png", "missing.png", "A.PNG", "notes.txt", "b.png"};
    ImageEffectRecord second;
    second.texture = 1;
    disk.scenes = {SceneRecord{{LayerRecord{.intervals = {{0, 10}}, .effects = {second}}}}};
    // No entry is written for missing.png or A.PNG.
    ASSERT_TRUE(openDisk(disk, {{"a.png", solidPng(4, 4, 0xFFFF0000)},
                                {"notes.txt", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
                                {"b.png", solidPng(8, 8, 0xFF0000FF)}}));
    bool loaded = false;
    const std::string warnings = loadCapturingWarnings(loaded);
    ASSERT_TRUE(loaded) << error();

    // Two lines, each a warning naming the texture; the repeated name is no warning.
    const std::size_t lineBreak = warnings.find('\n');
    ASSERT_NE(lineBreak, std::string::npos) << warnings;
    const std::string missing = warnings.substr(0, lineBreak);
    const std::string undecodable = warnings.substr(lineBreak + 1);
    EXPECT_EQ(missing.rfind("warning: ", 0), 0u) << missing;
    // Warnings give the texture's index in the written list (1 and 3), not a position among loaded
    // textures.
    EXPECT_NE(missing.find("texture 1 \"missing.png\""), std::string::npos) << missing;
    EXPECT_NE(missing.find("no entry"), std::string::npos) << missing;
    EXPECT_EQ(undecodable.rfind("warning: ", 0), 0u) << undecodable;
    EXPECT_NE(undecodable.find("texture 3 \"notes.txt\""), std::string::npos) << undecodable;
    EXPECT_NE(undecodable.find("image"), std::string::npos) << undecodable;
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 2) << warnings;

    // The list closes up: index 1 is now b.png.
    ASSERT_EQ(cache->count(), 2u);
    const auto* effect = static_cast<const effects::ImageEffect*>(sceneAt(0)->layerAt(0)->effectAt(0));
    // Only a.png and b.png take positions, so the effect's index 1 resolves to b.png.
    EXPECT_EQ(effect->texture(), cache->FindTexture("b.png"));
}

// A disk with one of everything, for cutting short at chosen points. Layout (byte offsets):
// title 0, windowed 2, toggle 3, aspect 4, windowHeight 8, song count 12, song 0: file name 16,
// title 22, isStream 24, module flags 25; texture count 29, texture 0 33; scene count 41; scene 0:
// layer count 45; layer 0: interval count 49, interval 0 53 and 57, effect count 61; effect 0:
// type 65, x 69, y 73, width 77, ..., texture index 93, ..., end 113.
DiskDescription oneOfEverything() {
    DiskDescription disk;
    disk.title = "T";
    disk.songs = {{.fileName = "s.mod", .title = "S", .isStream = false, .moduleFlags = 0}};
    disk.textures = {"img.png"};
    disk.scenes = {SceneRecord{{LayerRecord{.intervals = {{0, 100}}, .effects = {ImageEffectRecord{}}}}}};
    return disk;
}

TEST_F(ContentReaderTest, AFileCutShortNamesTheFieldThePlaceAndTheOffset) {
    ASSERT_TRUE(testmedia::writeProTrackerModule(musicFile("s.mod"), {.rows = 4}));
    const std::vector<std::uint8_t> whole = writeConfiguration(oneOfEverything());
    // 113 bytes, the end of effect 0 in the layout above.
    ASSERT_EQ(whole.size(), 113u);
    // length is how many bytes are kept, and offset is the start of the field the cut falls in.
    // For example, 23 bytes keep song 0's title "S" at 22 but not its zero, so the title is
    // reported at 22; 79 bytes hold two of the width's four bytes starting at 77.
    const struct {
        std::size_t length;
        const char* place; // as the message names it, after the entry's name
        const char* field;
        std::uint32_t offset;
    } cases[] = {
        {0, "display settings", "title", 0},
        {1, "display settings", "title", 0},
        {6, "display settings", "aspect", 4},
        {14, "song list", "song count", 12},
        {23, "song 0", "title", 22},
        {27, "song 0", "module flags", 25},
        {31, "texture list", "texture count", 29},
        {38, "texture 0", "texture name", 33},
        {43, "scene list", "scene count", 41},
        {47, "scene 0", "layer count", 45},
        {50, "scene 0, layer 0", "interval count", 49},
        {59, "scene 0, layer 0, interval 0", "interval end", 57},
        {63, "scene 0, layer 0", "effect count", 61},
        {66, "scene 0, layer 0, effect 0", "effect type", 65},
        {79, "scene 0, layer 0, effect 0 (ImageEffect)", "width", 77},
        {112, "scene 0, layer 0, effect 0 (ImageEffect)", "v extent", 109},
    };
    for (const auto& cut : cases) {
        SCOPED_TRACE(cut.length);
        // Each case starts from a fresh cache, player, reader and archive.
        forgetDisk();
        ASSERT_TRUE(openBytes({whole.begin(), whole.begin() + std::ptrdiff_t(cut.length)}));
        // Starts true so that only load's result can make it false.
        bool loaded = true;
        (void)loadCapturingWarnings(loaded); // the texture has no entry here
        EXPECT_FALSE(loaded);
        // The reader itself must record the failure, not only load's return value.
        ASSERT_TRUE(reader->failed());
        // The message names the entry, the place, the field's start offset and the field.
        const std::string expected = std::string("musicdisk.cfg, ") + cut.place + ", byte offset " +
                                     std::to_string(cut.offset) + ": " + cut.field +
                                     " runs past the end of the data";
        EXPECT_EQ(error(), expected);
        if (std::strcmp(cut.place, "display settings") == 0) {
            EXPECT_EQ(settings.title, nullptr); // freed
        }
    }
}

TEST_F(ContentReaderTest, HugeCountsOverFewBytesEndAtTheEndOfTheData) {
    // 44 bytes of image body, appended after effect 0's type code in the effects case.
    const Bytes image = imageBody(0);
    struct Case {
        const char* name;
        Bytes rest; // after the display settings
        const char* expected;
    };
    std::vector<Case> cases;
    // Offsets follow the 12 display bytes. Here the count sits at 12 and song 0 takes bytes 16
    // through 24, so song 1's file name would start at 25, the end of the data.
    cases.push_back({"songs", Bytes().le32(0x7FFFFFFF).text("s.wav").text("S").u8(1),
                     "song 1, byte offset 25: file name runs past"});
    cases.push_back({"textures", Bytes().le32(0).le32(0x7FFFFFFF).text("x.png"),
                     "texture 1, byte offset 26: texture name runs past"});
    cases.push_back({"scenes", Bytes().le32(0).le32(0).le32(0x7FFFFFFF).le32(0),
                     "scene 1, byte offset 28: layer count runs past"});
    cases.push_back({"layers", Bytes().le32(0).le32(0).le32(1).le32(0x7FFFFFFF).le32(0).le32(0),
                     "scene 0, layer 1, byte offset 36: interval count runs past"});
    cases.push_back({"intervals", Bytes().le32(0).le32(0).le32(1).le32(1).le32(0x7FFFFFFF).le32(1).le32(2),
                     "scene 0, layer 0, interval 1, byte offset 40: interval start runs past"});
    // Effect 0 is an image: its type code sits at 36 and its body takes 44 bytes, so effect 1's
    // type code would start at 84.
    cases.push_back(
        {"effects",
         Bytes().le32(0).le32(0).le32(1).le32(1).le32(0).le32(0x7FFFFFFF).le32(0).append(image.bytes()),
         "scene 0, layer 0, effect 1, byte offset 84: effect type runs past"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetDisk();
        ASSERT_TRUE(openBytes(Bytes(displayBytes()).append(c.rest.bytes()).bytes()));
        // Allocations are counted around the load alone, after the archive is open.
        const std::uint32_t allocationsBefore = platform::memStatistics().allocations;
        bool loaded = true;
        (void)loadCapturingWarnings(loaded);
        EXPECT_FALSE(loaded);
        EXPECT_NE(error().find(c.expected), std::string::npos) << error();
        // Objects for what the data holds and the entry's reading; nothing by the count.
        EXPECT_LT(platform::memStatistics().allocations - allocationsBefore, 100u);
    }
}

TEST_F(ContentReaderTest, UnknownEffectTypesStopLoadingNamingTheTypeAndTheRecord) {
    // Effect 0's type code sits at 36 after the 12 display bytes and six counts, and its 44-byte
    // body puts effect 1's type code at 84. The expected offset 88 lies just past that four-byte
    // code.
    const struct {
        std::int32_t typeCode;
        const char* expected;
    } cases[] = {
        {42, "musicdisk.cfg, scene 0, layer 0, effect 1, byte offset 88: unknown effect type 42"},
        {-1, "musicdisk.cfg, scene 0, layer 0, effect 1, byte offset 88: unknown effect type -1"},
        {11, "musicdisk.cfg, scene 0, layer 0, effect 1, byte offset 88: unknown effect type 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeCode);
        forgetDisk();
        DiskDescription disk;
        disk.title = "T";
        // An image first (built and kept for the caller to destroy), then the type, then a body.
        LayerRecord layer{.intervals = {}, .effects = {ImageEffectRecord{}}};
        // The raw record's body is a valid image body, so only the unknown code can stop the load.
        layer.effects.push_back(RawEffectRecord{.typeCode = c.typeCode, .body = imageBody(0).bytes()});
        layer.effects.push_back(ImageEffectRecord{});
        // A second scene follows so the early stop shows: only scene 0 is built.
        disk.scenes = {SceneRecord{{layer}}, SceneRecord{}};
        ASSERT_TRUE(openDisk(disk));
        EXPECT_FALSE(load());
        EXPECT_EQ(error(), c.expected);
        // The failing scene is kept with the one effect built before the unknown code; the third
        // effect is never read.
        ASSERT_EQ(scenes.count(), 1u);
        ASSERT_EQ(sceneAt(0)->layerCount(), 1u);
        EXPECT_EQ(sceneAt(0)->layerAt(0)->effectCount(), 1u);
    }
}

TEST_F(ContentReaderTest, BuildsTheFourVisualizersFromTheirRecords) {
    const VisualizerSettings analysis{
        .bandCount = 3, .barCount = 12, .scale = 0.5f, .linear = true, .ceiling = 0.25f};
    PlasmaVisualizerRecord plasma = placed(PlasmaVisualizerRecord{}, -1.0f, 1.0f, 1.0f, 1.0f);
    plasma.analysis = analysis;
    plasma.columns = 5;
    plasma.rows = 7;
    VerticalEQBarsVisualizerRecord weaving;
    weaving.analysis = analysis;
    weaving.decaySeconds = 2.0f;
    weaving.rightColour = 0xFF123456;
    weaving.barWidth = 0.125f;
    BouncingEQVisualizerRecord bouncing;
    bouncing.analysis = analysis;
    bouncing.peakColour = 0x80FF0000;
    bouncing.gap = 0.0625f;
    BeatFlowerVisualizerRecord flower;
    flower.analysis = analysis;
    DiskDescription disk;
    disk.scenes = {
        SceneRecord{{LayerRecord{.intervals = {{0, 100}}, .effects = {plasma, weaving, bouncing, flower}}}}};
    ASSERT_TRUE(openDisk(disk));
    ASSERT_TRUE(load()) << error();
    // All four records are consumed to the last byte.
    EXPECT_EQ(reader->offset(), writeConfiguration(disk).size());

    effects::Layer* layer = sceneAt(0)->layerAt(0);
    ASSERT_EQ(layer->effectCount(), 4u);
    const std::int32_t codes[] = {effects::kPlasmaVisualizer, effects::kVerticalEQBarsVisualizer,
                                  effects::kBouncingEQVisualizer, effects::kBeatFlowerVisualizer};
    // Every visualizer takes the same analysis settings from its record.
    for (std::uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(layer->effectAt(i)->GetTypeCode(), codes[i]);
        const auto* visualizer = static_cast<const effects::Visualizer*>(layer->effectAt(i));
        EXPECT_FALSE(visualizer->isBusy());
        EXPECT_EQ(visualizer->bandCount(), 3);
        EXPECT_EQ(visualizer->barCount(), 12);
        EXPECT_EQ(visualizer->scale(), 0.5f);
        EXPECT_TRUE(visualizer->linear());
        EXPECT_EQ(visualizer->ceiling(), 0.25f);
    }
    const auto* plasmaEffect = static_cast<const effects::PlasmaVisualizer*>(layer->effectAt(0));
    EXPECT_EQ(plasmaEffect->width(), 1.0f);
    EXPECT_EQ(plasmaEffect->columns(), 5);
    // Five columns by seven rows make 35 cells.
    EXPECT_EQ(plasmaEffect->cellCount(), 35u);
    const auto* weavingEffect = static_cast<const effects::VerticalEQBarsVisualizer*>(layer->effectAt(1));
    EXPECT_EQ(weavingEffect->decaySeconds(), 2.0f);
    EXPECT_EQ(weavingEffect->rightColour(), 0xFF123456u);
    EXPECT_EQ(weavingEffect->barWidth(), 0.125f);
    // The bars mesh has one bar per analysis bar: 12.
    EXPECT_EQ(weavingEffect->meshBars(), 12);
    const auto* bouncingEffect = static_cast<const effects::BouncingEQVisualizer*>(layer->effectAt(2));
    EXPECT_EQ(bouncingEffect->peakColour(), 0x80FF0000u);
    EXPECT_EQ(bouncingEffect->gap(), 0.0625f);
}

TEST_F(ContentReaderTest, SongFileNamesMustStayInsideTheMusicFolder) {
    const struct {
        const char* fileName;
        const char* problem; // null: accepted
    } cases[] = {
        {"../x.xm", "has a \"..\" component"},
        {"/etc/passwd", "is absolute"},
        {"\\etc\\passwd", "is absolute"},
        {"a\\..\\..\\b", "has a \"..\" component"},
        {"sub/..", "has a \"..\" component"},
        {"", nullptr}, // names no file: the song stays and plays nothing
        {"..x.mod", nullptr},
        {"sub/a..b/x...mod", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        forgetDisk();
        DiskDescription disk;
        // Song 0's name is fine, so a refused song 1 shows the list kept up to it.
        disk.songs = {{.fileName = "fine.mod", .title = "Fine", .isStream = false, .moduleFlags = 0},
                      {.fileName = c.fileName, .title = "Bad", .isStream = true, .moduleFlags = 0}};
        ASSERT_TRUE(openDisk(disk));
        bool loaded = false;
        (void)loadCapturingWarnings(loaded); // neither file exists
        // Accepted names load, with warnings for the absent files, and both songs are kept.
        if (!c.problem) {
            EXPECT_TRUE(loaded) << error();
            EXPECT_EQ(state.player.songCount(), 2u);
            continue;
        }
        EXPECT_FALSE(loaded);
        // The refused song is not added to the player.
        EXPECT_EQ(state.player.songCount(), 1u);
        const std::string message = error();
        // The message starts with the entry and place, then quotes the file name and the song's
        // title before giving the problem. Note that ".." counts only as a whole path component:
        // "..x.mod" passes.
        EXPECT_EQ(message.rfind("musicdisk.cfg, song 1, ", 0), 0u) << message;
        EXPECT_NE(message.find(std::string("the file name \"") + c.fileName + "\""), std::string::npos)
            << message;
        EXPECT_NE(message.find("\"Bad\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
}

TEST_F(ContentReaderTest, MoreSongsThanADiskMayHoldStopLoadingAtTheFirstBeyondTheLimit) {
    // A file that is not there keeps the test fast: each song would otherwise load it.
    DiskDescription disk;
    const SongRecord song{.fileName = "absent.mod", .title = "One", .isStream = false, .moduleFlags = 0};
    // One song more than audio::kMaxSongs.
    disk.songs.assign(std::size_t(audio::kMaxSongs) + 1, song);
    ASSERT_TRUE(openDisk(disk));
    bool loaded = false;
    (void)loadCapturingWarnings(loaded);
    EXPECT_FALSE(loaded);
    // The error sits at the first song beyond the limit and gives the whole count.
    EXPECT_NE(error().find("song 1024, byte offset"), std::string::npos) << error();
    EXPECT_NE(error().find("song count 1025 is more than the 1024 songs"), std::string::npos) << error();
    // The songs up to the limit are kept.
    EXPECT_EQ(state.player.songCount(), std::uint32_t(audio::kMaxSongs));

    forgetDisk();
    // Exactly the limit loads.
    disk.songs.resize(std::size_t(audio::kMaxSongs));
    ASSERT_TRUE(openDisk(disk));
    (void)loadCapturingWarnings(loaded);
    EXPECT_TRUE(loaded) << error();
    EXPECT_EQ(state.player.songCount(), std::uint32_t(audio::kMaxSongs));
}

TEST_F(ContentReaderTest, ASongWithoutAFileNameStaysAndPlaysNothing) {
    DiskDescription disk;
    disk.songs = {{.fileName = "", .title = "Silence", .isStream = false, .moduleFlags = 0}};
    ASSERT_TRUE(openDisk(disk));
    bool loaded = false;
    const std::string warnings = loadCapturingWarnings(loaded);
    ASSERT_TRUE(loaded) << error();
    ASSERT_EQ(state.player.songCount(), 1u);
    EXPECT_EQ(state.player.songAt(0)->channel, 0u);
    // The warning names the index and the quoted title.
    EXPECT_NE(warnings.find("song 0 \"Silence\""), std::string::npos) << warnings;
}

// Counts that would size arrays of gigabytes stop the load at their field, as impossible content
// does; a count at the limit loads.
TEST_F(ContentReaderTest, VisualizerCountsBeyondTheirLimitsStopLoadingNamingTheField) {
    struct Case {
        const char* name;
        EffectRecord effect;
        std::size_t fieldFromEnd; // bytes from the refused field to the end of the configuration
        const char* expected;
    };
    VerticalEQBarsVisualizerRecord bars;
    bars.analysis.barCount = 1000000;
    VerticalEQBarsVisualizerRecord allBars;
    allBars.analysis.barCount = 0x7FFFFFFF;
    BeatFlowerVisualizerRecord bands;
    // One band over the limit.
    bands.analysis.bandCount = effects::kMaxBandCount + 1;
    PlasmaVisualizerRecord grid;
    grid.columns = 1024;
    // 1024 by 1024 is 1048576 cells, while 512 by 512 below is exactly 262144 and loads.
    grid.rows = 1024;
    BouncingEQVisualizerRecord atLimit;
    atLimit.analysis.barCount = effects::kMaxBarCount;
    atLimit.analysis.bandCount = effects::kMaxBandCount;
    PlasmaVisualizerRecord gridAtLimit;
    gridAtLimit.columns = 512;
    gridAtLimit.rows = 512;
    // The expected offset is the refused field's start, counted back from the end because the
    // effect is the last record. A bars record has 33 bytes from barCount on (barCount, scale,
    // flag, ceiling, decay, three colours, bar width), a beat flower 17 from bandCount, and a
    // plasma 8 from its column count.
    const Case cases[] = {
        {"a million bars", bars, 33,
         "effect 0 (VerticalEQBarsVisualizer), byte offset %zu: barCount 1000000 is more than the 16384 "
         "bars"},
        {"all the bars", allBars, 33, "barCount 2147483647 is more than the 16384 bars"},
        {"bands", bands, 17,
         "effect 0 (BeatFlowerVisualizer), byte offset %zu: bandCount 16385 is more than the 16384 beat "
         "bands"},
        {"a plasma grid", grid, 8,
         "effect 0 (PlasmaVisualizer), byte offset %zu: a grid of 1024 x 1024 cells is more than the 262144"},
        {"counts at the limit", atLimit, 0, nullptr},
        {"a grid at the limit", gridAtLimit, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetDisk();
        DiskDescription disk;
        disk.scenes = {SceneRecord{{LayerRecord{.intervals = {{0, 100}}, .effects = {c.effect}}}}};
        ASSERT_TRUE(openDisk(disk));
        // Live blocks are counted from just before the load, to measure what the load leaves
        // allocated.
        const std::uint32_t blocksBefore = platform::memStatistics().liveBlocks;
        bool loaded = false;
        (void)loadCapturingWarnings(loaded);
        ASSERT_EQ(scenes.count(), 1u);
        // The refused effect has been built and stays in the layer, so it can be inspected below.
        const auto* visualizer = static_cast<const effects::Visualizer*>(sceneAt(0)->layerAt(0)->effectAt(0));
        ASSERT_NE(visualizer, nullptr);
        if (!c.expected) {
            EXPECT_TRUE(loaded) << error();
            continue;
        }
        EXPECT_FALSE(loaded);
        char expected[256];
        // The %zu in each expected text takes the configuration size minus fieldFromEnd.
        std::snprintf(expected, sizeof expected, c.expected,
                      writeConfiguration(disk).size() - c.fieldFromEnd);
        EXPECT_NE(error().find(expected), std::string::npos) << error();
        // The refused effect holds nothing sized by the count.
        EXPECT_LE(visualizer->barCount(), effects::kMaxBarCount);
        EXPECT_LE(visualizer->bandCount(), effects::kMaxBandCount);
        if (std::holds_alternative<PlasmaVisualizerRecord>(c.effect)) {
            // A refused plasma grid holds no cells.
            EXPECT_EQ(static_cast<const effects::PlasmaVisualizer*>(visualizer)->cellCount(), 0u);
        }
        // Fewer than 100 blocks remain from the load, so nothing was sized by the refused count.
        EXPECT_LT(platform::memStatistics().liveBlocks - blocksBefore, 100u);
    }
}

} // namespace
