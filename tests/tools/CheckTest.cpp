// mdtool check: a disk with every kind of problem, a clean hand-written disk, positions in YAML.

#include "diskTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace content;
using tooltest::bmpImage;
using tooltest::Result;
using tooltest::toBytes;

class CheckTest : public tooltest::DiskToolTest {};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The image effect shows the given texture index and keeps the record's defaults in every other
// field.
ImageEffectRecord imageOf(std::int32_t texture) {
    ImageEffectRecord image;
    image.texture = texture;
    return image;
}

// One problem of each kind the checks know, in an archive another writer made.
DiskDescription faultyDisk() {
    DiskDescription disk;
    // gone.mod gets no file in music/, noise.wav holds RIFF but no audio, and late.mod would need
    // scene 5, which the scene list lacks.
    disk.songs = {{"good.mod", "Good", false, 0},
                  {"gone.mod", "Gone", false, 0},
                  {"noise.wav", "Noise", true, 0},
                  {"late.mod", "Late", false, 0}};
    // missing.bmp gets no archive entry, and broken.bmp holds text instead of an image.
    disk.textures = {"ok.bmp", "missing.bmp", "broken.bmp"};
    LayerRecord layer;
    // Interval 0 spans 1000 frames, fewer than the 600 + 600 fade frames below, and interval 1
    // ends before it starts.
    layer.intervals = {{0, 999}, {50, 10}};
    // Index 5 lies beyond the three textures.
    layer.effects.emplace_back(imageOf(5));
    ToggledImageEffectRecord toggled;
    // No button in this disk raises signal 4.
    toggled.signal = 4;
    layer.effects.emplace_back(toggled);
    // The scroller's signal keeps its default of -1, so it is never shown, and its font name
    // matches no installed font.
    VerticalScrollerEffectRecord scroller;
    scroller.text = "x";
    scroller.fontName = "No Such Face Anywhere";
    layer.effects.emplace_back(scroller);
    ButtonEffectRecord button;
    // Command 5 is play-song, and argument 4 is one past the last song, 3.
    button.command = 5;
    button.argument = 4;
    layer.effects.emplace_back(button);
    ImageEffectRecord fading = imageOf(0);
    fading.fadeIn = 600;
    fading.fadeOut = 600;
    layer.effects.emplace_back(fading);
    AnimationEffectRecord noList;
    // nolist.txt gets no archive entry, while list.txt names nothere.bmp, which is missing, and
    // broken.bmp, which does not decode.
    noList.listName = "nolist.txt";
    layer.effects.emplace_back(noList);
    AnimationEffectRecord holes;
    holes.listName = "list.txt";
    layer.effects.emplace_back(holes);
    PlasmaVisualizerRecord plasma;
    // rows must be above 0.
    plasma.rows = 0;
    layer.effects.emplace_back(plasma);
    disk.scenes = {{{layer}}, {}, {}, {}, {}}; // intro, main, songs 0 to 2: song 3 has no scene
    return disk;
}

TEST_F(CheckTest, ReportsEachKindOfProblemWithItsPlaceAndFailsOnErrors) {
    const DiskDescription disk = faultyDisk();
    writeArchive("disk.mdp", disk,
                 {{"ok.bmp", toBytes(bmpImage())},
                  {"broken.bmp", toBytes("not an image")},
                  {"list.txt", frameListBytes({"ok.bmp", "nothere.bmp", "broken.bmp"})}});
    write("music/good.mod", tooltest::moduleSong());
    write("music/noise.wav", "RIFF, but no audio");
    write("music/late.mod", tooltest::moduleSong());

    // The errors make check exit with 1; later tests show that warnings alone leave it at 0.
    const Result check = mdtool({"check", "disk.mdp"});
    EXPECT_EQ(check.exitCode, 1);
    const std::string& out = check.out;
    const std::string effect = "scene 0, layer 0, effect ";
    // Each of the sixteen lines is a prefix of its full message. Ten are errors, the missing
    // texture among them, and six are warnings, which matches the summary checked last.
    const std::vector<std::string> expected = {
        "texture 1 'missing.bmp': has no archive entry (no such file); the player leaves it out and every "
        "later",
        "error: texture 2 'broken.bmp': does not decode as an image",
        "error: song 1 'Gone': file 'gone.mod' is missing",
        "error: song 2 'Noise': file 'noise.wav' does not load as sampled audio",
        "warning: " + effect +
            "0 (ImageEffect): texture 5 is not among the 3 textures: the player shows no "
            "texture",
        "warning: " + effect + "1 (ToggledImageEffect): no button raises signal 4",
        "warning: " + effect + "2 (VerticalScrollerEffect): signal is -1: the scroller is never shown",
        "warning: " + effect +
            "2 (VerticalScrollerEffect): font 'No Such Face Anywhere': fontconfig has no such font",
        "error: " + effect + "3 (ButtonEffect): play-song 4 is not among the 4 songs (0 to 3)",
        "error: scene 0, layer 0, interval 1: ends (10) before it starts (50)",
        "warning: " + effect +
            "4 (ImageEffect): its fades (in 600 + out 600 frames) are longer than interval 0 (1000",
        "error: " + effect + "5 (AnimationEffect): frame list 'nolist.txt' has no archive entry",
        "error: " + effect +
            "6 (AnimationEffect): frame 'nothere.bmp' of frame list 'list.txt' has no archive entry",
        "error: " + effect +
            "6 (AnimationEffect): frame 'broken.bmp' of frame list 'list.txt' does not decode",
        "error: " + effect + "7 (PlasmaVisualizer): rows must be above 0, not 0",
        "warning: song 3: has no scene (scene 5)",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(contains(out, line)) << "no '" << line << "' in\n" << out;
    // A problem in an archive is placed by its byte offset in the configuration entry, not by a
    // line number.
    EXPECT_TRUE(contains(out, "disk.mdp, musicdisk.cfg byte ")) << "places are byte offsets:\n" << out;
    // The sound song and the sound texture produce no line at all.
    EXPECT_FALSE(contains(out, "song 0 'Good'")) << out;
    EXPECT_FALSE(contains(out, "texture 0 'ok.bmp'")) << out;
    EXPECT_TRUE(contains(out, "10 errors, 6 warnings")) << out;
}

TEST_F(CheckTest, WarnsWhenEffectsShareTheSignalTheyWaitOn) {
    DiskDescription disk;
    disk.textures = {"ok.bmp"};
    LayerRecord layer;
    ButtonEffectRecord credits;
    // Command 7 raises the signal given as its argument, here 1. Both effects below wait on that
    // signal, and each gets its own warning.
    credits.command = 7;
    credits.argument = 1;
    layer.effects.emplace_back(credits);
    ToggledImageEffectRecord backdrop;
    backdrop.signal = 1;
    layer.effects.emplace_back(backdrop);
    VerticalScrollerEffectRecord scroller;
    scroller.text = "Credits";
    scroller.fontName = "Liberation Sans";
    scroller.signal = 1;
    layer.effects.emplace_back(scroller);
    disk.scenes = {{{layer}}};
    writeArchive("disk.mdp", disk, {{"ok.bmp", toBytes(bmpImage())}});
    const Result check = mdtool({"check", "disk.mdp"});
    // Shared signals are only a warning, so check still exits with 0.
    EXPECT_EQ(check.exitCode, 0) << "a warning only";
    for (const char* effect : {"effect 1 (ToggledImageEffect)", "effect 2 (VerticalScrollerEffect)"})
        EXPECT_TRUE(contains(check.out, std::string(effect) + ": 2 effects wait on signal 1")) << check.out;
}

TEST_F(CheckTest, ReportsSongScenesWithoutASongAndUnreadableRecords) {
    DiskDescription disk;
    disk.songs = {{"a.mod", "A", false, 0}};
    // With four scenes and one song, scene 2 is song 0's and scene 3 would be song 1's.
    disk.scenes.resize(4);
    // Effect type 12 is unknown, and its record gives no length, so the reader cannot skip over
    // it.
    disk.scenes[3].layers.push_back({{}, {RawEffectRecord{12, {}}}});
    writeArchive("disk.mdp", disk, {});
    write("music/a.mod", tooltest::moduleSong());
    const Result check = mdtool({"check", "disk.mdp"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(contains(check.out,
                         "error: scene 3, layer 0, effect 0: unknown effect type 12: its record has no "
                         "length, so nothing after it can be read; the player stops here"))
        << check.out;

    // Once the unreadable effect is gone, only the warning for scene 3 is left and check succeeds.
    disk.scenes[3].layers.clear();
    writeArchive("more.mdp", disk, {});
    const Result more = mdtool({"check", "more.mdp"});
    EXPECT_EQ(more.exitCode, 0) << "warnings alone do not fail";
    EXPECT_TRUE(contains(more.out, "warning: scene 3: is the scene of song 1, but there are only 1 songs"))
        << more.out;
}

// A disk an author writes by hand, with every effect type: it builds, and checks clean.
TEST_F(CheckTest, HandWrittenDescriptionBuildsAndChecksClean) {
    // Each image is made from the first letter of its name, so f1.bmp and f2.bmp share the same
    // argument.
    for (const char* image : {"bg.bmp", "play.bmp", "knob.bmp", "panel.bmp", "f1.bmp", "f2.bmp"})
        write(image, bmpImage(std::uint8_t(image[0])));
    write("music/one.mod", tooltest::moduleSong());
    write("sounds/two.wav", tooltest::waveSong());
    // The description fills intro, main and one layer list per song with every effect type;
    // 2147483647 is INT32_MAX, the longest interval.
    write("disk.yaml", R"(# A small disk with every effect type.
title: Hand made
display: {windowed: true, allowModeToggle: true, aspect: 1.778, windowHeight: 480}
songs:
  - {file: one.mod, title: One, moduleFlags: 0x4}
  - {file: two.wav, title: Two, stream: true, source: sounds/two.wav}
scenes:
  intro:
    layers:
      - intervals: [[0, 2s]]
        effects:
          - {type: image, image: bg.bmp, fadeIn: 500ms, fadeOut: 500ms}
          - {type: animation, frames: [f1.bmp, f2.bmp], frameDuration: 100ms, x: -0.2, y: 0.2, width: 0.4, height: 0.4}
  main:
    layers:
      - intervals: [[0, 2147483647]]
        effects:
          - {type: image, image: bg.bmp}
          - {type: button, normal: play.bmp, hover: {image: play.bmp, uStart: 0.5}, command: next,
             x: -0.9, y: -0.7, width: 0.2, height: 0.2}
          - {type: button, normal: play.bmp, command: signal, argument: 1, x: -0.6, y: -0.7, width: 0.2, height: 0.2}
          - {type: button, normal: play.bmp, command: signal, argument: 2, x: -0.3, y: -0.7, width: 0.2, height: 0.2}
          - {type: button, normal: play.bmp, command: play-song, argument: 1, x: 0, y: -0.7, width: 0.2, height: 0.2}
          - {type: slider, image: knob.bmp, knobPixelWidth: 32, knobPixelHeight: 64, x: 0.4, y: -0.75, width: 0.5, height: 0.1}
          - {type: song-name, font: Arial, y: 0.95, height: 0.1, topColour: "#FFFFFF00"}
          - {type: toggled-image, image: panel.bmp, signal: 2, fadeIn: 0.25s, fadeOut: 0.25s,
             x: -0.5, y: 0.5, width: 1, height: 1}
          - type: scroller
            text: |
              Credits
              Everyone
            font: Liberation Serif
            signal: 1
            format: [center, wordbreak]
            fadeIn: 1s
            fadeOut: 1s
          - {type: beat-flower}
  songs:
    - layers:
        - intervals: [[0, 2147483647]]
          effects:
            - {type: plasma, columns: 16, rows: 8, fadeIn: 1s}
            - {type: bouncing-eq, barCount: 12, baseColour: "#FF004000", peakColour: "#FFFFFF00", y: 0, height: 1}
    - layers:
        - intervals: [[0, 10s], [20s, 30s]]
          effects:
            - {type: eq-bars, barCount: 32, barWidth: 0.02, fadeIn: 1s, fadeOut: 1s}
)");
    // check reads the description itself before any build runs.
    const Result checkYaml = mdtool({"check", "disk.yaml"});
    EXPECT_EQ(checkYaml.exitCode, 0) << checkYaml.out;
    EXPECT_EQ(checkYaml.out, "no problems found\n");
    const Result built = build("disk.yaml", "out/hand");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // A clean build writes nothing on err.
    EXPECT_EQ(built.err, "") << "no warnings";
    // The built archive must check clean as well, not just the description it came from.
    const Result checkArchive = mdtool({"check", "out/hand.mdp"});
    EXPECT_EQ(checkArchive.exitCode, 0) << checkArchive.out;
    EXPECT_EQ(checkArchive.out, "no problems found\n");
}

TEST_F(CheckTest, PlacesProblemsOfADescriptionAtTheirLines) {
    write("music/one.mod", tooltest::moduleSong());
    // Positions count lines and columns from 1 and point at the faulty node: the song's or
    // effect's flow mapping, the inner list of the interval, or the value of the image name. With
    // main as scene 1, song 0 has no scene and is warned at 2:5.
    write("disk.yaml", R"(songs:
  - {file: one.mod}
  - {file: two.mod}
scenes:
  main:
    layers:
      - intervals: [[10, 0]]
        effects:
          - {type: image, image: nowhere.bmp}
          - {type: button, command: play-song, argument: 7}
)");
    const Result check = mdtool({"check", "disk.yaml"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(contains(check.out, "disk.yaml:3:5: error: song 1 '': file 'two.mod' is missing"))
        << check.out;
    EXPECT_TRUE(contains(check.out, "disk.yaml:9:34: error: texture 0 'nowhere.bmp': has no archive entry"))
        << check.out;
    EXPECT_TRUE(contains(
        check.out, "disk.yaml:7:21: error: scene 1, layer 0, interval 0: ends (0) before it starts (10)"))
        << check.out;
    EXPECT_TRUE(
        contains(check.out, "disk.yaml:10:13: error: scene 1, layer 0, effect 1 (ButtonEffect): play-song 7"))
        << check.out;
    EXPECT_TRUE(contains(check.out, "disk.yaml:2:5: warning: song 0: has no scene")) << check.out;
}

// The player defines these: an index of 0 or less shows the first texture, one beyond the table
// none, and a song without a file name plays nothing. Authoring slips, not faults.
TEST_F(CheckTest, TextureIndicesOutsideTheTableAndSongsWithoutAFileAreWarnings) {
    DiskDescription disk;
    // A song with an empty file name draws a warning and no "is missing" error.
    disk.songs = {{"", "Quiet", false, 0}};
    disk.textures = {"ok.bmp"};
    LayerRecord layer;
    // Any index of 0 or below, here -1, shows the first texture.
    layer.effects.emplace_back(imageOf(-1));
    ButtonEffectRecord button;
    button.normal.texture = 0;
    // Index 3 lies beyond the one texture, so the hover state shows no texture.
    button.hover.texture = 3;
    layer.effects.emplace_back(button);
    disk.scenes = {{{layer}}, {}, {}};
    writeArchive("disk.mdp", disk, {{"ok.bmp", toBytes(bmpImage())}});
    const Result check = mdtool({"check", "disk.mdp"});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    for (const std::string line :
         {"warning: song 0: has no file name: the song stays in the list and plays nothing",
          "warning: scene 0, layer 0, effect 0 (ImageEffect): texture -1 is not among the 1 textures: the "
          "player "
          "shows the first texture",
          "warning: scene 0, layer 0, effect 1 (ButtonEffect): hover texture 3 is not among the 1 textures: "
          "the "
          "player shows no texture"})
        EXPECT_TRUE(contains(check.out, line)) << "no '" << line << "' in\n" << check.out;
    EXPECT_FALSE(contains(check.out, "is missing")) << check.out;
}

// Counts beyond the player's limits stop the disk when it loads: check says so, and build refuses.
TEST_F(CheckTest, CountsBeyondThePlayersLimitsFailCheckAndBuild) {
    // 100000 bars is more than the limit of 16384. A 4096 x 4096 plasma is 16777216 cells against
    // a limit of 262144. 16384 bands is exactly the limit, so it passes.
    write("disk.yaml", R"(scenes:
  main:
    layers:
      - intervals: [[0, 100]]
        effects:
          - {type: eq-bars, barCount: 100000}
          - {type: plasma, columns: 4096, rows: 4096}
          - {type: beat-flower, bandCount: 16384}
)");
    const Result check = mdtool({"check", "disk.yaml"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(contains(check.out,
                         "disk.yaml:6:13: error: scene 1, layer 0, effect 0 (VerticalEQBarsVisualizer): "
                         "barCount 100000 is more than the 16384 the player allows; the player stops"))
        << check.out;
    EXPECT_TRUE(contains(check.out,
                         "effect 1 (PlasmaVisualizer): a grid of 4096 x 4096 cells is more than the "
                         "262144 the player allows"))
        << check.out;
    EXPECT_FALSE(contains(check.out, "effect 2")) << "16384 bands are allowed:\n" << check.out;

    const Result built = build("disk.yaml", "out/disk");
    // build refuses the same description and writes no archive.
    EXPECT_NE(built.exitCode, 0);
    EXPECT_TRUE(contains(built.err, "barCount 100000 is more than the 16384")) << built.err;
    EXPECT_FALSE(std::filesystem::exists(path("out/disk.mdp"))) << "nothing written";
}

// The player never raises a signal above its highest: the button and the image waiting on it both
// get a warning of their own, and none about a missing button.
TEST_F(CheckTest, SignalsAboveTheHighestThePlayerKeepsAreWarnings) {
    DiskDescription disk;
    disk.textures = {"ok.bmp"};
    LayerRecord layer;
    ButtonEffectRecord button;
    // Command 7 raises signal 70000, which is above 65535.
    button.command = 7;
    button.argument = 70000;
    layer.effects.emplace_back(button);
    ToggledImageEffectRecord toggled;
    toggled.signal = 70000;
    layer.effects.emplace_back(toggled);
    disk.scenes = {{{layer}}, {}};
    writeArchive("disk.mdp", disk, {{"ok.bmp", toBytes(bmpImage())}});
    const Result check = mdtool({"check", "disk.mdp"});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    for (const std::string line :
         {"warning: scene 0, layer 0, effect 0 (ButtonEffect): signal 70000 is above 65535, the highest the "
          "player keeps: the button does nothing",
          "warning: scene 0, layer 0, effect 1 (ToggledImageEffect): signal 70000 is above 65535, the "
          "highest the player keeps: the image is never shown"})
        EXPECT_TRUE(contains(check.out, line)) << "no '" << line << "' in\n" << check.out;
    // A signal out of range gets only its own warnings, not the one about a missing button.
    EXPECT_FALSE(contains(check.out, "no button raises")) << check.out;
}

} // namespace
