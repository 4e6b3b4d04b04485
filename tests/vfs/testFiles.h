#pragma once
// Files on disk for the file-system tests: a temporary directory of the test's own, whole-file
// writes and reads, and bytes whose value shows where they came from.

#include "host/os/pathStatus.h"
#include "tests/support/fileSizeLimit.h"
#include "tests/support/temporaryFiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace vfs::testing {

// A fresh directory under the system's temporary folder (or `parent`), removed with everything
// in it at the end.
class TempDir {
  public:
    explicit TempDir(const char* parent = "")
        : path_(testsupport::makeTemporaryDirectory("vfstest", parent)) {}
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // False where the directory could not be made (a missing or read-only parent).
    [[nodiscard]] bool isValid() const { return !path_.empty(); }
    [[nodiscard]] const std::string& path() const { return path_; }
    // `name` may hold subdirectories; writeFile makes them.
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Replaces the file at `path` with `bytes`, making its missing parent directories first.
inline void writeFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
    std::ofstream(path, std::ios::binary) << bytes;
}

// The whole file; empty where it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline bool exists(const std::string& path) {
    return host::os::queryPath(path.c_str()).exists;
}

// Bytes whose value is their offset mod 251, so misplaced data shows: 251 is prime, so no
// offset by a power of two (a page, a chunk, a buffer) lands on the same bytes.
inline std::string pattern(std::size_t bytes) {
    std::string text(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        text[i] = char(i % 251);
    return text;
}

using testsupport::ScopedFileSizeLimit;

} // namespace vfs::testing
