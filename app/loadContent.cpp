// Loading the disk: the archive named after the program, its "musicdisk.cfg" read front to back
// into the window, device, songs, textures and scenes.

#include "app/DiskApp.h"
#include "app/archiveName.h"
#include "app/displayGeometry.h"
#include "app/fatalError.h"
#include "content/ContentReader.h"
#include "effects/RecordReader.h"
#include "host/os/pathStatus.h"
#include "host/os/process.h"
#include "platform/OsModule.h"
#include "platform/formatText.h"
#include "platform/memory.h"
#include "vfs/Stream.h"
#include "vfs/paths.h"
#include "vfs/ZipArchive.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace app {

namespace {

// Largest client size in pixels the window may be asked for.
constexpr float kLargestWindowPixels = 32767.0f;

// Why the archive at `path` cannot be opened, for the message: `error` is the reason its open
// failed (0: the file opened but is no archive).
void describeOpenFailure(const char* path, int error, char* message, std::uint32_t capacity) {
    if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG) {
        char directory[512] = "the working directory";
        if (!host::os::currentDirectory(directory, sizeof directory))
            std::strcpy(directory, "the working directory");
        platform::formatText(message, capacity, "The disk archive \"%s\" was not found in %s.", path, directory);
    } else if (error != 0 && error != EISDIR) {
        platform::formatText(message, capacity, "The disk archive \"%s\" cannot be read: %s.", path,
                             std::strerror(error));
    } else { // a directory, too, is no archive
        platform::formatText(message, capacity, "The disk archive \"%s\" is not a ZIP archive this player can read.",
                             path);
    }
}

// `archiveName` and the music folder in the folder of the program's own file (links resolved);
// false when that file cannot be known.
bool besideOwnFile(const char* archiveName, std::string& archive, std::string& musicFolder) {
    char self[4096];
    const std::size_t length = host::os::executablePath(self, sizeof self);
    if (length == 0 || length + 1 >= sizeof self)
        return false;
    // The folder is what precedes the file name, its separator included (the path library
    // splits at '/' and '\\', as for the archive's name).
    char fileName[sizeof self];
    if (!vfs::getFileName(self, fileName, sizeof fileName) || std::strlen(fileName) == length)
        return false;
    const std::string_view folder(self, length - std::strlen(fileName));
    archive.assign(folder).append(archiveName);
    musicFolder.assign(folder).append(content::kMusicFolder);
    return true;
}

} // namespace

bool DiskApp::LoadContent() {
    const platform::ProcessArguments& arguments = platform::getProcessArguments();
    const char* programPath = arguments.argumentCount > 0 ? arguments.arguments[0] : "";
    const std::uint32_t pathBytes = std::uint32_t(std::strlen(programPath)) + 6;
    char* archivePath = static_cast<char*>(platform::memAlloc(pathBytes, 0x30));
    if (!archivePath || !archiveNameFor(programPath, archivePath, pathBytes)) {
        platform::memFree(archivePath);
        platform::formatText(loadError_, sizeof loadError_,
                             "No disk archive name can be formed from the program path \"%s\".", programPath);
        showFatalError(nullptr, loadError_);
        return false;
    }
    // A disk started from another folder (by its path, from a launcher) finds its archive beside
    // its own file when the working directory has none, and its songs in the music folder there.
    // Where neither has it, the message names the working directory, as it always has.
    // A disk released as one file carries its archive appended to the program itself.
    std::string besideProgram;
    std::string musicBesideProgram;
    if (!host::os::queryPath(archivePath).exists && besideOwnFile(archivePath, besideProgram, musicBesideProgram)) {
        if (host::os::queryPath(besideProgram.c_str()).exists) {
            platform::memFree(archivePath);
            return LoadArchive(besideProgram.c_str(), nullptr, musicBesideProgram.c_str());
        }
        char self[4096];
        const std::size_t length = host::os::executablePath(self, sizeof self);
        vfs::ZipArchive appended;
        if (length > 0 && length < sizeof self && appended.openAppended(self)) {
            appended.close();
            platform::memFree(archivePath);
            return LoadArchive(self, nullptr, musicBesideProgram.c_str());
        }
    }
    const bool loaded = LoadArchive(archivePath, nullptr);
    platform::memFree(archivePath);
    return loaded;
}

bool DiskApp::LoadArchive(const char* archivePath, const OffscreenDisplay* offscreen,
                          const char* musicFolder) {
    // On screen a failure is shown in a box and on standard error; off screen it is only kept.
    auto fatal = [&](host::window::HWND owner) {
        if (!offscreen)
            showFatalError(owner, loadError_);
    };
    loadError_[0] = 0;
    archivePath_ = archivePath ? archivePath : "";

    // A file that opens but holds no archive from its first byte may be a disk released as one
    // file: the program with its archive appended.
    vfs::ZipArchive archive;
    if (!archive.open(archivePath, 'r') && (archive.openError() != 0 || !archive.openAppended(archivePath))) {
        describeOpenFailure(archivePath, archive.openError(), loadError_, sizeof loadError_);
        fatal(nullptr);
        return false;
    }
    const std::int32_t entryIndex = archive.findEntry(content::kConfigurationEntry);
    vfs::Stream* stream = archive.openEntryAt(entryIndex);
    if (!stream) {
        if (entryIndex < 0)
            platform::formatText(loadError_, sizeof loadError_, "The disk archive \"%s\" has no entry \"%s\".",
                                 archivePath, content::kConfigurationEntry);
        else
            platform::formatText(loadError_, sizeof loadError_,
                                 "The entry \"%s\" of the disk archive \"%s\" cannot be read.",
                                 content::kConfigurationEntry, archivePath);
        archive.close();
        fatal(nullptr);
        return false;
    }

    effects::RecordReader reader(*stream, content::kConfigurationEntry);
    bool loaded = false;
    bool reported = false; // the device step has reported its own failure
    do {
        content::DisplaySettingsRead settings;
        if (!content::ReadDisplaySettings(reader, settings))
            break;
        title.reset(settings.title);
        if (!std::isfinite(settings.aspect) || settings.aspect <= 0.0f || settings.windowHeight <= 0 ||
            float(settings.windowHeight) > kLargestWindowPixels ||
            float(settings.windowHeight) * settings.aspect > kLargestWindowPixels ||
            float(settings.windowHeight) * settings.aspect < 1.0f) {
            reader.fail("the display settings ask for a window of height %d with aspect %g, which no screen can show",
                        settings.windowHeight, double(settings.aspect));
            break;
        }
        windowed.store(settings.windowed, std::memory_order_relaxed);
        allowModeToggle = settings.allowModeToggle;
        aspect.store(settings.aspect, std::memory_order_relaxed);
        previousAspect_ = settings.aspect;
        windowHeight.store(settings.windowHeight, std::memory_order_relaxed);

        OffscreenDisplay display = offscreen ? *offscreen : OffscreenDisplay{};
        if (offscreen && (display.width == 0 || display.height == 0)) // the disk's windowed size
            display = {host::gfx::UINT(windowedClientWidth(settings.windowHeight, settings.aspect)),
                       host::gfx::UINT(settings.windowHeight)};
        if (offscreen ? !CreateOffscreenDevice(display) : !CreateWindowAndDevice()) {
            reported = true;
            break;
        }
        if (!content::ReadSongs(reader, player, musicFolder, &archive, archivePath))
            break;
        if (!content::LoadTextureList(*textureCache, archive, reader))
            break;
        if (!content::ReadScenes(reader, *this, device.get(), *textureCache, archive, scenes))
            break;
        loaded = true;
    } while (false);

    vfs::finishStream(stream);
    archive.close();
    if (!loaded && !reported) {
        platform::formatText(loadError_, sizeof loadError_, "The disk \"%s\" cannot be loaded: %s", archivePath,
                             reader.error());
        fatal(window);
    }
    return loaded;
}

} // namespace app
