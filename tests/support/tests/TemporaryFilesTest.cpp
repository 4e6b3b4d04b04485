// Temporary folders and files: fresh each time, private to their owner, never an existing one.

#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Removes what a test made, whatever the test's outcome.
struct Removed {
    std::string path;
    // This runs when the test ends, even after a failed ASSERT returns early, so nothing is left
    // behind; an empty path from a failed make is skipped.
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
    // Two calls with one prefix must differ: the random suffix, and a retry on a clash, keep them
    // apart.
    EXPECT_NE(first.path, second.path) << "the same prefix twice gives two folders";
    // This compares as paths, which works because temporaryFolder strips the trailing separator
    // that parent_path leaves off.
    EXPECT_EQ(fs::path(first.path).parent_path(), fs::path(testsupport::temporaryFolder()));
    // rfind at position 0 checks a prefix: it returns 0 only when the name starts with
    // "support-test-".
    EXPECT_EQ(fs::path(first.path).filename().string().rfind("support-test-", 0), 0u) << first.path;
    EXPECT_TRUE(fs::is_directory(first.path));
    EXPECT_TRUE(fs::is_empty(first.path));
}

TEST(TemporaryFiles, FoldersGoUnderTheParentGivenAndFailWithoutOne) {
    const Removed parent{testsupport::makeTemporaryDirectory("support-test")};
    ASSERT_FALSE(parent.path.empty());
    // inside is not held by a Removed; removing parent takes it away along with everything under
    // it.
    const std::string inside = testsupport::makeTemporaryDirectory("inner", parent.path);
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(fs::path(inside).parent_path(), fs::path(parent.path));
    EXPECT_EQ(testsupport::makeTemporaryDirectory("inner", parent.path + "/missing"), "")
        << "a missing parent is a failure, not a folder elsewhere";
}

TEST(TemporaryFiles, FilesAreNewAndEmptyEachTime) {
    const Removed first{testsupport::makeTemporaryFile("support-test")};
    const Removed second{testsupport::makeTemporaryFile("support-test")};
    ASSERT_FALSE(first.path.empty());
    ASSERT_FALSE(second.path.empty());
    EXPECT_NE(first.path, second.path);
    EXPECT_TRUE(fs::is_regular_file(first.path));
    // The size is zero bytes because the file was made with exclusive create and closed at once.
    EXPECT_EQ(fs::file_size(first.path), 0u);
}

} // namespace
