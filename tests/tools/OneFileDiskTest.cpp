// Disks released as one file: build --single-file and pack write them, and every command that
// reads a disk reads them.

#include "oneFileDiskTest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using tooltest::Result;

// Builds small disks as one file or as folders, packs them in several ways and checks that every
// route gives identical bytes, which ls, cat, check and dump then read. writeSmallDisk() writes
// disk.yaml and its files. mdtool() runs commands with a fake player from fakePlayer(), and
// build() makes a folder disk. The one-file disk starts with the player's bytes and carries the
// archive after them. Dump output is compared with withoutSourceLine() because its first line
// names the archive it came from. The demo test runs only when the build defines both demo macros.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The description after its first line, which names the archive it was dumped from.
std::string withoutSourceLine(const std::string& yaml) {
    // With no newline, find returns npos, and npos + 1 wraps round to 0, so the whole text comes
    // back.
    return yaml.substr(yaml.find('\n') + 1);
}

TEST_F(OneFileDiskTest, BuildAndPackWriteTheSameFileThatEveryCommandReads) {
    writeSmallDisk();
    const Result built = mdtool({"build", "disk.yaml", "-o", "one/disk", "--player", fakePlayer(), "--single-file"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // Counting the directory's entries proves the build left only the one file, with no archive or
    // working file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("one")), {}), 1) << "only the one file";
    const std::string one = read("one/disk");
    // The output starts with the player's own bytes, here a shell script, and the archive follows
    // them.
    EXPECT_EQ(one.substr(0, 10), "#!/bin/sh\n") << "the player comes first";

    const Result listed = mdtool({"ls", "one/disk"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_TRUE(contains(listed.out, "musicdisk.cfg")) << listed.out;
    EXPECT_TRUE(contains(listed.out, "bg.bmp")) << listed.out;
    EXPECT_TRUE(contains(listed.out, "music/song.mod")) << listed.out;
    // The description names this song with a backslash ('sub\quiet.wav', as the pack error below
    // shows), and the archive stores it with a slash.
    EXPECT_TRUE(contains(listed.out, "music/sub/quiet.wav")) << "a backslash becomes a slash: " << listed.out;
    EXPECT_EQ(mdtool({"cat", "one/disk", "music/song.mod"}).out, tooltest::moduleSong());
    const Result checked = mdtool({"check", "one/disk"});
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    EXPECT_FALSE(contains(checked.out, "missing")) << "the songs are inside: " << checked.out;

    // The folder disk, packed by its archive or by its folder, gives the same bytes.
    ASSERT_EQ(build("disk.yaml", "folder/disk").exitCode, 0);
    // Pack accepts an archive or a folder holding exactly one archive. Both must give the same
    // bytes as build --single-file, so the output is deterministic.
    for (const char* source : {"folder/disk.mdp", "folder"}) {
        const Result packed = mdtool({"pack", source, "-o", "packed/disk", "--player", fakePlayer()});
        ASSERT_EQ(packed.exitCode, 0) << source << ": " << packed.err;
        EXPECT_TRUE(read("packed/disk") == one) << source;
    }
    // So does a one-file disk packed again: its songs then come from inside it.
    ASSERT_EQ(mdtool({"pack", "one/disk", "-o", "again/disk", "--player", fakePlayer()}).exitCode, 0);
    EXPECT_TRUE(read("again/disk") == one);

    // Its dump is the folder disk's, songs included.
    ASSERT_EQ(mdtool({"dump", "one/disk", "-o", "dumpOne"}).exitCode, 0);
    ASSERT_EQ(mdtool({"dump", "folder/disk.mdp", "-o", "dumpFolder"}).exitCode, 0);
    EXPECT_EQ(withoutSourceLine(read("dumpOne/disk.yaml")), withoutSourceLine(read("dumpFolder/disk.yaml")));
    EXPECT_EQ(read("dumpOne/music/song.mod"), tooltest::moduleSong());
    EXPECT_EQ(read("dumpOne/music/sub/quiet.wav"), tooltest::waveSong());

    // It is read, never changed.
    write("extra.txt", "x");
    // A one-file disk is never modified: add fails and the file keeps every byte.
    const Result added = mdtool({"add", "one/disk", "extra.txt"});
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_TRUE(contains(added.err, "released as one file")) << added.err;
    EXPECT_TRUE(read("one/disk") == one);
}

TEST_F(OneFileDiskTest, AWindowsPlayerGivesAnExeNamedAfterTheDisk) {
    writeSmallDisk();
    write("win/Player.EXE", "MZ");
    // With this player, whose file starts with "MZ" and is named .EXE, the output is named
    // out/disk.exe, not the out/disk.mdp that was asked for.
    const Result built =
        mdtool({"build", "disk.yaml", "-o", "out/disk.mdp", "--player", path("win/Player.EXE"), "--single-file"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(read("out/disk.exe").substr(0, 2), "MZ");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("out")), {}), 1) << "only disk.exe";
}

TEST_F(OneFileDiskTest, PackSaysWhatIsMissingAndWritesNothing) {
    writeSmallDisk();
    ASSERT_EQ(build("disk.yaml", "folder/disk").exitCode, 0);
    // Removing one song file must make pack fail, naming the song by its number and description
    // name. Neither the output nor an "out/disk.partial" working file may remain.
    std::filesystem::remove(path("folder/music/sub/quiet.wav"));
    const Result lacking = mdtool({"pack", "folder", "-o", "out/disk", "--player", fakePlayer()});
    EXPECT_EQ(lacking.exitCode, 1);
    EXPECT_TRUE(contains(lacking.err, "song 1 'sub\\quiet.wav' is neither in")) << lacking.err;
    EXPECT_FALSE(std::filesystem::exists(path("out/disk")));
    EXPECT_FALSE(std::filesystem::exists(path("out/disk.partial")));

    // Two archives in one folder are ambiguous and the music folder has none; pack refuses both.
    write("two/a.mdp", read("folder/disk.mdp"));
    write("two/b.mdp", read("folder/disk.mdp"));
    const Result two = mdtool({"pack", "two", "-o", "out/disk", "--player", fakePlayer()});
    EXPECT_EQ(two.exitCode, 1);
    EXPECT_TRUE(contains(two.err, "holds 2 disk archives")) << two.err;
    const Result none = mdtool({"pack", "folder/music", "-o", "out/disk", "--player", fakePlayer()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(contains(none.err, "holds no disk archive")) << none.err;
}

#if defined(MD_DEMO_DISK_DIR) && defined(MD_DEMO_ONE_FILE)
// Checks that the demo's one-file disk, made at build time, equals its folder disk packed here,
// and that both dump and render alike.
TEST_F(OneFileDiskTest, TheDemoAsOneFileIsItsFolderDiskPackedAndDumpsTheSame) {
    const std::string folder = MD_DEMO_DISK_DIR;
    const Result packed =
        mdtool({"pack", folder + "/musicdisk.mdp", "-o", "demo", "--player", folder + "/musicdisk"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    std::ifstream oneFile(MD_DEMO_ONE_FILE, std::ios::binary);
    // Reads the whole demo file as bytes through istreambuf_iterator.
    EXPECT_TRUE(read("demo") == std::string(std::istreambuf_iterator<char>(oneFile), {}))
        << "build --single-file and pack of the built folder differ";

    ASSERT_EQ(mdtool({"dump", MD_DEMO_ONE_FILE, "-o", "dumpOne"}).exitCode, 0);
    ASSERT_EQ(mdtool({"dump", folder + "/musicdisk.mdp", "-o", "dumpFolder"}).exitCode, 0);
    EXPECT_EQ(withoutSourceLine(read("dumpOne/disk.yaml")), withoutSourceLine(read("dumpFolder/disk.yaml")));
    // Each song is compared byte for byte between the two dumps.
    for (const char* song : {"night-drive.mod", "city-lights.xm", "drift.ogg"})
        EXPECT_TRUE(read(std::string("dumpOne/music/") + song) == read(std::string("dumpFolder/music/") + song))
            << song;

    // Drawn the same, its visualizer moved by the song inside the file.
    ASSERT_EQ(mdtool({"render", MD_DEMO_ONE_FILE, "--time", "7.5", "-o", "one.png"}).exitCode, 0);
    ASSERT_EQ(mdtool({"render", folder + "/musicdisk.mdp", "--time", "7.5", "-o", "folder.png"}).exitCode, 0);
    // Same PNG bytes at 7.5 s means the one-file disk's visualizer is driven by the song read from
    // inside the file.
    EXPECT_TRUE(read("one.png") == read("folder.png"));
}
#endif

} // namespace
