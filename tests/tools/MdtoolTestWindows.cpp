// The real mdtool program on Windows: what it adds is listed and read back.

#include "mdtoolTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tooltest;

// Adds three files to a new archive with mdtool, reads them back with expectEntries and ls, and
// looks one of them up under a spelling of its name with backslashes and other letter case. The
// second add takes an absolute source path and gives the entry its own name as the fourth
// argument. A successful add prints nothing.
TEST_F(MdtoolTest, AddedFilesAreListedAndReadBack) {
    const std::string blob = binaryBytes(200000);
    write("text.txt", kText);
    write("in/blob.bin", blob);
    write("empty", "");
    ASSERT_EQ(mdtool({"add", "disk.mdp", "text.txt"}).exitCode, 0) << "creates the archive";
    ASSERT_EQ(mdtool({"add", "disk.mdp", dir_ + "/in/blob.bin", "data/blob.bin"}).exitCode, 0);
    const Result added = mdtool({"add", "disk.mdp", "empty"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "");

    expectEntries("disk.mdp", {{"text.txt", kText}, {"data/blob.bin", blob}, {"empty", ""}});
    EXPECT_NE(mdtool({"ls", "disk.mdp"}).out.find("deflate"), std::string::npos);
    EXPECT_EQ(mdtool({"cat", "disk.mdp", "DATA\\Blob.bin"}).out, blob)
        << "names match as the player finds them";
}
