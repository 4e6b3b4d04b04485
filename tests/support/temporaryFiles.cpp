#include "tests/support/temporaryFiles.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace testsupport {

namespace {

// Names to try before giving up: a clash is rare, a hundred in a row means something is wrong.
constexpr int kAttempts = 100;

// "<prefix>-" followed by 12 letters and digits drawn at random.
std::string randomName(const std::string& prefix) {
    static constexpr char kSymbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kSymbols - 2);
    std::string name = prefix + "-";
    for (int i = 0; i < 12; ++i)
        name += kSymbols[pick(generator)];
    return name;
}

} // namespace

std::string temporaryFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    // Without the separator Windows ends it with, so that it names the folder as its files'
    // parent_path() does.
    std::string text = folder.string();
    while (text.size() > folder.root_path().string().size() && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

std::string makeTemporaryDirectory(const std::string& prefix, const std::string& parent) {
    const std::string base = parent.empty() ? temporaryFolder() : parent;
    if (base.empty())
        return {};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::filesystem::path path = std::filesystem::path(base) / randomName(prefix);
        std::error_code error;
        if (std::filesystem::create_directory(path, error)) {
            std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            return path.string();
        }
        if (error && error != std::errc::file_exists)
            return {};
    }
    return {};
}

std::string makeTemporaryFile(const std::string& prefix) {
    const std::string base = temporaryFolder();
    if (base.empty())
        return {};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string path = (std::filesystem::path(base) / randomName(prefix)).string();
        // "x": made here or not at all, never an existing file opened.
        if (std::FILE* file = std::fopen(path.c_str(), "wbx")) {
            std::fclose(file);
            return path;
        }
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            return {}; // not a clash: the folder refuses new files
    }
    return {};
}

} // namespace testsupport
