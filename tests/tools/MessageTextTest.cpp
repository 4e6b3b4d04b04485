// What mdtool prints for people: the disk's names and titles (Windows-1252 bytes) as UTF-8 beside
// file names that already are, control characters made visible, and no display warnings from a
// command that draws off screen.

#include "messageText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using namespace tooltest;

TEST_F(MessageText, CheckQuotesTheDisksNamesAsUtf8) {
    writeDisk("\xe9t\xe9.mod", "High Score \xe9t\xe9 \x93live\x94");
    const Result check = mdtool({"check", "disk.mdp"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(contains(check.out,
                         "song 0 'High Score \u00e9t\u00e9 \u201clive\u201d': file '\u00e9t\u00e9.mod' "
                         "is missing"))
        << check.out;
    EXPECT_FALSE(contains(check.out, "\xe9t\xe9")) << "raw Windows-1252 bytes";
}

TEST_F(MessageText, RenderFailuresQuoteTheDisksNamesAsUtf8) {
    writeDisk("../\xe9t\xe9.mod", "x");
    const Result render = mdtool({"render", "disk.mdp", "--time", "1", "--size", "64x36", "-o", "x.png"});
    EXPECT_EQ(render.exitCode, 1);
    EXPECT_TRUE(contains(render.err, "../\u00e9t\u00e9.mod")) << render.err;
    EXPECT_FALSE(contains(render.err, "\xe9t\xe9")) << render.err;
}

TEST_F(MessageText, RenderNeedsNoDisplayAndSaysNothingAboutOne) {
    writeDisk("song.mod", "Song");
    write("music/song.mod", moduleSong());
    const WithoutVariable display("DISPLAY");
    const WithoutVariable wayland("WAYLAND_DISPLAY");
    const WithoutVariable runtime("XDG_RUNTIME_DIR");
    const Result render = mdtool({"render", "disk.mdp", "--time", "0.1", "--size", "64x36", "-o", "x.png"});
    EXPECT_EQ(render.exitCode, 0) << render.err;
    EXPECT_EQ(render.err, "");
    EXPECT_TRUE(std::filesystem::exists(path("x.png")));
}

} // namespace
