// mdtool build DISK.yaml -o OUT [--player PATH] [--single-file]: a finished disk from a YAML
// description, as a folder (OUT.mdp, music/, the player) or as one file.

#include "content/DiskArchiveWriter.h"
#include "content/diskChecks.h"
#include "tools/commandOptions.h"
#include "tools/commands.h"
#include "tools/diskOutput.h"
#include "tools/diskYamlReader.h"
#include "tools/messages.h"
#include "tools/oneFileDisk.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace tools {

namespace {

namespace fs = std::filesystem;

bool copyFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (fs::exists(to, error) && fs::equivalent(from, to, error))
        return true; // already in place
    fs::create_directories(to.parent_path().empty() ? fs::path(".") : to.parent_path(), error);
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error)) {
        fail("cannot copy '%s' to '%s': %s", pathText(from).c_str(), pathText(to).c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// The song files into OUT's folder music/, under the names the player opens.
bool copySongs(const YamlDisk& yaml, const fs::path& folder) {
    std::set<std::string> copied;
    for (std::size_t i = 0; i < yaml.disk.songs.size(); ++i) {
        std::string name = yaml.disk.songs[i].fileName;
        for (char& c : name)
            if (c == '\\')
                c = '/';
        if (name.empty() || !copied.insert(name).second)
            continue; // a song without a file name plays nothing: there is nothing to copy
        if (!copyFile(pathFromText(yaml.songSources[i]), folder / "music" / pathFromText(name)))
            return false;
    }
    return true;
}

} // namespace

int buildDisk(Arguments arguments) {
    CommandOptions options(arguments, {"--single-file"});
    const std::optional<std::string> output = options.value("-o");
    const std::optional<std::string> player = options.value("--player");
    const bool singleFile = options.flag("--single-file");
    if (!options.ok() || options.positional().size() != 1 || !output)
        return fail("build: usage: mdtool build DISK.yaml -o OUT [--player PATH] [--single-file]");
    const std::string& source = options.positional()[0];

    // The player is looked for first, so that nothing is written for a disk that cannot run.
    const std::optional<DiskOutput> target = chooseDiskOutput("build", *output, player);
    if (!target)
        return 1;
    const std::string out = pathText(target->base);
    const fs::path& outPath = target->base;
    const fs::path& playerOut = target->program;
    const fs::path& playerPath = target->player;
    std::error_code error;

    YamlDisk yaml = readDiskYaml(source, FileUse::Required);
    for (const Diagnostic& diagnostic : yaml.errors)
        fail("%s: %s", diagnostic.location.c_str(), diagnostic.message.c_str());
    if (!yaml.ok())
        return fail("build: %zu error%s in %s; nothing written", yaml.errors.size(),
                    yaml.errors.size() == 1 ? "" : "s", source.c_str());
    std::size_t refused = 0;
    for (const content::DiskProblem& problem : content::checkDisk(yaml.disk)) {
        // What the player would refuse to load is not written; the rest is, as described.
        const std::string location = yaml.locations.locate(problem.place);
        if (problem.playerStops) {
            fail("%s: %s: %s", location.c_str(), problem.where.c_str(), problem.what.c_str());
            ++refused;
        } else {
            warn("%s: %s: %s", location.c_str(), problem.where.c_str(), problem.what.c_str());
        }
    }
    if (refused > 0)
        return fail("build: %zu record%s the player would refuse in %s; nothing written", refused,
                    refused == 1 ? "" : "s", source.c_str());

    const fs::path folder = outPath.parent_path().empty() ? fs::path(".") : outPath.parent_path();
    fs::create_directories(folder, error);
    if (error)
        return fail("build: cannot create the folder '%s': %s", pathText(folder).c_str(), error.message().c_str());
    // A one-file disk's archive is made beside it first, then packed with the songs.
    const std::string archivePath = singleFile ? pathText(playerOut) + ".archive.partial" : out + ".mdp";
    // The description was checked above, as a build of a dump must write it even where checks
    // would object (a texture listed twice); the archive's own limits are always checked.
    const content::DiskArchiveResult written =
        content::writeDiskArchive(archivePath, yaml.disk, yaml.entries, content::ContentChecks::Skip);
    for (const content::DiskProblem& problem : written.problems)
        fail("%s: %s", problem.where.c_str(), problem.what.c_str());
    if (!written.ok())
        return fail("build: %s not written", singleFile ? pathText(playerOut).c_str() : archivePath.c_str());
    if (singleFile) {
        std::vector<PackedSong> songs;
        for (std::size_t i = 0; i < yaml.disk.songs.size(); ++i)
            if (!yaml.disk.songs[i].fileName.empty())
                songs.push_back({yaml.disk.songs[i].fileName, pathFromText(yaml.songSources[i])});
        vfs::ZipArchive archive;
        const bool packed = archive.open(archivePath.c_str(), 'r') &&
                            writeOneFileDisk(playerOut, playerPath, archive, archivePath, songs);
        archive.close();
        fs::remove(pathFromText(archivePath), error);
        if (!packed)
            return fail("build: %s not written", pathText(playerOut).c_str());
        std::printf("built %s (%zu entries, %zu song%s inside)\n", pathText(playerOut).c_str(),
                    yaml.entries.size() + 1, yaml.disk.songs.size(), yaml.disk.songs.size() == 1 ? "" : "s");
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!copySongs(yaml, folder) || !copyFile(playerPath, playerOut))
        return 1;
    fs::permissions(playerOut, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
    std::printf("built %s (%zu entries), %zu song%s in %s, player %s\n", archivePath.c_str(),
                yaml.entries.size() + 1, yaml.disk.songs.size(), yaml.disk.songs.size() == 1 ? "" : "s",
                pathText(folder / "music").c_str(), pathText(playerOut).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace tools
