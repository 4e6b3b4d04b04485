// Temporary folders on Windows: new and empty (the permission bits say nothing of who may read
// them there).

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

TEST(TemporaryFiles, FoldersAreNewAndEmpty) {
    const Removed first{testsupport::makeTemporaryDirectory("support-test")};
    const Removed second{testsupport::makeTemporaryDirectory("support-test")};
    ASSERT_FALSE(first.path.empty());
    ASSERT_FALSE(second.path.empty());
    EXPECT_NE(first.path, second.path) << "the same prefix twice gives two folders";
    EXPECT_EQ(fs::path(first.path).parent_path(), fs::path(testsupport::temporaryFolder()));
    EXPECT_EQ(fs::path(first.path).filename().string().rfind("support-test-", 0), 0u) << first.path;
    EXPECT_TRUE(fs::is_directory(first.path));
    EXPECT_TRUE(fs::is_empty(first.path));
}

} // namespace
