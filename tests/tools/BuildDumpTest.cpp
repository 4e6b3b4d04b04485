// mdtool build and dump: what a build writes, and dumps that build back to the same bytes.

#include "content/ConfigurationReader.h"
#include "content/ConfigurationReaderTestDisks.h"
#include "content/contentTestSupport.h"
#include "diskTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>

namespace {

using namespace content;
using tooltest::bmpImage;
using tooltest::Result;
using tooltest::toBytes;

// Tests pass relative names to the fixture's write, read, build and mdtool, and path gives the
// full name wherever std::filesystem is called directly; each Result carries the exit code with
// the captured out and err text.
class BuildDumpTest : public tooltest::DiskToolTest {};

// The player's file name where the tests run.
#if defined(_WIN32)
constexpr const char* kPlayerFile = "musicdisk.exe";
#else
// This is the name mdtool looks for beside itself, and BuildSaysWhenThePlayerCannotBeFound expects
// it quoted in the error message.
constexpr const char* kPlayerFile = "musicdisk";
#endif

// Messages are matched as substrings, so a test pins one line of the output without tying itself
// to the rest.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The every-field disk goes into the archive with its textures, a frame list and the list's
// frames, while the songs sit in music/ beside it, one of them in a subfolder; the dump must
// rebuild the same configuration bytes, and the dumped and rebuilt folders must hold every file
// unchanged.
TEST_F(BuildDumpTest, DumpOfEveryFieldOfEveryEffectTypeRebuildsTheSameBytesWithItsFiles) {
    const DiskDescription disk = content::testing::everyFieldDisk();
    writeArchive("disk.mdp", disk,
                 {{"images/a.bmp", toBytes(bmpImage(1))},
                  {"images/b.bmp", toBytes(bmpImage(2))},
                  {"c.bmp", toBytes(bmpImage(3))},
                  {"anim/frames.txt", frameListBytes({"anim/1.bmp", "anim/2.bmp"})},
                  {"anim/1.bmp", toBytes(bmpImage(4))},
                  {"anim/2.bmp", toBytes(bmpImage(5))}});
    write("music/one.mod", tooltest::moduleSong());
    write("music/sub/two.wav", tooltest::waveSong());

    // expectDumpRebuildsIdentically compares the rebuilt configuration with these bytes, and the
    // checks below look into the dumped and rebuilt folders it leaves behind.
    expectDumpRebuildsIdentically("disk.mdp", writeConfiguration(disk));
    EXPECT_EQ(read("dumped/images/b.bmp"), bmpImage(2));
    EXPECT_EQ(read("dumped/anim/2.bmp"), bmpImage(5));
    // Songs are kept outside the archive, so the rebuild copies music/sub/two.wav beside
    // rebuilt/disk.mdp and keeps its subfolder.
    EXPECT_EQ(read("rebuilt/music/sub/two.wav"), tooltest::waveSong()) << "the songs travel with the dump";
    const Result listing = mdtool({"ls", "rebuilt/disk.mdp"});
    // The frame list keeps its own name through dump and rebuild rather than a generated one such
    // as animation1.txt.
    EXPECT_TRUE(contains(listing.out, "anim/frames.txt")) << listing.out;
    // Seven entries are the six files given to writeArchive plus the configuration.
    EXPECT_TRUE(contains(listing.out, "7 entries")) << listing.out;
}

// Values another writer may well produce: a texture table with a name twice, texture indices a
// name cannot say, floats that decimals hardly say, unknown commands and format bits, and texts
// with every kind of byte.
TEST_F(BuildDumpTest, DumpOfUnusualValuesFromAnotherWriterRebuildsTheSameBytes) {
    // The disk is built field by field rather than from YAML, so values that no description would
    // produce reach the archive directly.
    DiskDescription disk;
    // Control bytes, DEL, bytes from 0x80 up and the trailing space must all come back byte for
    // byte through the dump's text form.
    disk.title = "\x01tab\there \x7F\x80\x81\x8D\x9D\xFF ";
    // The smallest denormal float has no short decimal form, yet the rebuild must get the same
    // bits back.
    disk.display = {true, false, std::numeric_limits<float>::denorm_min(), -1};
    // An empty song title and -1 in the last field must pass through as they are.
    disk.songs = {{"a.mod", "", false, -1}};
    // a.bmp and A.BMP name the same file when letter case is ignored, none is the word a
    // description uses for no texture, and 12 reads as a number.
    disk.textures = {"a.bmp", "A.BMP", "none", "12"};
    LayerRecord layer;
    // INT32_MIN to INT32_MAX spans every frame. At the 44100 frames per second the build uses (1.5
    // s gives 66150), 441 frames is 10 ms, and 44100 * 3 / 2 + 1 = 66151 is one frame past 1.5 s.
    layer.intervals = {{INT32_MIN, INT32_MAX}, {441, 44100 * 3 / 2 + 1}};
    auto image = [](std::int32_t texture, float x) {
        ImageEffectRecord effect;
        effect.texture = texture;
        effect.x = x;
        return effect;
    };
    // -1 lies below the table, and -0.0f differs from 0 only in its sign bit, which the rebuild
    // must keep.
    layer.effects.emplace_back(image(-1, -0.0f));
    layer.effects.emplace_back(image(1, std::bit_cast<float>(0x7FC00001u))); // a NaN with a payload
    layer.effects.emplace_back(image(kNoTexture, std::numeric_limits<float>::infinity()));
    layer.effects.emplace_back(image(7, -std::numeric_limits<float>::infinity()));
    layer.effects.emplace_back(image(2, std::numeric_limits<float>::quiet_NaN()));
    layer.effects.emplace_back(image(3, std::numeric_limits<float>::max()));
    ButtonEffectRecord button;
    // 42 is a command with no word in a description, so it must survive as a plain number.
    button.command = 42;
    button.hover.texture = 0;
    button.pressed.uStart = 1e-30f;
    layer.effects.emplace_back(button);
    VerticalScrollerEffectRecord scroller;
    // 0x1234 sets format bits beyond those the named flags cover.
    scroller.format = 0x1234;
    // Text and font name are emptied here, unlike the next record, which keeps its defaults.
    scroller.text = "";
    scroller.fontName = "";
    layer.effects.emplace_back(scroller);
    VerticalScrollerEffectRecord named;
    named.format = 0;
    layer.effects.emplace_back(named);
    // There are five scenes for one song. In the intro, main, songs order that faultyDisk in
    // CheckTest uses, scene 2 is song 0's, and scenes 3 and 4 belong to no song. Scene 2 holds the
    // layer and an empty second layer.
    disk.scenes = {{}, {}, {{layer, {}}}, {}, {}};
    // Only a.bmp, none and 12 get archive entries; A.BMP has no entry of its own.
    writeArchive(
        "odd.mdp", disk,
        {{"a.bmp", toBytes(bmpImage())}, {"none", toBytes(bmpImage(9))}, {"12", toBytes(bmpImage(8))}});
    write("music/a.mod", tooltest::moduleSong());
    expectDumpRebuildsIdentically("odd.mdp", writeConfiguration(disk));
}

// The bytes are laid out in order with text, u8 and le32 and never pass through a DiskDescription,
// so the expected result does not depend on the configuration writer.
TEST_F(BuildDumpTest, DumpOfBytesLaidOutByHandRebuildsTheSameBytes) {
    content::testing::Bytes bytes; // the smallest disk: a module, no textures, no scenes
    // The title comes first, then the display settings, as in
    // DumpReportsBytesTheDescriptionCannotHold.
    bytes.text("A").u8(1).u8(1).le32(0x3FE39581).le32(480);
    bytes.le32(1).text("a.xm").text("Song").u8(0).le32(0).le32(0).le32(0);
    {
        vfs::ZipArchive archive;
        // The configuration entry is named MusicDisk.CFG here, unlike musicdisk.cfg elsewhere, and
        // the dump must still find it.
        ASSERT_TRUE(archive.create(path("small.mdp").c_str()));
        ASSERT_TRUE(archive.addMemory(bytes.bytes().data(), bytes.bytes().size(), "MusicDisk.CFG",
                                      vfs::kZipAddDeflated, 0));
        // Closing inside the block leaves a complete archive on disk before mdtool opens it.
        archive.close();
    }
    write("music/a.xm", tooltest::moduleSong());
    // The rebuild must match these hand-laid bytes exactly, not the writer's own layout of the
    // same disk.
    expectDumpRebuildsIdentically("small.mdp", bytes.bytes());
}

// windowed holds 2, which a description cannot say, and one byte follows the last scene. The
// one-letter title and its terminator fill bytes 0 and 1, so windowed sits at byte 2 and the extra
// byte at 24, as the messages expect.
TEST_F(BuildDumpTest, DumpReportsBytesTheDescriptionCannotHold) {
    content::testing::Bytes bytes;
    bytes.text("T").u8(2).u8(0).le32(0x3F800000).le32(480).le32(0).le32(0).le32(0).u8(7);
    {
        vfs::ZipArchive archive;
        ASSERT_TRUE(archive.create(path("odd.mdp").c_str()));
        ASSERT_TRUE(archive.addMemory(bytes.bytes().data(), bytes.bytes().size(), "musicdisk.cfg",
                                      vfs::kZipAddDeflated, 0));
        archive.close();
    }
    const Result dump = mdtool({"dump", "odd.mdp", "-o", "dumped"});
    // Both findings are reported on err, but the dump still succeeds with exit code 0.
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_TRUE(contains(dump.err,
                         "odd.mdp, musicdisk.cfg byte 2: display settings: windowed is the byte 2, read as "
                         "true; written back it becomes 1"))
        << dump.err;
    EXPECT_TRUE(contains(dump.err, "musicdisk.cfg byte 24: end of the data: 1 bytes follow the last scene"))
        << dump.err;
    // The closing summary counts the two places reported above.
    EXPECT_TRUE(contains(dump.err, "differs from odd.mdp in the 2 places above")) << dump.err;

    // build adds .mdp to out/odd, giving out/odd.mdp.
    ASSERT_EQ(build("dumped/disk.yaml", "out/odd").exitCode, 0);
    // The rebuild differs from the input in just these two ways: byte 2 becomes 1 and the trailing
    // byte is dropped.
    std::vector<std::uint8_t> expected = bytes.bytes();
    expected[2] = 1;
    expected.pop_back();
    EXPECT_EQ(configurationOf("out/odd.mdp"), expected);
}

TEST_F(BuildDumpTest, DumpWritesNothingOutsideItsFolder) {
    DiskDescription disk;
    // One texture name climbs out of the output folder with .. and another is absolute.
    disk.textures = {"../escaped.bmp", "ok.bmp", "/tmp/absolute.bmp"};
    writeArchive("evil.mdp", disk,
                 {{"../escaped.bmp", toBytes(bmpImage())},
                  {"ok.bmp", toBytes(bmpImage())},
                  {"/tmp/absolute.bmp", toBytes(bmpImage())}});
    const Result dump = mdtool({"dump", "evil.mdp", "-o", "dumped"});
    // The dump fails with exit code 1 yet still writes the texture whose name stays inside dumped.
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_TRUE(contains(dump.err, "texture '../escaped.bmp' cannot be written into dumped")) << dump.err;
    EXPECT_TRUE(contains(dump.err, "texture '/tmp/absolute.bmp' cannot be written")) << dump.err;
    // Had ../ been followed, escaped.bmp would have landed in the test folder beside dumped.
    EXPECT_FALSE(std::filesystem::exists(path("escaped.bmp")));
    EXPECT_EQ(read("dumped/ok.bmp"), bmpImage());
}

TEST_F(BuildDumpTest, DumpOfAnArchiveWithoutItsConfigurationSaysSo) {
    write("image.bmp", bmpImage());
    // mdtool add makes an archive that holds only image.bmp and no configuration entry.
    ASSERT_EQ(mdtool({"add", "plain.mdp", "image.bmp"}).exitCode, 0);
    const Result dump = mdtool({"dump", "plain.mdp", "-o", "dumped"});
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_TRUE(contains(dump.err, "archive 'plain.mdp' has no entry musicdisk.cfg")) << dump.err;
}

// The friendly forms of a hand-written description, checked in the bytes the build writes.
TEST_F(BuildDumpTest, BuildTurnsFriendlyFormsIntoTheRecords) {
    write("bg.bmp", bmpImage(1));
    write("btn.bmp", bmpImage(2));
    write("f/1.bmp", bmpImage(3));
    write("f/2.bmp", bmpImage(4));
    write("music/song.mod", tooltest::moduleSong());
    // The YAML escapes give é and €. The button's hover names BG.BMP in other letter case, the
    // animation repeats f/1.bmp, times are given as s, ms or plain frames, and play-song stands
    // for a command number.
    write("disk.yaml", R"(title: "Caf\u00e9 \u20ac"
songs:
  - {file: song.mod, title: One}
scenes:
  main:
    layers:
      - intervals: [[0, 1.5s], [250ms, 100]]
        effects:
          - {type: image, image: bg.bmp}
          - {type: button, normal: btn.bmp, hover: BG.BMP, command: play-song, argument: 0, fadeIn: 2s}
          - {type: animation, frames: [f/1.bmp, f/2.bmp, f/1.bmp]}
          - {type: scroller, textColour: "#00FF8000", format: [right, wordbreak], signal: 1}
          - {type: slider, image: none, command: 3}
)");
    const Result built = build("disk.yaml", "out/disk.mdp");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // With -o ending in .mdp the archive becomes out/disk.mdp, not out/disk.mdp.mdp.
    EXPECT_TRUE(std::filesystem::exists(path("out/disk.mdp"))) << "the .mdp of -o is not doubled";
    EXPECT_EQ(read("out/music/song.mod"), tooltest::moduleSong());
    // The player copy takes the archive's name without .mdp.
    EXPECT_EQ(read("out/disk"), "#!/bin/sh\n") << "the player is copied next to the archive";
    // The build generates the frame list as animation1.txt, one name per line ended by CR LF, with
    // the repeat kept.
    EXPECT_EQ(mdtool({"cat", "out/disk.mdp", "animation1.txt"}).out, "f/1.bmp\r\nf/2.bmp\r\nf/1.bmp\r\n");

    // The written configuration is read back with the library's reader, so the checks below see
    // records rather than bytes.
    const ConfigurationRead read = readConfiguration(configurationOf("out/disk.mdp"));
    ASSERT_TRUE(read.ok());
    // é and € each become one byte, 0xE9 and 0x80, as in Windows-1252.
    EXPECT_EQ(read.disk.title, "Caf\xE9 \x80");
    ASSERT_EQ(read.disk.scenes.size(), 2u) << "main implies an empty intro";
    EXPECT_TRUE(read.disk.scenes[0].layers.empty());
    // bg.bmp gets 0 and btn.bmp gets 1. BG.BMP reuses 0, the animation frames go into the frame
    // list instead of the table, and none adds nothing.
    EXPECT_EQ(read.disk.textures, (std::vector<std::string>{"bg.bmp", "btn.bmp"})) << "numbered by first use";
    const LayerRecord& layer = read.disk.scenes[1].layers[0];
    ASSERT_EQ(layer.intervals.size(), 2u);
    // 1.5s at 44100 frames per second is 66150 frames; in the same way 250ms gives 11025 and
    // fadeIn 2s gives 88200.
    EXPECT_EQ(layer.intervals[0].end, 66150);
    EXPECT_EQ(layer.intervals[1].start, 11025);
    EXPECT_EQ(std::get<ImageEffectRecord>(layer.effects[0]).texture, 0);
    const auto& button = std::get<ButtonEffectRecord>(layer.effects[1]);
    EXPECT_EQ(button.normal.texture, 1);
    EXPECT_EQ(button.hover.texture, 0) << "names match ignoring letter case";
    // pressed was omitted, so it holds no texture.
    EXPECT_EQ(button.pressed.texture, kNoTexture);
    // The word play-song is written as command 5.
    EXPECT_EQ(button.command, 5);
    EXPECT_EQ(button.fadeIn, 88200);
    EXPECT_EQ(std::get<AnimationEffectRecord>(layer.effects[2]).listName, "animation1.txt");
    const auto& scroller = std::get<VerticalScrollerEffectRecord>(layer.effects[3]);
    EXPECT_EQ(scroller.textColour, 0x00FF8000u);
    // The flags right and wordbreak together make 0x12.
    EXPECT_EQ(scroller.format, 0x12);
    EXPECT_EQ(scroller.fontName, "Arial") << "omitted fields keep their defaults";
    const auto& slider = std::get<SliderBarEffectRecord>(layer.effects[4]);
    EXPECT_EQ(slider.texture, kNoTexture);
    EXPECT_EQ(slider.command, 3);
}

TEST_F(BuildDumpTest, BuildSaysWhenThePlayerCannotBeFound) {
    write("disk.yaml", "title: T\n");
    // A --player path that does not exist fails the build before anything else happens.
    const Result missing = mdtool({"build", "disk.yaml", "-o", "out/disk", "--player", "nowhere/musicdisk"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(contains(missing.err, "--player nowhere/musicdisk: no such file")) << missing.err;

    // A copy of mdtool with no player beside it or in ../app/.
    std::filesystem::create_directories(path("bin"));
    // MDTOOL_PATH names the built mdtool. Its copy in bin/ has neither a player beside it nor a
    // ../app/ folder, so the player search fails.
    std::filesystem::copy_file(MDTOOL_PATH, path("bin/mdtool"));
    const Result alone = run(path("bin/mdtool"), {"build", "disk.yaml", "-o", "out/disk"});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(contains(alone.err, std::string("the player '") + kPlayerFile +
                                        "' is neither next to mdtool nor in ../app/"))
        << alone.err;
    // The message points to --player as the way to name the player.
    EXPECT_TRUE(contains(alone.err, "--player PATH")) << alone.err;
    EXPECT_FALSE(std::filesystem::exists(path("out"))) << "nothing is written for a disk that cannot run";
}

TEST_F(BuildDumpTest, BuildWithAWindowsPlayerNamesItAfterTheArchive) {
    write("disk.yaml", "title: T\n");
    write("win/Player.EXE", "MZ");
    // The player finds its archive by its own name: disk.exe opens disk.mdp.
    for (const char* out : {"out/disk", "out/disk.exe"}) {
        const Result built = mdtool({"build", "disk.yaml", "-o", out, "--player", path("win/Player.EXE")});
        ASSERT_EQ(built.exitCode, 0) << out << ": " << built.err;
        // Whether -o names out/disk or out/disk.exe, the player becomes out/disk.exe and the
        // archive out/disk.mdp, with .exe taken off first.
        EXPECT_EQ(read("out/disk.exe"), "MZ") << out;
        EXPECT_TRUE(std::filesystem::exists(path("out/disk.mdp"))) << out;
        EXPECT_FALSE(std::filesystem::exists(path("out/disk"))) << out;
        EXPECT_FALSE(std::filesystem::exists(path("out/disk.exe.mdp"))) << out;
        // Clearing the output keeps the second pass from succeeding on files left by the first.
        std::filesystem::remove_all(path("out"));
    }
}

TEST_F(BuildDumpTest, BuildCheckAndDumpTakeNamesInUtf8) {
    // On Windows these reach the file system as UTF-16, not as the bytes of the ANSI code page.
    const std::string folder = "Caf\u00e9 \u00fc";
    write(folder + "/bg.bmp", bmpImage(1));
    write(folder + "/music/song.mod", tooltest::moduleSong());
    write(folder + "/disk.yaml", R"(title: T
songs:
  - {file: song.mod, title: One}
scenes:
  main:
    layers:
      - intervals: [[0, 1s]]
        effects:
          - {type: image, image: bg.bmp}
)");
    // The output name contains ï and is given without .mdp, so check and dump open disk + ".mdp".
    const std::string disk = folder + "/out/d\u00efsk";
    const Result built = mdtool({"build", folder + "/disk.yaml", "-o", disk, "--player", fakePlayer()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(read(folder + "/out/music/song.mod"), tooltest::moduleSong());
    const Result checked = mdtool({"check", disk + ".mdp"});
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    const Result dumped = mdtool({"dump", disk + ".mdp", "-o", folder + "/dumped"});
    EXPECT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_EQ(read(folder + "/dumped/music/song.mod"), tooltest::moduleSong());
}

} // namespace
