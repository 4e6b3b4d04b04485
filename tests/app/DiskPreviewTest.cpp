// Previews: frames of a disk drawn off screen at a song time, with the scenes the player would
// show then, and clear errors for what cannot be previewed.

#include "appTestSupport.h"

#include "../host/audio/proTrackerWriter.h"
#include "app/DiskPreview.h"

namespace {

using namespace apptest;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kWhite = 0xFFFFFF;

constexpr std::uint32_t kBlack = 0x000000;

// A scene showing the texture over the whole screen, or over one half.
enum class Area { Whole, Left, Right };
content::SceneRecord sceneOf(std::int32_t texture, std::int32_t start, std::int32_t end, Area area = Area::Whole) {
    content::LayerRecord layer;
    layer.intervals.push_back({start, end});
    content::ImageEffectRecord image;
    image.texture = texture;
    if (area != Area::Whole) {
        image.x = area == Area::Left ? -1.0f : 0.0f;
        image.width = 1.0f;
    }
    layer.effects.emplace_back(image);
    return content::SceneRecord{{layer}};
}

// The intro (green, whole screen) lasts half a second; the main screen turns its right half white
// from its second second on; song 0's scene shows red on the left half, song 1's blue.
class Previews : public ::testing::Test {
  protected:
    void SetUp() override {
        content::DiskDescription disk;
        disk.songs = {{.fileName = "one.mod", .title = "One", .isStream = false, .moduleFlags = 0},
                      {.fileName = "two.mod", .title = "Two", .isStream = false, .moduleFlags = 0}};
        disk.textures = {"red.png", "blue.png", "green.png", "white.png"};
        disk.scenes = {sceneOf(2, 0, 22050), sceneOf(3, 2 * 44100, 20 * 44100, Area::Right),
                       sceneOf(0, 0, 441000, Area::Left), sceneOf(1, 0, 441000, Area::Left)};
        folder.writeDisk(disk, {{"red.png", solidPng(4, 4, kRed)},
                                {"blue.png", solidPng(4, 4, kBlue)},
                                {"green.png", solidPng(4, 4, kGreen)},
                                {"white.png", solidPng(4, 4, kWhite)}});
        testmedia::ProTrackerSong song;
        song.rows = 64;
        song.speed = 6; // 64 x 6 x 882 frames: almost 8 seconds
        ASSERT_TRUE(testmedia::writeProTrackerModule(folder.path("music/one.mod"), song));
        ASSERT_TRUE(testmedia::writeProTrackerModule(folder.path("music/two.mod"), song));
    }

    // The pixels in the middle of the left and right halves of each frame, and the frames' size
    // and song times.
    struct Shot {
        std::vector<std::uint32_t> lefts;
        std::vector<std::uint32_t> rights;
        std::vector<double> seconds;
        std::uint32_t width = 0, height = 0;
    };
    bool preview(const app::PreviewOptions& options, Shot& shot, std::string& error) {
        return app::renderPreview(folder.archivePath(), options, [&](const app::PreviewFrame& frame, std::string&) {
            shot.width = frame.width;
            shot.height = frame.height;
            shot.seconds.push_back(frame.seconds);
            const std::uint32_t* row = frame.pixels + (frame.height / 2) * frame.width;
            shot.lefts.push_back(row[frame.width / 4] & 0xFFFFFF);
            shot.rights.push_back(row[frame.width * 3 / 4] & 0xFFFFFF);
            return true;
        }, error);
    }
    // The left and right pixels at a song time.
    std::pair<std::uint32_t, std::uint32_t> at(double seconds, std::int32_t song = 0) {
        Shot shot;
        std::string error;
        app::PreviewOptions options;
        options.song = song;
        options.seconds = seconds;
        options.width = 32;
        options.height = 18;
        EXPECT_TRUE(preview(options, shot, error)) << error;
        if (shot.lefts.empty())
            return {0xDEAD, 0xDEAD};
        return {shot.lefts[0], shot.rights[0]};
    }

    DiskFolder folder;
};

TEST_F(Previews, ShowTheScenesOfTheMomentAsThePlayerWould) {
    using Pixels = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(at(0.0), Pixels(kGreen, kGreen)) << "the intro first";
    EXPECT_EQ(at(0.5), Pixels(kGreen, kGreen)) << "up to and including its length";
    EXPECT_EQ(at(1.0), Pixels(kRed, kBlack)) << "song 0's scene after the intro";
    // The main screen's clock starts when the intro ends: its layer from 2 s on shows from song
    // time 2.5 s.
    EXPECT_EQ(at(2.4), Pixels(kRed, kBlack));
    EXPECT_EQ(at(2.6), Pixels(kRed, kWhite));
    EXPECT_EQ(at(0.1, 1), Pixels(kBlue, kBlack)) << "a later song comes after the intro";
    EXPECT_EQ(at(2.1, 1), Pixels(kBlue, kWhite));
    EXPECT_EQ(at(9.0).first, kBlue) << "song 0 has ended and the player moved on";
}

TEST_F(Previews, DrawSequencesAtTheDisksOwnSizeByDefault) {
    Shot shot;
    std::string error;
    app::PreviewOptions options;
    options.seconds = 0.25;
    options.frames = 3;
    options.everySeconds = 0.25;
    ASSERT_TRUE(preview(options, shot, error)) << error;
    EXPECT_EQ(shot.width, 853u);
    EXPECT_EQ(shot.height, 480u);
    EXPECT_EQ(shot.lefts, (std::vector<std::uint32_t>{kGreen, kGreen, kRed}));
    EXPECT_EQ(shot.seconds, (std::vector<double>{0.25, 0.5, 0.75}));
}

// Songs are found beside each disk's archive, not in the working directory, which a preview leaves
// alone: two disks previewed one after the other from elsewhere each play their own song.
TEST_F(Previews, FindEachDisksSongsBesideItsArchiveWhateverTheWorkingDirectory) {
    DiskFolder other("other");
    content::DiskDescription disk;
    disk.songs = {{.fileName = "one.mod", .title = "One", .isStream = false, .moduleFlags = 0}};
    disk.textures = {"blue.png"};
    disk.scenes = {sceneOf(0, 0, 0, Area::Right), content::SceneRecord{}, sceneOf(0, 0, 441000, Area::Left)};
    other.writeDisk(disk, {{"blue.png", solidPng(4, 4, kBlue)}});
    testmedia::ProTrackerSong song;
    song.rows = 64;
    song.speed = 6;
    ASSERT_TRUE(testmedia::writeProTrackerModule(other.path("music/one.mod"), song));

    DiskFolder elsewhere("elsewhere"); // a working directory with a "music" folder of its own, empty
    const std::filesystem::path before = std::filesystem::current_path();
    std::error_code moved;
    std::filesystem::current_path(elsewhere.dir(), moved);
    ASSERT_FALSE(moved) << moved.message();
    using Pixels = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(at(1.0), Pixels(kRed, kBlack)) << "the first disk's song plays: its intro has ended";

    std::string error;
    std::uint32_t left = 0;
    std::string workingDirectory;
    app::PreviewOptions options;
    options.seconds = 1.0;
    options.width = 32;
    options.height = 18;
    EXPECT_TRUE(app::renderPreview(
        other.archivePath(), options,
        [&](const app::PreviewFrame& frame, std::string&) {
            left = frame.pixels[(frame.height / 2) * frame.width + frame.width / 4] & 0xFFFFFF;
            workingDirectory = std::filesystem::current_path().string();
            return true;
        },
        error))
        << error;
    EXPECT_EQ(left, kBlue) << "the second disk's song plays";
    EXPECT_EQ(workingDirectory, elsewhere.dir()) << "the preview leaves the working directory alone";
    std::filesystem::current_path(before, moved);
    EXPECT_FALSE(moved) << moved.message();
}

TEST_F(Previews, SayWhatCannotBePreviewed) {
    Shot shot;
    std::string error;
    app::PreviewOptions options;
    options.song = 2;
    EXPECT_FALSE(preview(options, shot, error));
    EXPECT_EQ(error, "there is no song 2: the disk has 2 songs");

    options = {};
    options.seconds = -1.0;
    EXPECT_FALSE(preview(options, shot, error));
    EXPECT_NE(error.find("between 0 and 86400 seconds"), std::string::npos) << error;

    options = {};
    options.width = 64;
    EXPECT_FALSE(preview(options, shot, error));
    EXPECT_EQ(error, "give both the width and the height, or neither");

    EXPECT_FALSE(app::renderPreview(folder.path("absent.mdp"), {}, [](const app::PreviewFrame&, std::string&) {
        return true;
    }, error));
    EXPECT_NE(error.find("absent.mdp"), std::string::npos) << error;

    // A sink that refuses a frame ends the preview with its reason.
    options = {};
    options.frames = 5;
    int frames = 0;
    EXPECT_FALSE(app::renderPreview(folder.archivePath(), options, [&](const app::PreviewFrame&, std::string& why) {
        why = "disk full";
        return ++frames < 2;
    }, error));
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(error, "disk full");
    EXPECT_TRUE(shot.lefts.empty());
}

} // namespace
