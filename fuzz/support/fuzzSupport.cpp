/*
 * Implements the helpers that fuzz targets share: two abort paths that print to standard error, a
 * per-process temporary folder, a binary file writer, the buffered channel settings and an
 * off-screen device. The folder helper keeps a process-wide list of folders. It registers
 * removeFolders with atexit on the first folder only, then appends each new folder to that list.
 * The list is allocated on the heap and never freed, so it still exists when the exit handler runs
 * after static destructors.
 */
#include "fuzzSupport.h"

#include "host/gfx/Device.h"
#include "host/gfx/Direct3D.h"
#include "tests/support/temporaryFiles.h"
#include "vfs/BufferedChannel.h"
#include "vfs/StreamChannel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fuzzsupport {

void giveUp(const char* target, const char* why) {
    std::fprintf(stderr, "%s: %s\n", target, why);
    std::abort();
}

void fault(const char* target, const char* what) {
    std::fprintf(stderr, "%s: fault: %s\n", target, what);
    // Flushed so the message is written before abort ends the process without flushing streams.
    std::fflush(stderr);
    std::abort();
}

namespace {

std::vector<std::string>& foldersToRemove() {
    static auto* folders = new std::vector<std::string>; // outlives every static destructor
    return *folders;
}

void removeFolders() {
    std::error_code ignored;
    for (const std::string& folder : foldersToRemove())
        std::filesystem::remove_all(folder, ignored);
}

} // namespace

std::string makePrivateFolder(const char* target) {
    const std::string folder = testsupport::makeTemporaryDirectory(target);
    if (folder.empty())
        giveUp(target, "cannot make a private temporary folder");
    // An empty list means this is the first call, so the exit handler is registered exactly once
    // however many folders are made.
    if (foldersToRemove().empty())
        std::atexit(removeFolders);
    foldersToRemove().push_back(folder);
    return folder;
}

bool writeFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    file.close();
    // The stream's state after close reflects a failure at open, write or close, so any of them
    // gives false.
    return bool(file);
}

void setUpChannels() {
    vfs::channelSettings().factory = vfs::makeBufferedChannel;
    vfs::channelSettings().readBufferBytes = 32768;
    vfs::channelSettings().writeBufferBytes = 32768;
}

host::gfx::Device* createOffscreenDevice() {
    using namespace host::gfx;
    Direct3D* direct3d = direct3DCreateOffscreen();
    if (!direct3d)
        return nullptr;
    Device* device = nullptr;
    if (host::gfx::createOffscreenDevice(*direct3d, 16, 16, false, &device) != D3D_OK)
        return nullptr;
    return device; // both live as long as the process
}

} // namespace fuzzsupport
