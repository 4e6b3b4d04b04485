#pragma once
// A fresh directory of a test's own, removed with everything in it at the end (a "locked"
// entry made unreadable by a test is opened up first).

#include "tests/support/temporaryFiles.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace ostest {

struct ScratchDir {
    ScratchDir() : path(testsupport::makeTemporaryDirectory("pathtest")) {}
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) {
            std::filesystem::permissions(path + "/locked", std::filesystem::perms::owner_all, ignored);
            std::filesystem::remove_all(path, ignored);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path;
};

} // namespace ostest
