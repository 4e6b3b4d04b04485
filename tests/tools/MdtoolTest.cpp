// Runs the real mdtool program in a temporary directory.

#include "toolTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


namespace {

using tooltest::Result;

class MdtoolTest : public tooltest::ToolTest {
  protected:
    // Every entry of `archive` reads back as `entries` says, and ls lists each with its CRC-32.
    void expectEntries(const std::string& archive,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
        const Result listing = mdtool({"ls", archive});
        ASSERT_EQ(listing.exitCode, 0) << listing.err;
        for (const auto& [name, bytes] : entries) {
            const Result content = mdtool({"cat", archive, name});
            EXPECT_EQ(content.exitCode, 0) << name << ": " << content.err;
            EXPECT_EQ(content.out, bytes) << name;
            char row[128];
            std::snprintf(row, sizeof row, " %12zu  %08lX  %s\n", bytes.size(),
                          crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())),
                          name.c_str());
            EXPECT_NE(listing.out.find(row), std::string::npos) << "no row '" << row << "' in\n"
                                                                << listing.out;
        }
        char count[32];
        std::snprintf(count, sizeof count, "\n%zu %s\n", entries.size(),
                      entries.size() == 1 ? "entry" : "entries");
        EXPECT_NE(listing.out.find(count), std::string::npos) << listing.out;
    }
};

std::string binaryBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char(i % 1000 < 300 ? 'r' : state >> 24); // partly compressible
    }
    return bytes;
}

const std::string kText = "musicdisk content\nline two\n";

} // namespace

TEST_F(MdtoolTest, AddedFilesAreListedAndReadBackAndPassUnzip) {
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

    const Result test = run("unzip", {"-t", "disk.mdp"});
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    EXPECT_EQ(run("unzip", {"-p", "disk.mdp", "data/blob.bin"}).out, blob);
}

TEST_F(MdtoolTest, ReadsAndExtendsArchivesMadeByZip) {
    const std::string blob = binaryBytes(70000);
    write("a.txt", kText + kText + kText);
    write("b.bin", blob);
    write("empty.txt", "");
    write("sub/c.txt", "in a folder");
    ASSERT_EQ(run("zip", {"-q", "-r", "z.zip", "a.txt", "empty.txt", "sub"}).exitCode, 0);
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
    const Result test = run("unzip", {"-t", "z.zip"});
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    EXPECT_EQ(mdtool({"cat", "z.zip", "new.txt"}).out, "added later");
}

TEST_F(MdtoolTest, ReadsArchivesMadeByPythonZipfile) {
    const std::string script = "import zipfile\n"
                               "with zipfile.ZipFile('p.zip', 'w') as z:\n"
                               "    z.writestr('deflated.txt', 'x' * 5000 + 'end', zipfile.ZIP_DEFLATED)\n"
                               "    z.writestr('dir/stored.txt', 'kept as it is', zipfile.ZIP_STORED)\n";
    ASSERT_EQ(run("python3", {"-c", script}).exitCode, 0);
    expectEntries("p.zip",
                  {{"deflated.txt", std::string(5000, 'x') + "end"}, {"dir/stored.txt", "kept as it is"}});
}

TEST_F(MdtoolTest, FailuresExitWithOneAndSayWhatAndWhere) {
    write("a.txt", kText);
    write("notzip.txt", "plain text, not an archive");
    std::filesystem::create_directory(dir_ + "/folder");
    ASSERT_EQ(mdtool({"add", "good.mdp", "a.txt"}).exitCode, 0);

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
    for (const auto& c : cases) {
        const Result result = mdtool(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(result.exitCode, 1) << shown;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << ": " << result.err;
        EXPECT_EQ(result.out, "") << shown;
    }
    EXPECT_EQ(read("notzip.txt"), "plain text, not an archive");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing.mdp"));
    expectEntries("good.mdp", {{"a.txt", kText}});
}

TEST_F(MdtoolTest, AddingAnArchiveToItselfIsRefusedAndLeavesItReadable) {
    const std::string blob = binaryBytes(300000);
    write("blob.bin", blob);
    ASSERT_EQ(mdtool({"add", "a.mdp", "blob.bin"}).exitCode, 0);
    const std::string before = read("a.mdp");
    for (const char* self : {"a.mdp", "./a.mdp"}) {
        const Result result = mdtool({"add", "a.mdp", self});
        EXPECT_EQ(result.exitCode, 1) << self;
        EXPECT_EQ(result.err, std::string("mdtool: cannot add '") + self +
                                  "' to archive 'a.mdp': it is the archive itself\n");
        EXPECT_TRUE(read("a.mdp") == before) << self << ": the archive changed";
    }
    expectEntries("a.mdp", {{"blob.bin", blob}});
}

TEST_F(MdtoolTest, AddRefusesFilesTooLargeForTheFormatBeforeTouchingTheArchive) {
    write("a.txt", kText);
    ASSERT_EQ(mdtool({"add", "big.mdp", "a.txt"}).exitCode, 0);
    const std::string before = read("big.mdp");
    write("huge.bin", "");
    std::filesystem::resize_file(path("huge.bin"), 0xFFFFFFFF); // sparse: 4 GiB less one byte
    const Result result = mdtool({"add", "big.mdp", "huge.bin"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "mdtool: cannot add 'huge.bin': 4294967295 bytes, and a ZIP archive without "
                          "extensions holds at most 4294967294 bytes in an entry\n");
    EXPECT_TRUE(read("big.mdp") == before) << "the archive changed";
}

TEST_F(MdtoolTest, CatReportsADamagedEntry) {
    write("a.txt", binaryBytes(50000));
    ASSERT_EQ(mdtool({"add", "d.mdp", "a.txt"}).exitCode, 0);
    std::string archive = read("d.mdp");
    archive[30 + 5 + 2000] ^= 0x55; // inside the deflated data, after the 30-byte header and "a.txt"
    write("d.mdp", archive);
    const Result result = mdtool({"cat", "d.mdp", "a.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("mdtool: entry 'a.txt' of archive 'd.mdp' is damaged"), std::string::npos)
        << result.err;
}

TEST_F(MdtoolTest, HelpGoesToStandardOutput) {
    for (const char* flag : {"--help", "help"}) {
        const Result result = mdtool({flag});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_NE(result.out.find("usage: mdtool COMMAND"), std::string::npos);
        for (const char* command : {"ls", "cat", "add"})
            EXPECT_NE(result.out.find(std::string("  ") + command + " "), std::string::npos) << command;
        EXPECT_EQ(result.err, "");
    }
    const Result one = mdtool({"help", "add"});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_NE(one.out.find("usage: mdtool add ARCHIVE FILE [NAME]"), std::string::npos);
    // Each command's own --help, whatever else is on the line, and -h as its first argument.
    for (const std::vector<std::string>& line : std::vector<std::vector<std::string>>{
             {"build", "--help"}, {"render", "disk.mdp", "--help"}, {"build", "-h"}}) {
        const Result own = mdtool(line);
        EXPECT_EQ(own.exitCode, 0) << line[0] << " " << line[1];
        EXPECT_EQ(own.out.rfind("usage: mdtool " + line[0] + " ", 0), 0u) << own.out;
        EXPECT_EQ(own.err, "");
    }
}
