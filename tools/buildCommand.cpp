// mdtool build DISK.yaml -o OUT [--player PATH]: a finished disk folder from a YAML description.

#include "content/DiskArchiveWriter.h"
#include "content/diskChecks.h"
#include "tools/commandOptions.h"
#include "tools/commands.h"
#include "tools/diskYamlReader.h"
#include "tools/messages.h"

#include "host/os/process.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace tools {

namespace {

namespace fs = std::filesystem;

// The player's file name on the system mdtool runs on.
#if defined(_WIN32)
constexpr const char* kPlayerName = "musicdisk.exe";
#else
constexpr const char* kPlayerName = "musicdisk";
#endif

// The player next to mdtool (an installed pair), or in ../app/ of the build tree.
std::optional<fs::path> findPlayer() {
    std::error_code error;
    char selfPath[4096];
    if (host::os::executablePath(selfPath, sizeof selfPath) == 0)
        return std::nullopt;
    const fs::path self = pathFromText(selfPath);
    for (const fs::path& candidate :
         {self.parent_path() / kPlayerName, self.parent_path().parent_path() / "app" / kPlayerName})
        if (fs::is_regular_file(candidate, error))
            return candidate;
    return std::nullopt;
}

// A name ending in ".exe", in any case: a Windows program.
bool isWindowsProgram(std::string_view name) {
    constexpr std::string_view kSuffix = ".exe";
    if (name.size() < kSuffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    return std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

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
    CommandOptions options(arguments);
    const std::optional<std::string> output = options.value("-o");
    const std::optional<std::string> player = options.value("--player");
    if (!options.ok() || options.positional().size() != 1 || !output)
        return fail("build: usage: mdtool build DISK.yaml -o OUT [--player PATH]");
    const std::string& source = options.positional()[0];

    std::string out = *output;
    if (out.ends_with(".mdp") || isWindowsProgram(out))
        out.resize(out.size() - 4);
    const fs::path outPath = pathFromText(out);
    if (outPath.filename().empty())
        return fail("build: -o %s names a folder; give the disk's path without extension, e.g. %s/mydisk",
                    output->c_str(), output->c_str());

    // Look for the player first, so that nothing is written for a disk that cannot run.
    std::optional<fs::path> playerPath;
    std::error_code error;
    if (player) {
        if (!fs::is_regular_file(pathFromText(*player), error))
            return fail("build: --player %s: no such file", player->c_str());
        playerPath = pathFromText(*player);
    } else if (!(playerPath = findPlayer())) {
        return fail(
            "build: the player '%s' is neither next to mdtool nor in ../app/ of the build tree; "
            "give its path with --player PATH",
            kPlayerName);
    }
    // A Windows player finds its archive by its own name with ".exe" replaced: OUT.exe opens
    // OUT.mdp. Any other player is written as OUT itself.
    const fs::path playerOut = isWindowsProgram(pathText(*playerPath)) ? pathFromText(out + ".exe") : outPath;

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
    const std::string archivePath = out + ".mdp";
    // The description was checked above, as a build of a dump must write it even where checks
    // would object (a texture listed twice); the archive's own limits are always checked.
    const content::DiskArchiveResult written =
        content::writeDiskArchive(archivePath, yaml.disk, yaml.entries, content::ContentChecks::Skip);
    for (const content::DiskProblem& problem : written.problems)
        fail("%s: %s", problem.where.c_str(), problem.what.c_str());
    if (!written.ok())
        return fail("build: %s not written", archivePath.c_str());
    if (!copySongs(yaml, folder) || !copyFile(*playerPath, playerOut))
        return 1;
    fs::permissions(playerOut, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
    std::printf("built %s (%zu entries), %zu song%s in %s, player %s\n", archivePath.c_str(),
                yaml.entries.size() + 1, yaml.disk.songs.size(), yaml.disk.songs.size() == 1 ? "" : "s",
                pathText(folder / "music").c_str(), pathText(playerOut).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace tools
