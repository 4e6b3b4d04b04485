#include "tools/diskOutput.h"

#include "host/os/process.h"
#include "tools/messages.h"

#include <algorithm>
#include <cctype>
#include <string_view>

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

} // namespace

std::optional<DiskOutput> chooseDiskOutput(const char* command, const std::string& output,
                                           const std::optional<std::string>& player) {
    std::string out = output;
    if (out.ends_with(".mdp") || isWindowsProgram(out))
        out.resize(out.size() - 4);
    DiskOutput chosen;
    chosen.base = pathFromText(out);
    if (chosen.base.filename().empty()) {
        fail("%s: -o %s names a folder; give the disk's path without extension, e.g. %s/mydisk", command,
             output.c_str(), output.c_str());
        return std::nullopt;
    }
    std::error_code error;
    if (player) {
        if (!fs::is_regular_file(pathFromText(*player), error)) {
            fail("%s: --player %s: no such file", command, player->c_str());
            return std::nullopt;
        }
        chosen.player = pathFromText(*player);
    } else if (std::optional<fs::path> found = findPlayer()) {
        chosen.player = *found;
    } else {
        fail("%s: the player '%s' is neither next to mdtool nor in ../app/ of the build tree; give its path "
             "with --player PATH",
             command, kPlayerName);
        return std::nullopt;
    }
    // A Windows player finds its archive by its own name with ".exe" replaced: OUT.exe opens
    // OUT.mdp. Any other player is written as OUT itself.
    chosen.program = isWindowsProgram(pathText(chosen.player)) ? pathFromText(out + ".exe") : chosen.base;
    return chosen;
}

} // namespace tools
