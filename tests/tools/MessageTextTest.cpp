// What mdtool prints for people: the disk's names and titles (Windows-1252 bytes) as UTF-8 beside
// file names that already are, control characters made visible, and no display warnings from a
// command that draws off screen.

#include "diskTestSupport.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using namespace tooltest;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Removes an environment variable for the life of the object (the tool inherits the test's).
class WithoutVariable {
  public:
    explicit WithoutVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name))
            saved_ = value;
        testsupport::removeVariable(name);
    }
    ~WithoutVariable() {
        if (saved_)
            (void)testsupport::setVariable(name_, *saved_);
    }
    WithoutVariable(const WithoutVariable&) = delete;
    WithoutVariable& operator=(const WithoutVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

class MessageText : public DiskToolTest {
  protected:
    // One song, named and titled in Windows-1252, with an intro of a quarter second.
    void writeDisk(const std::string& fileName, const std::string& title) {
        content::DiskDescription disk;
        disk.title = "Caf\xe9";
        disk.songs.push_back({.fileName = fileName, .title = title, .isStream = false, .moduleFlags = 0});
        content::LayerRecord layer;
        layer.intervals.push_back({0, 11025});
        disk.scenes.push_back({{layer}});
        writeArchive("disk.mdp", disk, {});
    }
};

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

TEST_F(MessageText, FileNamesInEitherEncodingAndControlCharactersAreShownReadably) {
    write("\xe9t\xe9.mod", "not a song");
    write("jos\u00e9.mod", "not a song either");
    write("bell\x07\x1b[2J.mod", "nor this");
    const Result probe = mdtool({"probe", "\xe9t\xe9.mod", "jos\u00e9.mod", "bell\x07\x1b[2J.mod"});
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_TRUE(contains(probe.err, "mdtool: \u00e9t\u00e9.mod: not a module")) << probe.err;
    EXPECT_TRUE(contains(probe.err, "mdtool: jos\u00e9.mod: not a module")) << probe.err;
    EXPECT_TRUE(contains(probe.err, "mdtool: bell\\x07\\x1B[2J.mod: not a module")) << probe.err;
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
