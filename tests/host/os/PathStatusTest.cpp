/*
 * Checks queryPath on any platform. Missing paths report exists false with ENOENT or ENOTDIR and
 * are neither readable nor writable, and a null path gives EINVAL. Regular files and directories
 * are told apart, and the file's byte size is reported. The identity field matches for hard and
 * symbolic links to one file, but not for a separate file holding the same bytes. Each test's
 * directory comes from ScratchDir in scratchDir.h.
 */
#include "host/os/pathStatus.h"
#include "scratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

using host::os::PathStatus;
using host::os::queryPath;

using ostest::ScratchDir;

TEST(PathStatus, MissingPathsSayWhyTheyCannotBeLookedAt) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::ofstream(dir.path + "/file") << "x";
    // A path that goes below a regular file reports ENOTDIR, unlike one below a missing directory.
    // The empty path reports ENOENT.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir.path + "/missing", ENOENT},
        {dir.path + "/missing/below", ENOENT},
        {dir.path + "/file/below", ENOTDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        const PathStatus status = queryPath(c.path.c_str());
        EXPECT_FALSE(status.exists) << c.path;
        EXPECT_EQ(status.error, c.error) << c.path;
        EXPECT_FALSE(status.readable()) << c.path;
        EXPECT_FALSE(status.writable()) << c.path;
    }
    // A null pointer is handled on its own and gives EINVAL rather than ENOENT.
    const PathStatus none = queryPath(nullptr);
    EXPECT_FALSE(none.exists);
    EXPECT_EQ(none.error, EINVAL);
}

TEST(PathStatus, TellsRegularFilesFromDirectoriesAndGivesTheSize) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string file = dir.path + "/data";
    std::ofstream(file, std::ios::binary) << std::string(1234, 'd');

    const PathStatus regular = queryPath(file.c_str());
    EXPECT_TRUE(regular.exists);
    EXPECT_EQ(regular.error, 0);
    EXPECT_TRUE(regular.isRegularFile);
    EXPECT_FALSE(regular.isDirectory);
    EXPECT_EQ(regular.bytes, 1234u);
    EXPECT_TRUE(regular.readable());
    EXPECT_TRUE(regular.writable());

    const PathStatus directory = queryPath(dir.path.c_str());
    EXPECT_TRUE(directory.exists);
    EXPECT_FALSE(directory.isRegularFile);
    EXPECT_TRUE(directory.isDirectory);
}

TEST(PathStatus, LinksShareTheIdentityOfTheirFileAndOtherFilesDoNot) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string file = dir.path + "/file";
    const std::string twin = dir.path + "/twin"; // the same bytes, another file
    std::ofstream(file) << "same";
    std::ofstream(twin) << "same";
    std::filesystem::create_hard_link(file, dir.path + "/hard");

    const PathStatus original = queryPath(file.c_str());
    ASSERT_TRUE(original.exists);
    EXPECT_EQ(queryPath((dir.path + "/hard").c_str()).identity, original.identity) << "hard link";
    // Equal contents must not give equal identity: the twin is a separate file.
    EXPECT_FALSE(queryPath(twin.c_str()).identity == original.identity);
    EXPECT_FALSE(queryPath(dir.path.c_str()).identity == original.identity);

    std::error_code linkError;
    std::filesystem::create_symlink(file, dir.path + "/soft", linkError);
    // Only function_not_supported leads to a skip; any other link error fails the ASSERT below.
    if (linkError == std::errc::function_not_supported)
        GTEST_SKIP() << "this build's C++ library makes no symbolic links on this system";
    ASSERT_FALSE(linkError) << linkError.message();
    const PathStatus soft = queryPath((dir.path + "/soft").c_str());
    EXPECT_EQ(soft.identity, original.identity) << "symbolic link";
    // queryPath follows the link, so the result describes the target: it has the target's identity
    // and is a regular file.
    EXPECT_TRUE(soft.isRegularFile) << "a symbolic link is followed";
}

} // namespace
