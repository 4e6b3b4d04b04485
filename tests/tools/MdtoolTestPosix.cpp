// The real mdtool program against the archivers of POSIX systems: zip, unzip and Python's
// zipfile read what it writes, and it reads and extends what they write.

#include "mdtoolTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace tooltest;

// Uses the system's zip, unzip and python3 through run() to make or test archives, and checks
// mdtool's view of them with expectEntries(). This test reads an archive zip wrote, adds to it
// with mdtool and has unzip verify the result. The python3 test checks archives written by a
// second writer. The last test has unzip verify what mdtool added.
TEST_F(MdtoolTest, ReadsAndExtendsArchivesMadeByZip) {
    const std::string blob = binaryBytes(70000);
    write("a.txt", kText + kText + kText);
    write("b.bin", blob);
    write("empty.txt", "");
    write("sub/c.txt", "in a folder");
    // With -r, zip records the folder itself as an entry "sub/", which expectEntries therefore
    // expects with empty content.
    ASSERT_EQ(run("zip", {"-q", "-r", "z.zip", "a.txt", "empty.txt", "sub"}).exitCode, 0);
    // -0 stores b.bin uncompressed and appends it to the existing z.zip, so ls must report one
    // stored entry among the deflated ones.
    ASSERT_EQ(run("zip", {"-q", "-0", "z.zip", "b.bin"}).exitCode, 0) << "appended stored";

    expectEntries("z.zip", {{"a.txt", kText + kText + kText},
                            {"empty.txt", ""},
                            {"sub/", ""},
                            {"sub/c.txt", "in a folder"},
                            {"b.bin", blob}});
    EXPECT_NE(mdtool({"ls", "z.zip"}).out.find("stored"), std::string::npos);

    // The central records zip wrote are carried over intact.
    write("new.txt", "added later");
    ASSERT_EQ(mdtool({"add", "z.zip", "new.txt"}).exitCode, 0);
    // unzip -t checks the CRC of every entry, the old ones included, so it fails if the rewrite by
    // mdtool left a central record out of step with its data.
    const Result test = run("unzip", {"-t", "z.zip"});
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    EXPECT_EQ(mdtool({"cat", "z.zip", "new.txt"}).out, "added later");
}

TEST_F(MdtoolTest, ReadsArchivesMadeByPythonZipfile) {
    // Gives one deflated entry and one stored entry whose folder "dir/" has no entry of its own.
    const std::string script = "import zipfile\n"
                               "with zipfile.ZipFile('p.zip', 'w') as z:\n"
                               "    z.writestr('deflated.txt', 'x' * 5000 + 'end', zipfile.ZIP_DEFLATED)\n"
                               "    z.writestr('dir/stored.txt', 'kept as it is', zipfile.ZIP_STORED)\n";
    ASSERT_EQ(run("python3", {"-c", script}).exitCode, 0);
    expectEntries("p.zip",
                  {{"deflated.txt", std::string(5000, 'x') + "end"}, {"dir/stored.txt", "kept as it is"}});
}

TEST_F(MdtoolTest, AddedFilesPassUnzip) {
    std::string blob;
    ASSERT_NO_FATAL_FAILURE(addThreeFilesAndReadThemBack(blob));
    // unzip -t verifies every entry the helper added to disk.mdp. unzip -p then writes the named
    // entry to standard output for a byte comparison with the helper's blob.
    const Result test = run("unzip", {"-t", "disk.mdp"});
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    EXPECT_EQ(run("unzip", {"-p", "disk.mdp", "data/blob.bin"}).out, blob);
}
