// mdtool probe: runs the real program on song files, some of them made by other tools.

#include "host/audio/proTrackerWriter.h"
#include "toolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


namespace {

using tooltest::Result;

// Runs the real mdtool probe on song files and adds a writer of minimal 16-bit PCM WAV files.
class ProbeTest : public tooltest::ToolTest {
  protected:
    Result probe(const std::vector<std::string>& files) {
        std::vector<std::string> arguments{"probe"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        // Runs MDTOOL_PATH with "probe" and the file names in order as its arguments.
        return run(MDTOOL_PATH, arguments);
    }
    // A 16-bit PCM WAV of silence, written by hand.
    void writeWave(const std::string& name, std::uint32_t rate, std::uint16_t channels,
                   std::uint32_t frames) {
        // Two bytes per sample and channel. For example, 22050 mono frames give 44100 data bytes.
        const std::uint32_t dataBytes = frames * channels * 2;
        std::string bytes;
        // Both writers emit little-endian bytes, as RIFF requires.
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(char(v >> (8 * i)));
        };
        auto put16 = [&](std::uint16_t v) {
            bytes.push_back(char(v));
            bytes.push_back(char(v >> 8));
        };
        bytes += "RIFF";
        // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt
        // chunk with its header and 8 for the data chunk header, 36 in all, plus the data.
        put32(36 + dataBytes);
        bytes += "WAVEfmt ";
        put32(16);
        put16(1); // PCM
        put16(channels);
        put32(rate);
        // Byte rate, then block align: the bytes of one second and of one frame.
        put32(rate * channels * 2);
        put16(std::uint16_t(channels * 2));
        put16(16);
        bytes += "data";
        put32(dataBytes);
        bytes.append(dataBytes, '\0');
        // The temporary stream is flushed and closed at the end of this statement, before probe
        // reads the file.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ProbeTest, ReportsModulesAndStreamsAndDecodesThemWhole) {
    ASSERT_TRUE(testmedia::writeProTrackerModule(path("song.mod"), {.rows = 16, .voices = 4}));
    writeWave("voice.wav", 22050, 1, 22050);
    const Result result = probe({"song.mod", "voice.wav"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // probe prints each file's report under a line with its name. Splitting at the second file's
    // name line separates the module's report from the stream's.
    const std::size_t second = result.out.find("voice.wav\n");
    ASSERT_NE(second, std::string::npos) << result.out;
    const std::string module = result.out.substr(0, second);
    const std::string stream = result.out.substr(second);
    EXPECT_TRUE(contains(module, "kind:     module\n")) << module;
    EXPECT_TRUE(contains(module, "format:   mod")) << module;
    EXPECT_TRUE(contains(module, "channels: 4\n")) << module;
    // 14112 frames at 44100 Hz are 0.320 s.
    EXPECT_TRUE(contains(module, "length:   0.320 s (14112 frames)\n")) << module;
    EXPECT_TRUE(contains(module, "decoded:  14112 frames in ")) << module;
    EXPECT_TRUE(contains(module, "x real time\n")) << module;
    EXPECT_TRUE(contains(stream, "kind:     stream\n")) << stream;
    EXPECT_TRUE(contains(stream, "format:   WAV (Microsoft), Signed 16 bit PCM\n")) << stream;
    EXPECT_TRUE(contains(stream, "channels: 1\n")) << stream;
    // The 22050 frames of the file last 1 s, which at the 44100 Hz output rate is 44100 frames.
    EXPECT_TRUE(contains(stream, "rate:     22050 Hz, played at 44100 Hz\n")) << stream;
    EXPECT_TRUE(contains(stream, "length:   1.000 s (44100 frames)\n")) << stream;
    EXPECT_TRUE(contains(stream, "decoded:  44100 frames in ")) << stream;
}

TEST_F(ProbeTest, AFileThatDoesNotLoadFailsWithoutStoppingTheOthers) {
    std::ofstream(path("notes.txt")) << "not a song\n";
    writeWave("tone.wav", 44100, 2, 100);
    // A file that fails to load is reported on the error stream and the exit code becomes 1, yet
    // the files after it are still probed and reported on standard output.
    const Result result = probe({"notes.txt", "missing.xm", "tone.wav"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(contains(result.err, "notes.txt")) << result.err;
    EXPECT_TRUE(contains(result.err, "missing.xm")) << result.err;
    EXPECT_TRUE(contains(result.out, "tone.wav\n")) << result.out;
    EXPECT_FALSE(contains(result.out, "notes.txt")) << result.out;
}

TEST_F(ProbeTest, ReadsAStreamRenderedByTheModulePlayersOwnTool) {
    ASSERT_TRUE(testmedia::writeProTrackerModule(path("song.mod"), {.rows = 20, .voices = 2}));
    const Result render =
        run("openmpt123", {"--quiet", "--render", "--force", "--ctl", "play.at_end=stop", "song.mod"});
    // Exit code 127 is taken to mean the program is absent, so the test is skipped and does not
    // fail.
    if (render.exitCode == 127)
        GTEST_SKIP() << "openmpt123 is not installed";
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const Result result = probe({"song.mod.wav"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // openmpt123 renders 32-bit float at 48000 Hz: 0.4 s of it lasts 17640 frames here.
    EXPECT_TRUE(contains(result.out, "kind:     stream\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "rate:     48000 Hz, played at 44100 Hz\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "length:   0.400 s (17640 frames)\n")) << result.out;
}

} // namespace
