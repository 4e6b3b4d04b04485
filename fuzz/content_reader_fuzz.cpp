// Reads arbitrary bytes as a disk's configuration entry, the way the player loads it: display
// settings, songs, texture list and scenes, with an off-screen device and the engine's manual
// clock. Reading may fail, but never crash, hang or allocate more than the bytes can describe;
// a failed reader always carries a message and a successful one none, and the reader never
// claims more bytes than it was given.
//
// The entry is read from a memory stream (the archive's entry streams have a fuzzer of their
// own); texture names are looked up in a fixed archive holding one image ("i.bmp") and one
// entry that is no image ("t.txt"). Songs are looked for in the folder "music" of the working
// directory, as the player does (usually there is none). Missing songs and textures are
// reported on standard error, one line each: run with -close_fd_mask=2 to keep the output quiet.

#include "content/ContentReader.h"
#include "effects/DiskState.h"
#include "effects/RecordReader.h"
#include "effects/Scene.h"
#include "effects/TextureCache.h"
#include "host/gfx/Device.h"
#include "host/gfx/Direct3D.h"
#include "platform/PtrArray.h"
#include "platform/memory.h"
#include "vfs/BufferedChannel.h"
#include "vfs/MemoryStream.h"
#include "vfs/ZipArchive.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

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
};

// Set-up failed: nothing can be fuzzed here.
[[noreturn]] void giveUp(const char* why) {
    std::fprintf(stderr, "content_reader_fuzz: %s\n", why);
    std::abort();
}

host::gfx::Device* createDevice() {
    using namespace host::gfx;
    Direct3D* direct3d = direct3DCreateOffscreen();
    if (!direct3d)
        return nullptr;
    D3DPRESENT_PARAMETERS parameters;
    std::memset(&parameters, 0, sizeof parameters);
    parameters.BackBufferWidth = 16;
    parameters.BackBufferHeight = 16;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
    parameters.Windowed = 1;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    Device* device = nullptr;
    if (direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device) != D3D_OK)
        return nullptr;
    return device; // both live as long as the process
}

// The archive of textures, held in memory: written into a temporary directory, read back and
// removed.
vfs::ZipArchive* createArchive(std::string*& archiveBytes) {
    char directory[] = "/tmp/content-reader-fuzz-XXXXXX";
    if (!::mkdtemp(directory))
        return nullptr;
    const std::string path = std::string(directory) + "/textures.mdp";
    bool written = false;
    {
        vfs::ZipArchive writer;
        if (writer.create(path.c_str())) {
            written = writer.addMemory(kImage, sizeof kImage, "i.bmp", vfs::kZipAddDeflated, 0) &&
                      writer.addMemory(kNotAnImage, sizeof kNotAnImage - 1, "t.txt", vfs::kZipAddDeflated, 0);
            writer.close();
        }
    }
    std::ifstream file(path, std::ios::binary);
    auto* bytes = archiveBytes = new std::string(std::istreambuf_iterator<char>(file), {});
    file.close();
    std::filesystem::remove_all(directory);
    auto* archive = new vfs::ZipArchive;
    if (!written || bytes->empty() || !archive->openMemory(bytes->data(), bytes->size(), 'r'))
        return nullptr;
    return archive;
}

Setting setUp() {
    // The application's set-up: buffered channels of 32768 bytes.
    vfs::channelSettings().factory = vfs::makeBufferedChannel;
    vfs::channelSettings().readBufferBytes = 32768;
    vfs::channelSettings().writeBufferBytes = 32768;
    Setting setting;
    setting.device = createDevice();
    if (!setting.device)
        giveUp("no off-screen device");
    setting.disk = new effects::DiskState;
    if (!setting.disk->audioEngine.initManualClock())
        giveUp("no audio engine");
    setting.archive = createArchive(setting.archiveBytes);
    if (!setting.archive)
        giveUp("no archive of textures");
    return setting;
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
    platform::PtrArray scenes;

    const bool loaded =
        content::ReadDisplaySettings(reader, settings) && content::ReadSongs(reader, setting.disk->player) &&
        content::LoadTextureList(*cache, *setting.archive, reader) &&
        content::ReadScenes(reader, *setting.disk, setting.device, *cache, *setting.archive, scenes);
    if (loaded == reader.failed() || (reader.error()[0] != '\0') != reader.failed())
        std::abort(); // the result and the reader disagree
    if (reader.offset() > size)
        std::abort();

    platform::memFree(settings.title);
    for (std::uint32_t i = 0; i < scenes.count(); ++i)
        delete scenes.get<effects::Scene>(i);
    scenes.clear();
    delete cache;
    setting.disk->player.FreeSongs();
    stream.close();
    return 0;
}
