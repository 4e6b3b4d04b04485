// Path queries on POSIX systems: what the permission bits refuse, and why.

#include "host/os/pathStatus.h"
#include "scratchDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

using host::os::PathStatus;
using host::os::queryPath;

using ostest::ScratchDir;

TEST(PathStatus, UnreadableAndUnwritableFilesSayWhy) {
    // Root is skipped because permission bits do not refuse it, so the EACCES checks could not
    // hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads and writes every file";
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string file = dir.path + "/locked";
    std::ofstream(file) << "secret";
    // Clears every permission bit. ScratchDir's destructor restores the bits on an entry named
    // "locked" before removing the directory, which is why the file carries that name.
    std::filesystem::permissions(file, std::filesystem::perms::none);

    const PathStatus status = queryPath(file.c_str());
    EXPECT_TRUE(status.exists) << "looking at a file needs no permission on it";
    EXPECT_EQ(status.bytes, 6u);
    EXPECT_FALSE(status.readable());
    EXPECT_EQ(status.readError, EACCES);
    EXPECT_FALSE(status.writable());
    EXPECT_EQ(status.writeError, EACCES);
}

} // namespace
