// mdtool pack DISK -o OUT [--player PATH]: a disk released as one file, from a disk folder or its
// archive (or from another one-file disk).

#include "content/ConfigurationReader.h"
#include "content/ConfigurationWriter.h"
#include "content/musicFolder.h"
#include "tools/archiveAccess.h"
#include "tools/commandOptions.h"
#include "tools/commands.h"
#include "tools/diskLocations.h"
#include "tools/diskOutput.h"
#include "tools/messages.h"
#include "tools/oneFileDisk.h"

#include <filesystem>
#include <vector>

namespace tools {

namespace {

namespace fs = std::filesystem;

// The archive a disk folder holds: its one ".mdp" file. Empty after a message.
fs::path archiveInFolder(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    // Iteration stops at the first error; only regular files with the ".mdp" extension count, so a
    // folder holding "a.mdp" and "b.mdp" asks the caller to name one.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".mdp" && it->is_regular_file(error))
            found.push_back(it->path());
    if (found.size() == 1)
        return found[0];
    if (found.empty())
        fail("pack: the folder '%s' holds no disk archive (NAME.mdp)", pathText(folder).c_str());
    else
        fail("pack: the folder '%s' holds %zu disk archives; name the one to pack", pathText(folder).c_str(),
             found.size());
    return {};
}

} // namespace

int packDisk(Arguments arguments) {
    CommandOptions options(arguments);
    const std::optional<std::string> output = options.value("-o");
    const std::optional<std::string> player = options.value("--player");
    if (!options.ok() || options.positional().size() != 1 || !output)
        return fail("pack: usage: mdtool pack DISK -o OUT [--player PATH]");
    fs::path archivePath = pathFromText(options.positional()[0]);
    std::error_code error;
    // A folder argument is replaced by its single archive; an empty result means archiveInFolder
    // already printed the reason, so only the exit code remains. A file path passes through
    // unchanged.
    if (fs::is_directory(archivePath, error) && (archivePath = archiveInFolder(archivePath)).empty())
        return 1;
    const std::string archiveName = pathText(archivePath);
    const std::optional<DiskOutput> target = chooseDiskOutput("pack", *output, player);
    if (!target)
        return 1;

    vfs::ZipArchive archive;
    if (!openArchive(archive, archiveName.c_str(), 'r'))
        return 1;
    const std::int32_t index = archive.findEntry(content::kConfigurationEntryName);
    // A missing entry gives a negative index, and readEntryBytes answers empty for it; the message
    // tells the two cases apart by the index.
    const std::optional<std::vector<std::uint8_t>> bytes = vfs::readEntryBytes(archive, index);
    if (!bytes)
        return fail("pack: %s %s", archiveName.c_str(),
                    index < 0 ? "has no entry musicdisk.cfg" : "has a musicdisk.cfg that cannot be read");
    const content::ConfigurationRead read = content::readConfiguration(*bytes);
    if (read.error)
        return fail("pack: %s: %s: %s; the player stops here",
                    byteLocation(archiveName, read.error->offset).c_str(), read.error->where.c_str(),
                    read.error->what.c_str());

    // Each song from the music folder beside the archive, else from the archive itself.
    const fs::path folder = archivePath.parent_path().empty() ? fs::path(".") : archivePath.parent_path();
    std::vector<PackedSong> songs;
    // Songs are walked by index so that a failure message can give the song's number, counting
    // from 0.
    for (std::size_t i = 0; i < read.disk.songs.size(); ++i) {
        const std::string& name = read.disk.songs[i].fileName;
        if (name.empty())
            continue; // plays nothing
        // Backslashes become '/' only for finding the file on disk; PackedSong keeps the record's
        // own name, from which the archive entry name is made.
        std::string path = name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        const fs::path source = folder / content::kMusicFolder / pathFromText(path);
        // A file in the music folder beside the archive wins. Otherwise the song must already be
        // in the archive, where writeOneFileDisk copies it with the other entries; being in
        // neither place is an error.
        if (fs::is_regular_file(source, error))
            songs.push_back({name, source});
        else if (archive.findEntry(content::archivedSongEntryName(name.c_str()).c_str()) < 0)
            return fail("pack: song %zu '%s' is neither in %s nor in the archive", i, readable(name).c_str(),
                        pathText(folder / content::kMusicFolder).c_str());
    }
    if (!writeOneFileDisk(target->program, target->player, archive, archiveName, songs))
        return fail("pack: %s not written", pathText(target->program).c_str());
    // The entry count is that of the source archive, including entries that packed songs replace.
    std::printf("packed %s into %s: %zu entries, %zu song%s from %s\n", archiveName.c_str(),
                pathText(target->program).c_str(), std::size_t(archive.entryCount()), songs.size(),
                songs.size() == 1 ? "" : "s", pathText(folder / content::kMusicFolder).c_str());
    // The exit code depends on the flush, so a summary that failed to write is reported as a
    // failure.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace tools
