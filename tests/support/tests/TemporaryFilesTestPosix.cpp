// Temporary folders on POSIX systems: private to their owner by their permission bits.

#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Removes what a test made, whatever the test's outcome.
struct Removed {
    std::string path;
    ~Removed() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};

TEST(TemporaryFiles, FoldersAreTheirOwnersOnly) {
    const Removed folder{testsupport::makeTemporaryDirectory("support-test")};
    ASSERT_FALSE(folder.path.empty());
    EXPECT_EQ(fs::status(folder.path).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

} // namespace
