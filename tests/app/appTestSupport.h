#pragma once
// Shared by the application's tests: disks written into a temporary folder with the content
// writer, and the real player started on them. Questions to the X server about the player's
// window are in appTestSupportX11.h.

#include "content/DiskArchiveWriter.h"
#include "content/DiskDescription.h"
#include "tests/support/childProcess.h"
#include "tests/support/environment.h"
#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

// A PNG of width x height pixels of one colour (0xRRGGBB, opaque); defined in testImages.cpp.
std::vector<std::uint8_t> solidPng(int width, int height, std::uint32_t rgb);

// A temporary folder holding a disk: "<name>.mdp", "music/" and the player linked as "<name>"
// (or copied there: a player that looks beside its own file must be there, not behind a link).
class DiskFolder {
  public:
    enum class Player : std::uint8_t { Link, Copy };

    explicit DiskFolder(const std::string& name = "mydisk", Player kind = Player::Link) : name_(name) {
        dir_ = testsupport::makeTemporaryDirectory("musicdisk-test");
        std::filesystem::create_directory(dir_ + "/music");
        // A link where the system makes one, else a copy (Windows, whose programs also keep
        // their extension: "<name>.exe").
        const std::string player = dir_ + "/" + programName();
        std::error_code linkError(EPERM, std::generic_category());
        if (kind == Player::Link)
            std::filesystem::create_symlink(MUSICDISK_PATH, player, linkError);
        if (linkError)
            std::filesystem::copy_file(MUSICDISK_PATH, player);
    }
    ~DiskFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    DiskFolder(const DiskFolder&) = delete;
    DiskFolder& operator=(const DiskFolder&) = delete;

    [[nodiscard]] const std::string& dir() const { return dir_; }
    [[nodiscard]] std::string path(const std::string& name) const { return dir_ + "/" + name; }
    [[nodiscard]] std::string archivePath() const { return path(name_ + ".mdp"); }
    [[nodiscard]] const std::string& name() const { return name_; }
    // The player's file name in the folder: the name, with the extension the player has.
    [[nodiscard]] std::string programName() const {
        return name_ + std::filesystem::path(MUSICDISK_PATH).extension().string();
    }

    void writeDisk(const content::DiskDescription& disk, const std::vector<content::ArchiveEntry>& entries = {},
                   content::ContentChecks checks = content::ContentChecks::Run) const {
        const content::DiskArchiveResult result = content::writeDiskArchive(archivePath(), disk, entries, checks);
        ASSERT_TRUE(result.ok()) << "the test's disk has problems";
    }
    void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
    }

  private:
    std::string name_;
    std::string dir_;
};

// The real player, started in a disk folder, killed if still running at the end.
class PlayerProcess {
  public:
    // Starts "./<name>" in the folder ("./<name>.exe" on Windows), or with `elsewhere` the player
    // by its absolute path from that working directory. With `display` false the player runs with
    // no display at all. `overrides` ("NAME=value") replace inherited variables, and a bare "NAME"
    // leaves the variable out; SDL_AUDIODRIVER is "dummy" unless they name another driver.
    PlayerProcess(const DiskFolder& folder, bool display = true, const std::vector<std::string>& overrides = {},
                  const std::string& elsewhere = {})
        : errPath_(folder.path(".stderr")) {
        std::vector<std::string> environment;
        const auto overridden = [&](const std::string& entry) {
            for (const std::string& override : overrides) {
                const std::string name = override.substr(0, override.find('=')) + "=";
                if (entry.compare(0, name.size(), name) == 0)
                    return true;
            }
            return false;
        };
        for (const std::string& entry : testsupport::currentEnvironment()) {
            if (!display && (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0))
                continue;
            if (entry.rfind("SDL_AUDIODRIVER=", 0) == 0 || overridden(entry))
                continue;
            environment.push_back(entry);
        }
        if (!overridden("SDL_AUDIODRIVER="))
            environment.push_back("SDL_AUDIODRIVER=dummy");
        for (const std::string& override : overrides)
            if (override.find('=') != std::string::npos)
                environment.push_back(override);
        testsupport::ChildOptions options;
        options.workingDirectory = elsewhere.empty() ? folder.dir() : elsewhere;
        options.environment = std::move(environment);
        options.input = testsupport::StreamTarget::discard();
        options.output = testsupport::StreamTarget::discard();
        options.error = testsupport::StreamTarget::file(errPath_);
        (void)child_.start(elsewhere.empty() ? "./" + folder.programName() : folder.path(folder.programName()), {},
                           options);
    }
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    [[nodiscard]] bool started() const { return child_.id() != 0; }
    [[nodiscard]] testsupport::ProcessId pid() const { return child_.id(); }

    // The exit code once the player has ended within `timeout`; -1 when it was still running
    // (it is then killed), -2 when a signal ended it.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        if (!started() || killed_)
            return -1;
        const std::optional<testsupport::ChildExit> end = child_.waitFor(timeout);
        if (!end) {
            child_.kill();
            killed_ = true;
            return -1;
        }
        return end->exited ? end->code : -2;
    }

    [[nodiscard]] std::string standardError() const {
        std::ifstream in(errPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string errPath_;
    testsupport::ChildProcess child_; // killed at the end if still running
    bool killed_ = false;             // by waitForExit, after its timeout
};

// Waits until `condition` holds, checking every 100 ms; false after the timeout.
template <typename Condition> bool eventually(Condition condition, int timeoutSeconds = 10) {
    for (int attempt = 0; attempt < timeoutSeconds * 10; ++attempt) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

} // namespace apptest
