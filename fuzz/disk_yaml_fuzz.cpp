// Reads arbitrary bytes as a disk's YAML description the way `mdtool build` does: written to
// "disk.yaml" in a private temporary folder and read by readDiskYaml with every named file
// required. The folder holds what a description may name: images/a.png, a.jpg, a.gif, a.bmp,
// a.tga and a frame list images/frames.txt naming them, and music/song.mod, song.xm, song.wav,
// song.flac and song.ogg. Reading may fail, but never crash, hang, throw or allocate more than the
// text can describe. Beyond that it checks that:
// - every problem has a message and a location in the file ("disk.yaml" or "disk.yaml:L:C" with
//   a line the file can have);
// - a description read without problems has a file for every song, one source location for each
//   song, texture and scene, archive entries of distinct names (as the player folds them), an
//   entry that decodes as an image for every texture, and a configuration entry that reads back
//   into exactly the same bytes.

#include "support/fuzzSupport.h"
#include "support/sampleMedia.h"

#include "content/ConfigurationReader.h"
#include "content/ConfigurationWriter.h"
#include "host/gfx/images.h"
#include "tools/diskYamlReader.h"
#include "tools/entryNames.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

constexpr const char* kTarget = "disk_yaml_fuzz";

std::string setUp() {
    const std::string folder = fuzzsupport::makePrivateFolder(kTarget);
    std::filesystem::create_directory(folder + "/images");
    std::filesystem::create_directory(folder + "/music");
    std::string frameList;
    for (const std::string& extension : fuzzsupport::kImageExtensions) {
        if (!fuzzsupport::writeFile(folder + "/images/a." + extension,
                                    fuzzsupport::sampleImage(extension, 8, 6)))
            fuzzsupport::giveUp(kTarget, "cannot write the images");
        frameList += "images/a." + extension + "\n";
    }
    if (!fuzzsupport::writeFile(folder + "/images/frames.txt",
                                reinterpret_cast<const std::uint8_t*>(frameList.data()), frameList.size()))
        fuzzsupport::giveUp(kTarget, "cannot write the frame list");
    for (const std::string& extension : fuzzsupport::kModuleExtensions)
        if (!fuzzsupport::writeFile(folder + "/music/song." + extension,
                                    fuzzsupport::sampleModule(extension)))
            fuzzsupport::giveUp(kTarget, "cannot write the songs");
    for (const std::string& extension : fuzzsupport::kStreamExtensions)
        if (!fuzzsupport::writeFile(folder + "/music/song." + extension,
                                    fuzzsupport::sampleStream(extension, folder)))
            fuzzsupport::giveUp(kTarget, "cannot write the songs");
    return folder + "/disk.yaml";
}

// "disk.yaml" or "disk.yaml:L:C" with L a line of the text (or the line after its last).
bool locatedInFile(const std::string& location, const std::string& path, std::size_t lines) {
    if (location == path)
        return true;
    if (location.compare(0, path.size() + 1, path + ":") != 0)
        return false;
    const std::size_t line = std::strtoul(location.c_str() + path.size() + 1, nullptr, 10);
    return line >= 1 && line <= lines + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = setUp();
    if (!fuzzsupport::writeFile(path, data, size))
        fuzzsupport::giveUp(kTarget, "cannot write the description");
    const tools::YamlDisk yaml = tools::readDiskYaml(path, tools::FileUse::Required);

    // At most one line per line break the parser knows: LF, CR or both (a UTF-16 or UTF-32 text
    // holds each as one such byte too).
    std::size_t lines = 1;
    for (std::size_t i = 0; i < size; ++i)
        lines += data[i] == '\n' || data[i] == '\r';
    for (const tools::Diagnostic& diagnostic : yaml.errors)
        if (diagnostic.message.empty() || !locatedInFile(diagnostic.location, path, lines))
            fuzzsupport::fault(kTarget, "a problem without a message or without a location in the file");
    if (!yaml.ok())
        return 0;

    const content::DiskDescription& disk = yaml.disk;
    if (yaml.songSources.size() != disk.songs.size() || yaml.locations.songs.size() != disk.songs.size() ||
        yaml.locations.textures.size() != disk.textures.size() ||
        yaml.locations.scenes.size() != disk.scenes.size())
        fuzzsupport::fault(kTarget, "the lists of songs, sources and locations differ in length");
    std::error_code ignored;
    for (const std::string& source : yaml.songSources)
        if (!std::filesystem::is_regular_file(source, ignored))
            fuzzsupport::fault(kTarget, "a song's file is not a file");
    std::set<std::string> names;
    for (const content::ArchiveEntry& entry : yaml.entries)
        if (!names.insert(tools::foldEntryName(entry.name)).second)
            fuzzsupport::fault(kTarget, "two archive entries the player cannot tell apart");
    for (const std::string& texture : disk.textures) {
        const auto found =
            std::find_if(yaml.entries.begin(), yaml.entries.end(), [&](const content::ArchiveEntry& e) {
                return tools::foldEntryName(e.name) == tools::foldEntryName(texture);
            });
        host::gfx::Image image;
        if (found == yaml.entries.end() || found->bytes.empty() ||
            !host::gfx::decodeImage(found->bytes.data(), found->bytes.size(), image))
            fuzzsupport::fault(kTarget, "a texture has no entry that decodes as an image");
    }
    const std::vector<std::uint8_t> bytes = content::writeConfiguration(disk);
    const content::ConfigurationRead read = content::readConfiguration(bytes);
    if (!read.ok() || content::writeConfiguration(read.disk) != bytes)
        fuzzsupport::fault(kTarget, "the configuration written does not read back as itself");
    return 0;
}
