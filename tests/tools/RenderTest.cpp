// mdtool render: pictures of a disk drawn off screen, written as PNG, and the usage errors.

#include "diskTestSupport.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

using namespace tooltest;

// Fixture with a three-scene disk and its song, plus a loader that decodes a PNG into RGB bytes
// for pixel checks.
class Render : public DiskToolTest {
  protected:
    // A disk whose intro (a quarter second) shows image 0 and whose song scene shows image 1.
    void SetUp() override {
        // The base setup runs first, before any file of the disk is written.
        DiskToolTest::SetUp();
        content::DiskDescription disk;
        disk.songs.push_back({.fileName = "song.mod", .title = "Song", .isStream = false, .moduleFlags = 0});
        disk.textures = {"first.bmp", "second.bmp"};
        // Scene 0 shows texture 0, scene 1 has no layer, and scene 2 shows texture 1. The
        // intervals are in frames at 44100 Hz: 11025 is the intro's quarter second and 441000 is
        // ten seconds.
        for (std::int32_t texture : {0, -1, 1}) {
            content::SceneRecord scene;
            if (texture >= 0) {
                content::LayerRecord layer;
                layer.intervals.push_back({0, texture == 0 ? 11025 : 441000});
                content::ImageEffectRecord image;
                image.texture = texture;
                layer.effects.emplace_back(image);
                scene.layers.push_back(layer);
            }
            disk.scenes.push_back(scene);
        }
        // The two images come from different bmpImage arguments, and the checks below expect their
        // pixels to differ.
        writeArchive("disk.mdp", disk, {{"first.bmp", toBytes(bmpImage(10))}, {"second.bmp", toBytes(bmpImage(200))}});
        write("music/song.mod", moduleSong());
    }

    // The picture's pixel (x, y) as 0xRRGGBB, with its size; 0 size when it cannot be read.
    struct Picture {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        [[nodiscard]] std::uint32_t at(int x, int y) const {
            // Row-major, 3 bytes a pixel. There is no bounds check, so the picture must have
            // loaded and (x, y) must lie inside it.
            const unsigned char* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        }
    };
    Picture picture(const std::string& name) {
        Picture result;
        int channels = 0;
        // The last argument 3 makes stb_image return RGB whatever the file holds; channels
        // receives the file's own count.
        unsigned char* pixels = stbi_load(path(name).c_str(), &result.width, &result.height, &channels, 3);
        if (pixels) {
            result.rgb.assign(pixels, pixels + std::size_t(result.width) * std::size_t(result.height) * 3);
            stbi_image_free(pixels);
        } else {
            // The size is reset on failure so a picture that did not load reads as 0 by 0.
            result.width = result.height = 0;
        }
        return result;
    }
};

TEST_F(Render, WritesTheFrameOfTheMomentAsPng) {
    // 0.1 s falls inside the intro's quarter second. "1.5s" with its unit lands in the song scene.
    const Result intro = mdtool({"render", "disk.mdp", "--time", "0.1", "--size", "64x36", "-o", "intro.png"});
    ASSERT_EQ(intro.exitCode, 0) << intro.err;
    const Result song = mdtool({"render", "disk.mdp", "--time", "1.5s", "--size", "64x36", "-o", "song.png"});
    ASSERT_EQ(song.exitCode, 0) << song.err;
    const Picture first = picture("intro.png");
    const Picture second = picture("song.png");
    ASSERT_EQ(first.width, 64);
    ASSERT_EQ(first.height, 36);
    ASSERT_EQ(second.width, 64);
    EXPECT_NE(first.at(32, 18), second.at(32, 18)) << "the intro's image, then the song scene's";
    // Neither pixel may be black, so each frame drew its image.
    EXPECT_NE(first.at(32, 18), 0u);
    EXPECT_NE(second.at(32, 18), 0u);
}

TEST_F(Render, WritesNumberedSequencesAtTheDisksSize) {
    const Result result =
        mdtool({"render", "disk.mdp", "--time", "0", "--frames", "3", "--every", "0.2", "-o", "shots/frame.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char* name : {"shots/frame-000.png", "shots/frame-001.png", "shots/frame-002.png"}) {
        const Picture shot = picture(name);
        EXPECT_EQ(shot.width, 853) << name;
        EXPECT_EQ(shot.height, 480) << name;
    }
    // Frame 0 is inside the quarter-second intro and frame 2, at 0.4 s, is past it, so their
    // centres differ.
    EXPECT_NE(picture("shots/frame-000.png").at(400, 240), picture("shots/frame-002.png").at(400, 240));
}

TEST_F(Render, SaysWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each message is matched as a substring of the error output.
    const std::vector<Case> cases = {
        {{"render", "disk.mdp", "-o", "x.png"}, "--time is missing"},
        {{"render", "disk.mdp", "--time", "soon", "-o", "x.png"}, "--time 'soon' is not a time"},
        {{"render", "disk.mdp", "--time", "1", "--size", "64by36", "-o", "x.png"}, "--size '64by36'"},
        {{"render", "disk.mdp", "--time", "1", "--frames", "3", "-o", "x.png"}, "--frames needs --every"},
        {{"render", "disk.mdp", "--time", "1", "--song", "4", "-o", "x.png"}, "there is no song 4: the disk has 1 song"},
        {{"render", "absent.mdp", "--time", "1", "-o", "x.png"}, "absent.mdp"},
        {{"render", "disk.mdp", "--time", "1", "--colour", "red", "-o", "x.png"}, "unknown option '--colour'"},
    };
    for (const Case& c : cases) {
        const Result result = mdtool(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // No failing case may leave the output file behind.
    EXPECT_FALSE(std::filesystem::exists(path("x.png")));
}

} // namespace
