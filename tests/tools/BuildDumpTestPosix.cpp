// mdtool build on POSIX systems: the player's copy beside the archive can be run.

#include "diskTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// This fixture is the same as BuildDumpTest's, under a name of its own.
class BuildPlayerCopy : public tooltest::DiskToolTest {};

TEST_F(BuildPlayerCopy, IsExecutable) {
    write("disk.yaml", "title: T\n");
    const tooltest::Result built =
        mdtool({"build", "disk.yaml", "-o", "out/disk.mdp", "--player", fakePlayer()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(read("out/disk"), "#!/bin/sh\n") << "the player is copied next to the archive";
    // The copy must have some permissions, and the owner's execute bit among them, so that it can
    // be started as it is.
    EXPECT_TRUE(std::filesystem::status(path("out/disk")).permissions() != std::filesystem::perms::none &&
                (std::filesystem::status(path("out/disk")).permissions() &
                 std::filesystem::perms::owner_exec) == std::filesystem::perms::owner_exec);
}

} // namespace
