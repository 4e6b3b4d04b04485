// Reads arbitrary bytes as a disk's configuration entry, the way the player loads it: display
// settings, songs, texture list and scenes, with an off-screen device and the engine's manual
// clock. Reading may fail, but never crash, hang or allocate more than the bytes can describe;
// a failed reader always carries a message and a successful one none, and the reader never
// claims more bytes than it was given. A song list whose records are whole and whose file names
// stay inside the folder "music" (an empty name included: that song plays nothing) never makes
// reading fail.
//
// The entry is read from a memory stream (the archive's entry streams have a fuzzer of their
// own). Texture names are looked up in a fixed archive made at start: "i.bmp", "a.png", "a.jpg",
// "a.gif", "a.bmp", "a.tga", a frame list "frames.txt" naming the a.* images, and "t.txt", which
// is no image. Songs are looked for in the folder "music" of the working directory, as the player
// does: while the songs are read, the working directory is a private temporary folder whose
// "music" holds song.mod, song.xm, song.wav, song.flac and song.ogg. Run with an absolute
// -artifact_prefix (scripts/fuzz.sh does) so that a fault found there is kept. Missing songs and
// textures are reported on standard error, one line each: run with -close_fd_mask=2 to keep the
// output quiet.

#include "support/fuzzSupport.h"
#include "support/sampleMedia.h"

#include "audio/Player.h"
#include "content/ContentReader.h"
#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/Scene.h"
#include "effects/TextureCache.h"
#include "platform/OwningPtrArray.h"
#include "platform/memory.h"
#include "vfs/MemoryStream.h"
#include "vfs/ZipArchive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kTarget = "content_reader_fuzz";

// A 2 × 2 pixel, 24-bit BMP.
// clang-format off
constexpr std::uint8_t kImage[] = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,        // file header: size 70, pixels at 54
    40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,      // info header: 2 × 2, one plane, 24 bits
    0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // no compression, 16 bytes of pixels
    0, 0, 0, 0, 0, 0, 0, 0,                                // no palette
    0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, // two rows of two, padded to 8
};
// clang-format on
constexpr char kNotAnImage[] = "not an image";

// What every input shares: the device, the disk state and the archive of textures.
struct Setting {
    host::gfx::Device* device = nullptr;
    effects::DiskState* disk = nullptr;
    vfs::ZipArchive* archive = nullptr;
    std::string* archiveBytes = nullptr; // what the archive reads from
    std::string songFolder;              // holds "music"
    std::string workingFolder;           // the process's own
};

// The archive of textures, held in memory: written into the private folder and read back.
vfs::ZipArchive* createArchive(const std::string& folder, std::string*& archiveBytes) {
    const std::string path = folder + "/textures.mdp";
    bool written = false;
    {
        vfs::ZipArchive writer;
        if (writer.create(path.c_str())) {
            written = writer.addMemory(kImage, sizeof kImage, "i.bmp", vfs::kZipAddDeflated, 0);
            std::string frameList;
            for (const std::string& extension : fuzzsupport::kImageExtensions) {
                const std::string name = "a." + extension;
                const fuzzsupport::Bytes image = fuzzsupport::sampleImage(extension, 8, 6);
                written = written && !image.empty() &&
                          writer.addMemory(image.data(), image.size(), name.c_str(), vfs::kZipAddDeflated, 0);
                frameList += name + "\r\n";
            }
            written =
                written &&
                writer.addMemory(frameList.data(), frameList.size(), "frames.txt", vfs::kZipAddDeflated, 0) &&
                writer.addMemory(kNotAnImage, sizeof kNotAnImage - 1, "t.txt", vfs::kZipAddDeflated, 0);
            writer.close();
        }
    }
    std::ifstream file(path, std::ios::binary);
    auto* bytes = archiveBytes = new std::string(std::istreambuf_iterator<char>(file), {});
    file.close();
    std::filesystem::remove(path);
    auto* archive = new vfs::ZipArchive;
    if (!written || bytes->empty() || !archive->openMemory(bytes->data(), bytes->size(), 'r'))
        return nullptr;
    return archive;
}

bool writeSongs(const std::string& folder) {
    const std::string music = folder + "/music";
    std::filesystem::create_directory(music);
    for (const std::string& extension : fuzzsupport::kModuleExtensions)
        if (!fuzzsupport::writeFile(music + "/song." + extension, fuzzsupport::sampleModule(extension)))
            return false;
    for (const std::string& extension : fuzzsupport::kStreamExtensions) {
        const fuzzsupport::Bytes stream = fuzzsupport::sampleStream(extension, folder);
        if (stream.empty() || !fuzzsupport::writeFile(music + "/song." + extension, stream))
            return false;
    }
    return true;
}

Setting setUp() {
    fuzzsupport::setUpChannels();
    Setting setting;
    setting.device = fuzzsupport::createOffscreenDevice();
    if (!setting.device)
        fuzzsupport::giveUp(kTarget, "no off-screen device");
    setting.disk = new effects::DiskState;
    if (!setting.disk->audioEngine.initManualClock())
        fuzzsupport::giveUp(kTarget, "no audio engine");
    setting.songFolder = fuzzsupport::makePrivateFolder(kTarget);
    if (!writeSongs(setting.songFolder))
        fuzzsupport::giveUp(kTarget, "cannot write the songs");
    setting.archive = createArchive(setting.songFolder, setting.archiveBytes);
    if (!setting.archive)
        fuzzsupport::giveUp(kTarget, "no archive of textures");
    std::error_code error;
    setting.workingFolder = std::filesystem::current_path(error).string();
    if (error)
        fuzzsupport::giveUp(kTarget, "no working directory");
    return setting;
}

// The song list at the start of `bytes`, checked the way the player's rule states it: true when
// every record is whole and names a file inside the folder "music", so that reading it must not
// fail.
bool songListIsSound(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    auto readString = [&](std::string& text) {
        const void* zero = at < size ? std::memchr(bytes + at, 0, size - at) : nullptr;
        if (!zero)
            return false;
        const std::size_t end = std::size_t(static_cast<const std::uint8_t*>(zero) - bytes);
        text.assign(reinterpret_cast<const char*>(bytes + at), end - at);
        at = end + 1;
        return true;
    };
    if (size < 4)
        return false;
    std::int32_t count;
    std::memcpy(&count, bytes, 4);
    at = 4;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name, title;
        if (!readString(name) || !readString(title) || at >= size)
            return false;
        const bool isStream = bytes[at++] != 0;
        if (!isStream && (at += 4) > size)
            return false;
        if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
            return false;
        for (std::size_t start = 0; start <= name.size();) {
            const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
            if (name.compare(start, end - start, "..") == 0)
                return false;
            start = end + 1;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Setting setting = setUp();
    static const std::uint8_t empty = 0;

    vfs::MemoryStream stream;
    if (!stream.openPointer(size ? data : &empty, size))
        return 0;
    effects::RecordReader reader(stream, content::kConfigurationEntry);
    content::DisplaySettingsRead settings;
    auto* cache = new effects::TextureCache(setting.device);
    platform::OwningPtrArray<effects::Scene> scenes;

    bool loaded = content::ReadDisplaySettings(reader, settings);
    if (loaded) {
        const std::uint64_t songList = reader.offset();
        std::error_code error;
        std::filesystem::current_path(setting.songFolder, error);
        if (error)
            fuzzsupport::fault(kTarget, "cannot enter the folder of the songs");
        loaded = content::ReadSongs(reader, setting.disk->player);
        std::filesystem::current_path(setting.workingFolder, error);
        if (error)
            fuzzsupport::fault(kTarget, "cannot return to the working directory");
        if (!loaded && songListIsSound(data + songList, size - songList))
            fuzzsupport::fault(kTarget,
                               "a song list of whole records naming files inside \"music\" was refused");
    }
    loaded = loaded && content::LoadTextureList(*cache, *setting.archive, reader) &&
             content::ReadScenes(reader, *setting.disk, setting.device, *cache, *setting.archive, scenes);
    if (loaded == reader.failed() || (reader.error()[0] != '\0') != reader.failed())
        fuzzsupport::fault(kTarget, "the result and the reader disagree");
    if (reader.offset() > size)
        fuzzsupport::fault(kTarget, "the reader claims more bytes than it was given");

    platform::memFree(settings.title);
    scenes.clear();
    delete cache;
    setting.disk->player.FreeSongs();
    stream.close();
    return 0;
}
