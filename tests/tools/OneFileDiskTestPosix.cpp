// One-file disks against the archivers of POSIX systems: unzip tests them as it tests
// self-extracting archives, without a warning.

#include "oneFileDiskTest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST_F(OneFileDiskTest, PassUnzipAndCanBeRun) {
    writeSmallDisk();
    ASSERT_EQ(mdtool({"build", "disk.yaml", "-o", "disk", "--player", fakePlayer(), "--single-file"}).exitCode, 0);
    const tooltest::Result tested = run("unzip", {"-t", "disk"});
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    EXPECT_EQ(run("unzip", {"-p", "disk", "music/sub/quiet.wav"}).out, tooltest::waveSong());
    EXPECT_NE(std::filesystem::status(path("disk")).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
#ifdef MD_DEMO_ONE_FILE
    const tooltest::Result demo = run("unzip", {"-t", MD_DEMO_ONE_FILE});
    EXPECT_EQ(demo.exitCode, 0) << demo.out << demo.err;
#endif
}

} // namespace
