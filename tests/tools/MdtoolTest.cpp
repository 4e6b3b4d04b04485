// Runs the real mdtool program in a temporary directory.

#include "mdtoolTest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tooltest;

// Each test runs the real mdtool as a child process in the fixture's temporary directory and
// checks its exit code, its standard output and error, and what it leaves on disk. Input files are
// made with write(). mdtool() returns a Result holding exitCode, out and err. The outcome is then
// inspected with read(), path() and expectEntries(). This test first builds good.mdp, so the
// failures that need a real archive (a missing entry, a duplicate entry) can be reached.
// Afterwards it checks that no failing command created, changed or extended any file.
TEST_F(MdtoolTest, FailuresExitWithOneAndSayWhatAndWhere) {
    write("a.txt", kText);
    write("notzip.txt", "plain text, not an archive");
    std::filesystem::create_directory(dir_ + "/folder");
    ASSERT_EQ(mdtool({"add", "good.mdp", "a.txt"}).exitCode, 0);

    // Each message is matched as a substring of the error output, so a case may give only the part
    // it cares about, such as a usage line.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"ls", "missing.mdp"}, "mdtool: cannot open archive 'missing.mdp': No such file or directory"},
        {{"ls", "notzip.txt"}, "mdtool: cannot open archive 'notzip.txt': not a ZIP archive"},
        {{"cat", "folder", "x"}, "mdtool: cannot open archive 'folder': not a regular file"},
        {{"cat", "good.mdp", "b.txt"}, "mdtool: archive 'good.mdp' has no entry 'b.txt'"},
        {{"add", "good.mdp", "missing.txt"}, "mdtool: cannot read 'missing.txt': No such file or directory"},
        {{"add", "good.mdp", "folder"}, "mdtool: cannot read 'folder': not a regular file"},
        {{"add", "good.mdp", "a.txt"}, "mdtool: archive 'good.mdp' already has an entry 'a.txt'"},
        {{"add", "notzip.txt", "a.txt"}, "mdtool: cannot open archive 'notzip.txt': not a ZIP archive"},
        {{"frob"}, "mdtool: unknown command 'frob'\nusage: mdtool COMMAND"},
        {{"ls"}, "mdtool: ls: wrong number of arguments\nusage: mdtool ls ARCHIVE"},
        {{"cat", "good.mdp", "a.txt", "more"}, "usage: mdtool cat ARCHIVE ENTRY"},
        {{}, "usage: mdtool COMMAND"},
    };
    // Every case must fail with exit code 1, name its fault on the error stream and print nothing
    // on standard output.
    for (const auto& c : cases) {
        const Result result = mdtool(c.arguments);
        // Labels a failure by its command word, or by "(none)" for the empty argument list, where
        // arguments[0] would be out of range.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(result.exitCode, 1) << shown;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << ": " << result.err;
        EXPECT_EQ(result.out, "") << shown;
    }
    // The failures must have left everything as it was: the non-archive keeps its text, ls on a
    // missing archive does not create it, and the duplicate add did not add a second 'a.txt'.
    EXPECT_EQ(read("notzip.txt"), "plain text, not an archive");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing.mdp"));
    expectEntries("good.mdp", {{"a.txt", kText}});
}

TEST_F(MdtoolTest, AddingAnArchiveToItselfIsRefusedAndLeavesItReadable) {
    const std::string blob = binaryBytes(300000);
    write("blob.bin", blob);
    ASSERT_EQ(mdtool({"add", "a.mdp", "blob.bin"}).exitCode, 0);
    const std::string before = read("a.mdp");
    // The same file is tried under two spellings, so the tool has to recognise the archive itself
    // by more than an exact string match of its name.
    for (const char* self : {"a.mdp", "./a.mdp"}) {
        const Result result = mdtool({"add", "a.mdp", self});
        EXPECT_EQ(result.exitCode, 1) << self;
        EXPECT_EQ(result.err, std::string("mdtool: cannot add '") + self +
                                  "' to archive 'a.mdp': it is the archive itself\n");
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing both copies of the
        // archive of more than 300000 bytes.
        EXPECT_TRUE(read("a.mdp") == before) << self << ": the archive changed";
    }
    expectEntries("a.mdp", {{"blob.bin", blob}});
}

TEST_F(MdtoolTest, AddRefusesFilesTooLargeForTheFormatBeforeTouchingTheArchive) {
    write("a.txt", kText);
    ASSERT_EQ(mdtool({"add", "big.mdp", "a.txt"}).exitCode, 0);
    const std::string before = read("big.mdp");
    write("huge.bin", "");
    // 0xFFFFFFFF is 4294967295 bytes. Without ZIP64 extensions the 32-bit size field reserves
    // 0xFFFFFFFF as a marker, so the largest entry is one byte smaller, which is what the message
    // below quotes.
    std::filesystem::resize_file(path("huge.bin"), 0xFFFFFFFF); // sparse: 4 GiB less one byte
    const Result result = mdtool({"add", "big.mdp", "huge.bin"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "mdtool: cannot add 'huge.bin': 4294967295 bytes, and a ZIP archive without "
                          "extensions holds at most 4294967294 bytes in an entry\n");
    // An unchanged archive shows the size is checked before anything is written.
    EXPECT_TRUE(read("big.mdp") == before) << "the archive changed";
}

TEST_F(MdtoolTest, CatReportsADamagedEntry) {
    write("a.txt", binaryBytes(50000));
    ASSERT_EQ(mdtool({"add", "d.mdp", "a.txt"}).exitCode, 0);
    std::string archive = read("d.mdp");
    // The data starts at offset 35: the fixed 30-byte local header, then the 5-byte name, assuming
    // no extra field. The XOR flips four bits of one byte 2000 bytes into the data, and only the
    // "is damaged" wording is required, whatever the cause of the error.
    archive[30 + 5 + 2000] ^= 0x55; // inside the deflated data, after the 30-byte header and "a.txt"
    write("d.mdp", archive);
    const Result result = mdtool({"cat", "d.mdp", "a.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("mdtool: entry 'a.txt' of archive 'd.mdp' is damaged"), std::string::npos)
        << result.err;
}

TEST_F(MdtoolTest, AddedFilesAreListedAndReadBack) {
    std::string blob;
    // ASSERT_NO_FATAL_FAILURE ends this test if an ASSERT inside the helper fails. The helper
    // fills blob with the bytes it added.
    ASSERT_NO_FATAL_FAILURE(addThreeFilesAndReadThemBack(blob));
}

TEST_F(MdtoolTest, HelpGoesToStandardOutput) {
    for (const char* flag : {"--help", "help"}) {
        const Result result = mdtool({flag});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_NE(result.out.find("usage: mdtool COMMAND"), std::string::npos);
        // Each command must appear in the help text as its own line item, indented by two spaces
        // and followed by a space.
        for (const char* command : {"ls", "cat", "add", "--version"})
            EXPECT_NE(result.out.find(std::string("  ") + command + " "), std::string::npos) << command;
        EXPECT_EQ(result.err, "");
    }
    const Result one = mdtool({"help", "add"});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_NE(one.out.find("usage: mdtool add ARCHIVE FILE [NAME]"), std::string::npos);
    const Result version = mdtool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version line must be exactly "mdtool " followed by the MD_VERSION macro and a newline.
    EXPECT_EQ(version.out, std::string("mdtool ") + MD_VERSION + "\n");
    // Each command's own --help, whatever else is on the line, and -h as its first argument.
    for (const std::vector<std::string>& line : std::vector<std::vector<std::string>>{
             {"build", "--help"}, {"render", "disk.mdp", "--help"}, {"build", "-h"}}) {
        // Each of these lines must print that command's own usage on standard output and exit 0,
        // even when other arguments come before --help.
        const Result own = mdtool(line);
        EXPECT_EQ(own.exitCode, 0) << line[0] << " " << line[1];
        // rfind with position 0 tests that the output starts with "usage: mdtool <command> ", not
        // merely that it contains it.
        EXPECT_EQ(own.out.rfind("usage: mdtool " + line[0] + " ", 0), 0u) << own.out;
        EXPECT_EQ(own.err, "");
    }
}
