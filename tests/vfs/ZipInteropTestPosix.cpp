// Archives made by other tools are read correctly, and archives written here satisfy them. The
// tools (zip, unzip, python3) run in temporary directories; a test is skipped when one is missing.

#include "vfs/ZipArchive.h"

#include "tests/support/childProcess.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vfs;
using namespace vfs::testing;

namespace {

// Asks the shell's `command -v` builtin whether the tool is on the path and throws its output
// away, so the result is only whether the status was 0.
bool haveTool(const std::string& name) {
    return testsupport::runShell("command -v " + name + " >/dev/null 2>&1") == 0;
}

// Runs a shell command in `directory`; its exit status.
int runIn(const std::filesystem::path& directory, const std::string& command) {
    // The `cd` and the command run in one shell, so the directory change lasts for this command
    // only. With commands chained by `&&`, the status is that of the first one that fails.
    return testsupport::runShell("cd '" + directory.string() + "' && " + command);
}

// The tree the archivers pack: deflatable text, noise they store, an empty file, directories.
void writeSourceTree(const TempDir& dir) {
    // writeFile makes `src` and `src/sub`. With `zip -r`, those directories become entries of
    // their own, and expectEntries counts them.
    writeFile(dir.file("src/text.txt"), prose(60000));
    writeFile(dir.file("src/sub/noise.bin"), noise(5000));
    writeFile(dir.file("src/empty"), "");
}

// Every entry's data through openEntry, checked against `expected` (name, data) in any order.
void expectEntries(ZipArchive& archive, const std::vector<std::pair<std::string, std::string>>& expected) {
    // The expected list names every entry, the directories too. Any extra entry in the archive
    // therefore fails this count, even though the loop below only looks entries up by name.
    EXPECT_EQ(archive.entryCount(), expected.size());
    for (const auto& [name, data] : expected) {
        const std::int32_t index = archive.findEntry(name.c_str());
        // In this void helper an ASSERT returns from the helper, not from the test. The other
        // entries are then left unchecked.
        ASSERT_GE(index, 0) << name;
        const ZipEntry& entry = *archive.entryAt(std::uint32_t(index));
        EXPECT_TRUE(entry.name.isComplete());
        EXPECT_EQ(entry.uncompressedSize, data.size()) << name;
        // The CRC recorded in the archive is compared with zlib's CRC of the expected data, which
        // is computed independently of the archive code.
        EXPECT_EQ(entry.crc.value(), crcOf(data)) << name;
        std::unique_ptr<Stream> stream(archive.openEntry(entry));
        ASSERT_NE(stream, nullptr) << name;
        // 4096-byte pieces, so the 60000-byte text is read in 15 calls, the last one partial.
        EXPECT_EQ(readAll(*stream, 4096), data) << name;
        stream->close();
    }
}

// testzip returns None when every member's CRC matches. `is not None` therefore gives exit status
// 0 for a good archive and 1 for a bad one. The trailing space lets the archive name be appended.
const char kPythonTestzip[] =
    "python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' ";

} // namespace

TEST(ZipInterop, ReadsArchivesMadeByZipStoredDeflatedAndStreamed) {
    if (!haveTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    TempDir dir;
    writeSourceTree(dir);
    // `-0` stores everything, so the same tree is read once deflated and once stored.
    ASSERT_EQ(runIn(dir.path(), "zip -q -r deflated.zip src && zip -q -0 -r stored.zip src"), 0);
    // Written to a pipe: sizes follow the data in descriptors.
    ASSERT_EQ(runIn(dir.path(), "zip -q -r - src | cat > streamed.zip"), 0);
    const std::vector<std::pair<std::string, std::string>> tree = {{"src/", ""},
                                                                   {"src/sub/", ""},
                                                                   {"src/text.txt", prose(60000)},
                                                                   {"src/sub/noise.bin", noise(5000)},
                                                                   {"src/empty", ""}};
    for (const char* name : {"deflated.zip", "stored.zip", "streamed.zip"}) {
        SCOPED_TRACE(name);
        ZipArchive archive;
        ASSERT_TRUE(archive.open(dir.file(name).c_str(), 'r'));
        expectEntries(archive, tree);
    }
    ZipArchive archive;
    ASSERT_TRUE(archive.open(dir.file("deflated.zip").c_str(), 'r'));
    // Proves the deflated archive really exercised inflate, since the compressible text entry was
    // not stored.
    EXPECT_EQ(archive.entryAt(uint32_t(archive.findEntry("src/text.txt")))->method, kZipMethodDeflated);
}

TEST(ZipInterop, ReadsArchivesMadeByPythonAlsoWhenWrittenToAPipe) {
    if (!haveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    // Each entry's data also goes to plain<i>, to compare with. Long and non-ASCII names included.
    const char script[] = R"(
import sys, zipfile
names = ['a.txt', 'stored.bin', 'dir/', 'x' * 300 + '/long.txt', 'gr\u00fc\u00dfe.txt', 'empty']
out = zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED)
for i, name in enumerate(names):
    data = b'' if name.endswith('/') or name == 'empty' else (b'entry %d ' % i) * (i * 700 + 3)
    open('plain%d' % i, 'wb').write(data)
    if name == 'stored.bin':
        out.writestr(name, data, compress_type=zipfile.ZIP_STORED)
    elif i % 2:
        with out.open(name, 'w') as f:
            f.write(data)
    else:
        out.writestr(name, data)
out.comment = b'written by a test'
out.close()
)";
    writeFile(dir.file("make.py"), script);
    // The same script runs twice. The second run's stdout is a pipe to `cat`, so zipfile cannot
    // seek and writes each entry's sizes after its data.
    ASSERT_EQ(runIn(dir.path(), "python3 make.py > seekable.zip && python3 make.py | cat > piped.zip"), 0);
    // The non-ASCII name is written as UTF-8 bytes. The literal is split because `\x9Fe` would
    // otherwise read as a single hex escape.
    const std::vector<std::string> names = {"a.txt",
                                            "stored.bin",
                                            "dir/",
                                            std::string(300, 'x') + "/long.txt",
                                            "gr\xC3\xBC\xC3\x9F"
                                            "e.txt",
                                            "empty"};
    std::vector<std::pair<std::string, std::string>> expected;
    // The second run overwrites the plain files, but the script's data is the same on every run,
    // so both archives compare against the same bytes.
    for (std::size_t i = 0; i < names.size(); ++i)
        expected.emplace_back(names[i], readFile(dir.file("plain" + std::to_string(i))));
    for (const char* name : {"seekable.zip", "piped.zip"}) {
        SCOPED_TRACE(name);
        ZipArchive archive;
        ASSERT_TRUE(archive.open(dir.file(name).c_str(), 'r'));
        expectEntries(archive, expected);
    }
}

TEST(ZipInterop, ArchivesWrittenHerePassUnzipAndPython) {
    if (!haveTool("unzip") || !haveTool("python3"))
        GTEST_SKIP() << "unzip or python3 is not installed";
    TempDir dir;
    writeSourceTree(dir);
    const std::string archivePath = dir.file("made.mdp");
    const std::string block = prose(3000);
    {
        // The scope ends before any tool runs, so the archive's destructor has finished the file
        // by then.
        ZipArchive archive;
        ASSERT_TRUE(archive.create(archivePath.c_str()));
        // A null name: the test later expects this entry to extract as `text.txt`, at the
        // archive's top level.
        ASSERT_TRUE(archive.addFile(dir.file("src/text.txt").c_str(), nullptr, kZipAddDeflated, 0));
        ASSERT_TRUE(
            archive.addFile(dir.file("src/sub/noise.bin").c_str(), "sub/noise.bin", kZipAddDefault, 0));
        ASSERT_TRUE(archive.addFile(dir.file("src/empty").c_str(), "empty", kZipAddDeflated, 0));
        ASSERT_TRUE(archive.addMemory(block.data(), block.size(), "musicdisk.cfg", kZipAddDeflated, 0));
    }
    // `-t` tests every entry's data against its CRC, and `-qq` silences the listing. A status of 0
    // means every entry passed.
    EXPECT_EQ(runIn(dir.path(), "unzip -tqq made.mdp"), 0);
    EXPECT_EQ(runIn(dir.path(), kPythonTestzip + std::string("made.mdp")), 0);
    // `mkdir out` succeeds because the TempDir is new for this test. Extraction happens inside it,
    // so entry names map to paths under `out`.
    ASSERT_EQ(runIn(dir.path(), "mkdir out && cd out && unzip -qq ../made.mdp"), 0);
    EXPECT_EQ(readFile(dir.file("out/text.txt")), prose(60000));
    EXPECT_EQ(readFile(dir.file("out/sub/noise.bin")), noise(5000));
    EXPECT_EQ(readFile(dir.file("out/musicdisk.cfg")), block);
    // The empty entry is only checked to exist, since reading it back would give the same empty
    // string whether it is present or not.
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/empty")));
}

TEST(ZipInterop, EntriesAddedToAnArchiveOfZipKeepItValid) {
    if (!haveTool("zip") || !haveTool("unzip") || !haveTool("python3"))
        GTEST_SKIP() << "zip, unzip or python3 is not installed";
    TempDir dir;
    writeSourceTree(dir);
    // zip's central records carry extra fields, and the archive gets a comment.
    ASSERT_EQ(runIn(dir.path(), "zip -q -r disk.zip src && echo a comment | zip -q -z disk.zip"), 0);
    // A different seed from the tree's noise, followed by text, so the entry has an incompressible
    // half and a compressible half.
    const std::string added = noise(20000, 5) + prose(20000);
    {
        ZipArchive archive;
        // Mode `'w'` on an existing archive keeps zip's entries, with their extra fields and the
        // comment, and adds to them.
        ASSERT_TRUE(archive.open(dir.file("disk.zip").c_str(), 'w'));
        ASSERT_TRUE(archive.addMemory(added.data(), added.size(), "added.bin", kZipAddDeflated, 0));
    }
    EXPECT_EQ(runIn(dir.path(), "unzip -tqq disk.zip"), 0);
    EXPECT_EQ(runIn(dir.path(), kPythonTestzip + std::string("disk.zip")), 0);
    // `-p` extracts to stdout, so both files are compared byte for byte without creating
    // directories.
    ASSERT_EQ(runIn(dir.path(),
                    "unzip -p disk.zip added.bin > added.out && unzip -p disk.zip src/text.txt > text.out"),
              0);
    EXPECT_EQ(readFile(dir.file("added.out")), added);
    EXPECT_EQ(readFile(dir.file("text.out")), prose(60000));

    ZipArchive reopened;
    ASSERT_TRUE(reopened.open(dir.file("disk.zip").c_str(), 'r'));
    // Six entries: `src/`, `src/sub/`, zip's three files and the added one.
    EXPECT_EQ(reopened.entryCount(), 6u);
}
