/*
 * Tests checkDisk by starting from a disk with no problems, spoiling one thing at a time and
 * expecting exactly one problem whose place matches exactly and whose text contains a given
 * phrase. Other cases show that problems come in file order (songs, then textures, then the
 * effects of scenes and layers), whatever order the faults were made in. Each problem also says
 * whether it is a warning the player copes with or a count at which the player stops. Limits from
 * effects/contentLimits.h and audio are tried just at and just past their bounds, so the checks
 * are shown to be inclusive.
 */
#include "content/diskChecks.h"

#include "audio/Player.h"
#include "audio/SignalSet.h"
#include "effects/contentLimits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace content;

namespace {

// A small disk without problems: two songs, two textures, an intro layer with two effects.
DiskDescription soundDisk() {
    // Module flags 4 go on the module song and 0 on the stream; the "flags of a stream" case below
    // turns the stream's flags to 1 to raise a problem.
    DiskDescription disk;
    disk.title = "Disk";
    disk.songs = {{.fileName = "a.xm", .title = "A", .isStream = false, .moduleFlags = 4},
                  {.fileName = "b.ogg", .title = "B", .isStream = true, .moduleFlags = 0}};
    disk.textures = {"back.png", "knob.png"};
    LayerRecord layer;
    // The second interval starts where it ends and is still accepted, while {5, 4} in the cases
    // below is reported as never showing.
    layer.intervals = {{0, 100}, {100, 100}};
    ImageEffectRecord image;
    // Index 1 is the highest valid one for the two textures; 2 is the first index past them.
    image.texture = 1;
    layer.effects.push_back(image);
    layer.effects.push_back(ButtonEffectRecord{}); // hover and pressed name no texture
    // Three scenes, and only scene 0 has a layer, so every fault's place begins "scene 0, layer
    // 0".
    disk.scenes.resize(3);
    disk.scenes[0].layers.push_back(layer);
    return disk;
}

// One test case: spoil changes a sound disk in one place, where must equal the problem's place
// exactly, and whatContains need only appear somewhere in its text.
struct FaultCase {
    const char* name;
    std::function<void(DiskDescription&)> spoil;
    std::string where;
    std::string whatContains;
};

// Returns the image effect of soundDisk; assigning another record to it swaps the variant's
// alternative, so one helper serves every effect kind.
EffectRecord& firstEffect(DiskDescription& disk) {
    return disk.scenes[0].layers[0].effects[0];
}

TEST(DiskChecks, FindNothingWrongWithASoundDisk) {
    EXPECT_TRUE(checkDisk(soundDisk()).empty());
    // An empty description has nothing to report either.
    EXPECT_TRUE(checkDisk(DiskDescription{}).empty());
}

TEST(DiskChecks, ReportEachMistakeWithItsPlace) {
    const std::string effect0 = "scene 0, layer 0, effect 0";
    const FaultCase cases[] = {
        {"zero byte in the title", [](DiskDescription& d) { d.title = std::string("a\0b", 3); }, "disk",
         "title holds a zero byte"},
        {"song without file", [](DiskDescription& d) { d.songs[1].fileName.clear(); }, "song 1",
         "no file name"},
        {"flags of a stream", [](DiskDescription& d) { d.songs[1].moduleFlags = 1; }, "song 1",
         "moduleFlags are stored for modules only"},
        {"texture twice", [](DiskDescription& d) { d.textures.push_back("KNOB.png"); },
         "texture 2 'KNOB.png'", "repeats texture 1"},
        {"texture without name", [](DiskDescription& d) { d.textures[0].clear(); }, "texture 0 ''",
         "no name"},
        {"interval backwards",
         [](DiskDescription& d) {
             // The interval ends before it starts.
             d.scenes[0].layers[0].intervals[1] = {5, 4};
         },
         "scene 0, layer 0, interval 1", "never shows"},
        {"index past the textures",
         [](DiskDescription& d) { std::get<ImageEffectRecord>(firstEffect(d)).texture = 2; },
         effect0 + " (ImageEffect)", "texture 2 is not among the 2 textures"},
        {"negative index",
         [](DiskDescription& d) { std::get<ImageEffectRecord>(firstEffect(d)).texture = -1; },
         effect0 + " (ImageEffect)", "texture -1"},
        {"button hover index",
         [](DiskDescription& d) {
             // Effect 1 is the button; hover texture 9 is far past the two textures.
             std::get<ButtonEffectRecord>(d.scenes[0].layers[0].effects[1]).hover.texture = 9;
         },
         "scene 0, layer 0, effect 1 (ButtonEffect)", "hover texture 9"},
        {"knob of no height",
         [](DiskDescription& d) {
             SliderBarEffectRecord slider;
             slider.knobPixelHeight = 0;
             firstEffect(d) = slider;
         },
         effect0 + " (SliderBarEffect)", "knobPixelHeight"},
        {"scroller standing still",
         [](DiskDescription& d) {
             VerticalScrollerEffectRecord scroller;
             scroller.scrollSpeed = 0;
             firstEffect(d) = scroller;
         },
         effect0 + " (VerticalScrollerEffect)", "scrollSpeed must be above 0"},
        {"zero byte in a font name",
         [](DiskDescription& d) {
             SongNameEffectRecord name;
             name.fontName.push_back('\0');
             firstEffect(d) = name;
         },
         effect0 + " (SongNameEffect)", "fontName holds a zero byte"},
        {"animation without frame time",
         [](DiskDescription& d) {
             AnimationEffectRecord animation;
             animation.listName = "list.txt";
             animation.frameDuration = 0;
             firstEffect(d) = animation;
         },
         effect0 + " (AnimationEffect)", "frameDuration must be above 0"},
        {"plasma without columns",
         [](DiskDescription& d) {
             PlasmaVisualizerRecord plasma;
             plasma.columns = 0;
             firstEffect(d) = plasma;
         },
         effect0 + " (PlasmaVisualizer)", "columns"},
        {"negative bar count",
         [](DiskDescription& d) {
             BouncingEQVisualizerRecord bars;
             bars.analysis.barCount = -1;
             firstEffect(d) = bars;
         },
         effect0 + " (BouncingEQVisualizer)", "barCount must not be negative"},
        {"unknown type code",
         [](DiskDescription& d) { firstEffect(d) = RawEffectRecord{.typeCode = 11, .body = {}}; },
         effect0 + " (unknown effect)", "type code 11 is unknown"},
    };
    // Each case starts from a fresh sound disk, so only its own spoil applies, and the size check
    // of one shows nothing else is reported.
    for (const FaultCase& fault : cases) {
        DiskDescription disk = soundDisk();
        fault.spoil(disk);
        const std::vector<DiskProblem> problems = checkDisk(disk);
        ASSERT_EQ(problems.size(), 1u) << fault.name;
        EXPECT_EQ(problems[0].where, fault.where) << fault.name;
        EXPECT_NE(problems[0].what.find(fault.whatContains), std::string::npos)
            << fault.name << ": " << problems[0].what;
    }
}

TEST(DiskChecks, AcceptWhatThePlayerReadsAsMeant) {
    DiskDescription disk = soundDisk();
    // kNoTexture is accepted, while -1 and indices past the table are reported.
    std::get<ImageEffectRecord>(firstEffect(disk)).texture = kNoTexture;
    // Type code 10 with an arbitrary body is accepted, whereas code 11 is reported as unknown.
    disk.scenes[0].layers[0].effects[1] = RawEffectRecord{.typeCode = 10, .body = {1, 2}}; // any body
    // A layer with no intervals is accepted.
    disk.scenes[0].layers[0].intervals.clear(); // read but never shown
    // An empty title is accepted.
    disk.title.clear();
    EXPECT_TRUE(checkDisk(disk).empty());
}

TEST(DiskChecks, ReportEveryProblemInFileOrder) {
    // Three faults made in the order song, effect, texture; they are still reported as song,
    // texture, effect.
    DiskDescription disk = soundDisk();
    disk.songs[0].fileName.clear();
    std::get<ImageEffectRecord>(firstEffect(disk)).texture = 7;
    // "back.png" repeats texture 0, so the new texture 2 is reported.
    disk.textures.push_back("back.png");
    const std::vector<DiskProblem> problems = checkDisk(disk);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].where, "song 0");
    EXPECT_EQ(problems[1].where, "texture 2 'back.png'");
    EXPECT_EQ(problems[2].where, "scene 0, layer 0, effect 0 (ImageEffect)");
}

// Each problem says whether the player copes (a warning) or stops loading the disk at it.
TEST(DiskChecks, TellSlipsThePlayerCopesWithFromCountsItRefuses) {
    // Like FaultCase but with the two flags expected on the problem and no place.
    struct Case {
        const char* name;
        std::function<void(DiskDescription&)> spoil;
        bool warning;
        bool playerStops;
        std::string whatContains;
    };
    // Slips such as an empty file name or an index out of range are warnings the player copes
    // with; counts past the player's limits are not warnings, and the player stops at them.
    const Case cases[] = {
        {"song without a file", [](DiskDescription& d) { d.songs[0].fileName.clear(); }, true, false,
         "plays nothing"},
        {"texture index below 0",
         [](DiskDescription& d) { std::get<ImageEffectRecord>(firstEffect(d)).texture = -1; }, true, false,
         "shows the first texture"},
        {"texture index beyond the table",
         [](DiskDescription& d) { std::get<ImageEffectRecord>(firstEffect(d)).texture = 2; }, true, false,
         "shows no texture"},
        {"too many bars",
         [](DiskDescription& d) {
             VerticalEQBarsVisualizerRecord bars;
             // One past kMaxBarCount; the text gives the numbers 16385 and 16384.
             bars.analysis.barCount = effects::kMaxBarCount + 1;
             firstEffect(d) = bars;
         },
         false, true, "barCount 16385 is more than the 16384 the player allows; the player stops"},
        {"too many bands",
         [](DiskDescription& d) {
             BeatFlowerVisualizerRecord flower;
             // The largest 32-bit signed value as the band count.
             flower.analysis.bandCount = 0x7FFFFFFF;
             firstEffect(d) = flower;
         },
         false, true, "bandCount 2147483647 is more than the 16384"},
        {"too many songs",
         [](DiskDescription& d) { d.songs.resize(std::size_t(audio::kMaxSongs) + 1, d.songs[0]); }, false,
         true, "1025 songs are more than the 1024 the player allows; the player stops"},
        {"too many plasma cells",
         [](DiskDescription& d) {
             PlasmaVisualizerRecord plasma;
             // The product, 65536 × 65536 = 4294967296, does not fit in 32 bits, yet the grid is
             // still reported as too large.
             plasma.columns = 0x10000;
             plasma.rows = 0x10000;
             firstEffect(d) = plasma;
         },
         false, true, "a grid of 65536 x 65536 cells is more than the 262144"},
    };
    for (const Case& c : cases) {
        DiskDescription disk = soundDisk();
        c.spoil(disk);
        const std::vector<DiskProblem> problems = checkDisk(disk);
        ASSERT_EQ(problems.size(), 1u) << c.name;
        EXPECT_EQ(problems[0].warning, c.warning) << c.name;
        EXPECT_EQ(problems[0].playerStops, c.playerStops) << c.name;
        EXPECT_NE(problems[0].what.find(c.whatContains), std::string::npos)
            << c.name << ": " << problems[0].what;
    }

    // Bars and bands at their maximums and a 512 × 512 grid, exactly 262144 cells, draw no
    // problem, so every limit is inclusive.
    DiskDescription atLimits = soundDisk();
    PlasmaVisualizerRecord plasma;
    plasma.analysis.barCount = effects::kMaxBarCount;
    plasma.analysis.bandCount = effects::kMaxBandCount;
    plasma.columns = 512;
    plasma.rows = 512;
    firstEffect(atLimits) = plasma;
    EXPECT_TRUE(checkDisk(atLimits).empty());
}

// The player never raises a signal above kMaxSignal: a button raising one does nothing and an
// effect waiting on one never shows. The disk still plays, so these are warnings.
ButtonEffectRecord buttonRunning(std::int32_t command, std::int32_t argument) {
    // A button whose command and argument are given; only command 7 treats the argument as a
    // signal.
    ButtonEffectRecord button;
    button.command = command;
    button.argument = argument;
    return button;
}

TEST(DiskChecks, WarnOfSignalsAboveTheHighestThePlayerKeeps) {
    // One past kMaxSignal, which the expected texts give as 65535, so "65536".
    const std::string above = std::to_string(audio::kMaxSignal + 1);
    // The place is left empty because this loop checks only the flags and the text.
    const FaultCase cases[] = {
        {"button", [](DiskDescription& d) { firstEffect(d) = buttonRunning(7, 65536); }, "",
         "signal " + above + " is above 65535, the highest the player keeps: the button does nothing"},
        {"toggled image",
         [](DiskDescription& d) {
             ToggledImageEffectRecord toggled;
             // The largest 32-bit signed value as the signal.
             toggled.signal = INT32_MAX;
             firstEffect(d) = toggled;
         },
         "", "signal 2147483647 is above 65535, the highest the player keeps: the image is never shown"},
        {"scroller",
         [](DiskDescription& d) {
             VerticalScrollerEffectRecord scroller;
             scroller.signal = audio::kMaxSignal + 1;
             firstEffect(d) = scroller;
         },
         "", "the scroller is never shown"},
    };
    for (const FaultCase& c : cases) {
        DiskDescription disk = soundDisk();
        c.spoil(disk);
        const std::vector<DiskProblem> problems = checkDisk(disk);
        ASSERT_EQ(problems.size(), 1u) << c.name;
        EXPECT_TRUE(problems[0].warning) << c.name;
        EXPECT_FALSE(problems[0].playerStops) << c.name;
        EXPECT_NE(problems[0].what.find(c.whatContains), std::string::npos)
            << c.name << ": " << problems[0].what;
    }

    // A signal exactly at kMaxSignal is accepted both as the button's argument and as the toggled
    // image's signal.
    DiskDescription atTheLimit = soundDisk();
    ToggledImageEffectRecord toggled;
    toggled.signal = audio::kMaxSignal;
    // The image effect becomes the button, and the toggled image is added as a third effect of the
    // layer.
    firstEffect(atTheLimit) = buttonRunning(7, audio::kMaxSignal);
    atTheLimit.scenes[0].layers[0].effects.push_back(toggled);
    EXPECT_TRUE(checkDisk(atTheLimit).empty());
    DiskDescription otherCommand = soundDisk();
    // Command 6 does not raise a signal, so even an argument of 100000 is not checked against
    // kMaxSignal.
    firstEffect(otherCommand) = buttonRunning(6, 100000);
    EXPECT_TRUE(checkDisk(otherCommand).empty()) << "only command 7 raises a signal";
}

} // namespace
