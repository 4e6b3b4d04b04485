#pragma once
// Where build and pack write a disk, and which player they put in it.

#include <filesystem>
#include <optional>
#include <string>

namespace tools {

struct DiskOutput {
    std::filesystem::path base;    // OUT without ".mdp" or ".exe": OUT.mdp is the folder disk's archive
    std::filesystem::path player;  // the player to copy: --player, else the one beside mdtool
    std::filesystem::path program; // OUT, or OUT.exe for a Windows player (it finds OUT.mdp by its name)
};

// The output for `-o output` and `--player`; nothing after a message prefixed `command` when -o
// names a folder or no player is found.
[[nodiscard]] std::optional<DiskOutput> chooseDiskOutput(const char* command, const std::string& output,
                                                         const std::optional<std::string>& player);

} // namespace tools
