// mdtool build on faulty descriptions: each fault stops the build with its file, line and column.

#include "diskTestSupport.h"

#include "content/musicFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

namespace {

using tooltest::Result;

struct Fault {
    const char* name;
    const char* yaml;
    const char* message; // expected in the error output, position included
};

// Every description has bg.bmp (an image), bad.bmp (no image) and music/a.mod at hand.
const Fault kFaults[] = {
    {"unknown top-level field", "title: T\ncolour: 1\n",
     "disk.yaml:2:1: unknown field 'colour' in the disk (known: title, display, songs, images, scenes)"},
    {"unknown effect field",
     "scenes:\n  intro:\n    layers:\n      - effects:\n          - {type: image, colour: 1}\n",
     "disk.yaml:5:27: unknown field 'colour' in an image effect"},
    {"field given twice", "title: A\ntitle: B\n", "disk.yaml:2:1: field 'title' is given twice in the disk"},
    {"number of the wrong form",
     "scenes:\n  main:\n    layers:\n      - effects:\n          - {type: image, x: abc}\n",
     "disk.yaml:5:30: x: 'abc' is not a number"},
    {"number given as a text", "display: {aspect: \"1.5\"}\n",
     "disk.yaml:1:19: aspect: expected a number, found the text \"1.5\""},
    {"mapping where a value belongs", "display: {windowHeight: [1, 2]}\n",
     "disk.yaml:1:25: windowHeight: expected an integer, found a list or mapping"},
    {"integer out of range", "display: {windowHeight: 3000000000}\n",
     "disk.yaml:1:25: windowHeight: '3000000000' is not a 32-bit integer"},
    {"flag that is not one", "display: {windowed: yes}\n",
     "disk.yaml:1:21: windowed: expected true or false, not 'yes'"},
    {"unknown effect type", "scenes:\n  intro:\n    layers:\n      - effects:\n          - type: sparkle\n",
     "disk.yaml:5:19: unknown effect type 'sparkle' (known: image, button, bouncing-eq"},
    {"effect without a type", "scenes:\n  intro:\n    layers:\n      - effects:\n          - {x: 0}\n",
     "disk.yaml:5:13: an effect needs its 'type'"},
    {"missing image file",
     "scenes:\n  intro:\n    layers:\n      - effects:\n          - {type: image, image: gone.png}\n",
     "disk.yaml:5:34: image 'gone.png': no such file"},
    {"image that does not decode", "images: [bg.bmp, bad.bmp]\n",
     "disk.yaml:1:18: image 'bad.bmp' (" /* path */},
    {"title outside Windows-1252", "title: \"Tick \u2713 done\"\n",
     "disk.yaml:1:8: title: character 6, '\u2713' (U+2713), is not in the Windows-1252 code page"},
    {"colour without alpha",
     "scenes:\n  main:\n    layers:\n      - effects:\n          - {type: song-name, topColour: \"#FFF\"}\n",
     "disk.yaml:5:42: topColour: '#FFF' is not a colour: write \"#AARRGGBB\""},
    {"time in an unknown unit", "scenes:\n  main:\n    layers:\n      - intervals: [[0, 1min]]\n",
     "disk.yaml:4:25: intervals: '1min' is not a time"},
    {"interval that is not a pair", "scenes:\n  main:\n    layers:\n      - intervals: [[0, 1, 2]]\n",
     "disk.yaml:4:21: an interval is a pair of times [start, end]"},
    {"module flags on a stream", "songs:\n  - {file: a.mod, stream: true, moduleFlags: 4}\n",
     "disk.yaml:2:46: moduleFlags are for modules only"},
    {"missing song file", "songs:\n  - {file: b.mod}\n", "disk.yaml:2:12: song file 'b.mod': no such file"},
    {"song outside the music folder", "songs:\n  - {file: ../a.mod}\n",
     "disk.yaml:2:12: file '../a.mod' has a \"..\" component"},
    {"song without its file", "songs:\n  - {title: T}\n", "disk.yaml:2:5: a song needs its 'file'"},
    {"unknown command",
     "scenes:\n  main:\n    layers:\n      - effects:\n          - {type: button, command: jump}\n",
     "disk.yaml:5:37: command: unknown command 'jump' (known: play, pause, stop, previous, next, play-song, "
     "volume"},
    {"unknown text format",
     "scenes:\n  main:\n    layers:\n      - effects:\n          - {type: scroller, format: [middle]}\n",
     "disk.yaml:5:39: format: unknown format 'middle'"},
    {"animation without frames",
     "scenes:\n  main:\n    layers:\n      - effects:\n          - {type: animation}\n",
     "disk.yaml:5:13: an animation needs 'frames'"},
    {"missing frame list",
     "scenes:\n  main:\n    layers:\n      - effects:\n          - {type: animation, frameList: l.txt}\n",
     "disk.yaml:5:42: frame list 'l.txt': no such file"},
    {"scenes that are not a mapping", "scenes: [1]\n", "disk.yaml:1:9: scenes must be a mapping"},
    {"broken YAML", "title: [A\n", "disk.yaml:2:1: "},
    {"an empty file", "", "disk.yaml: the file describes nothing"},
};

// Shown by name in test output.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

// Runs one build for each row of kFaults; DiskToolTest supplies write() and build().
class YamlErrorsTest : public tooltest::DiskToolTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(YamlErrorsTest, StopsTheBuildNamingFileLineAndColumn) {
    const Fault& fault = GetParam();
    // Every run writes the same support files, so only the description differs. The bad.bmp,
    // bg.bmp and music/a.mod messages rely on them.
    write("bg.bmp", tooltest::bmpImage());
    write("bad.bmp", "BM but not an image");
    write("music/a.mod", tooltest::moduleSong());
    write("disk.yaml", fault.yaml);
    const Result built = build("disk.yaml", "out/disk");
    EXPECT_EQ(built.exitCode, 1) << built.err;
    EXPECT_NE(built.err.find(fault.message), std::string::npos) << built.err;
    // Every fault must also say "nothing written", and no archive may exist afterwards.
    EXPECT_NE(built.err.find("nothing written"), std::string::npos) << built.err;
    EXPECT_FALSE(std::filesystem::exists(path("out/disk.mdp")));
}

// The lambda names each test, so "unknown top-level field" becomes "unknown_top_level_field". The
// names must stay unique after this replacement, since Google Test rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Faults, YamlErrorsTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

class YamlErrorListTest : public tooltest::DiskToolTest {};

TEST_F(YamlErrorListTest, ReportsEveryFaultOfOneFile) {
    write("disk.yaml", "title: T\ndisplay: {aspect: x, windowHeight: y}\nsongs: 3\n");
    const Result built = build("disk.yaml", "out/disk");
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find("disk.yaml:2:19: aspect"), std::string::npos) << built.err;
    EXPECT_NE(built.err.find("disk.yaml:2:36: windowHeight"), std::string::npos) << built.err;
    EXPECT_NE(built.err.find("disk.yaml:3:8: songs must be a list"), std::string::npos) << built.err;
    EXPECT_NE(built.err.find("3 errors in disk.yaml"), std::string::npos) << built.err;
}

// The build refuses each song name the player's loader refuses, for the same reason.
TEST_F(YamlErrorListTest, RefusesEverySongNameThePlayerRefuses) {
    write("music/a.mod", tooltest::moduleSong());
    for (const char* name :
         {"/a.mod", "\\a.mod", "..", "../a.mod", "..\\a.mod", "x/../../a.mod", "x\\..\\a.mod", "music/.."}) {
        // songFileNameProblem gives the reason text for a refused name and nullptr for an accepted
        // one, so each of these must be refused.
        const char* problem = content::songFileNameProblem(name);
        ASSERT_NE(problem, nullptr) << name;
        // Single quotes keep the backslashes literal in YAML. The quote itself is at column 12,
        // the position the message must carry.
        write("disk.yaml", std::string("songs:\n  - {file: '") + name + "'}\n");
        const Result built = build("disk.yaml", "out/disk");
        EXPECT_EQ(built.exitCode, 1) << name;
        // The expected message ends with the loader's own reason text, so the build and the player
        // refuse each name in the same words.
        EXPECT_NE(built.err.find("disk.yaml:2:12: file '" + std::string(name) + "' " + problem),
                  std::string::npos)
            << built.err;
    }
}

} // namespace
