#pragma once
// Disk-making helpers for the tests of build, dump and check: small images and songs written by
// hand, archives written with the content writer, and the configuration entry read back.

#include "content/ConfigurationWriter.h"
#include "content/DiskArchiveWriter.h"
#include "host/audio/proTrackerWriter.h"
#include "toolTestSupport.h"
#include "vfs/ZipArchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tooltest {

// A 2 x 2 pixel, 24-bit BMP whose pixels depend on `seed`, so that images differ.
inline std::string bmpImage(std::uint8_t seed = 0) {
    std::string bytes = {
        'B', 'M', 70, 0, 0,  0, 0, 0, 0, 0, 54, 0, 0, 0,        // file header: 70 bytes, pixels at 54
        40,  0,   0,  0, 2,  0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0, // 2 x 2, one plane, 24 bits
        0,   0,   0,  0, 16, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, // no compression, 16 bytes
        0,   0,   0,  0, 0,  0, 0, 0};
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 6; ++i)
            bytes.push_back(char(seed + 40 * row + i));
        bytes.append(2, '\0'); // rows padded to 4 bytes
    }
    return bytes;
}

inline std::string moduleSong() {
    const std::vector<std::uint8_t> bytes = testmedia::proTrackerModule({});
    return std::string(bytes.begin(), bytes.end());
}

// A 16-bit stereo PCM WAV of a tenth of a second of silence.
inline std::string waveSong() {
    constexpr std::uint32_t kDataBytes = 4410 * 4;
    std::string bytes = "RIFF";
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(char(value >> (8 * i)));
    };
    put(36 + kDataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(44100, 4);
    put(44100 * 4, 4);
    put(4, 2);
    put(16, 2);
    bytes += "data";
    put(kDataBytes, 4);
    bytes.append(kDataBytes, '\0');
    return bytes;
}

inline std::vector<std::uint8_t> toBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class DiskToolTest : public ToolTest {
  protected:
    // Writes an archive without the writer's checks: the content of another authoring tool.
    void writeArchive(const std::string& name, const content::DiskDescription& disk,
                      const std::vector<content::ArchiveEntry>& entries) {
        const content::DiskArchiveResult result =
            content::writeDiskArchive(path(name), disk, entries, content::ContentChecks::Skip);
        ASSERT_TRUE(result.ok()) << result.problems[0].where << ": " << result.problems[0].what;
    }

    // The bytes of an archive's configuration entry, or empty.
    std::vector<std::uint8_t> configurationOf(const std::string& archiveName) {
        const Result cat = mdtool({"cat", archiveName, content::kConfigurationEntryName});
        EXPECT_EQ(cat.exitCode, 0) << cat.err;
        return toBytes(cat.out);
    }

    // A stand-in for the player, so that build has something to copy.
    std::string fakePlayer() {
        write("player/musicdisk", "#!/bin/sh\n");
        return path("player/musicdisk");
    }

    Result build(const std::string& yaml, const std::string& out) {
        return mdtool({"build", yaml, "-o", out, "--player", fakePlayer()});
    }

    // dump, then build of the dump: the configuration must come back byte for byte.
    void expectDumpRebuildsIdentically(const std::string& archiveName,
                                       const std::vector<std::uint8_t>& expected) {
        const Result dump = mdtool({"dump", archiveName, "-o", "dumped"});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        const Result built = build("dumped/disk.yaml", "rebuilt/disk");
        ASSERT_EQ(built.exitCode, 0) << built.err << "\n" << read("dumped/disk.yaml");
        EXPECT_EQ(configurationOf("rebuilt/disk.mdp"), expected) << read("dumped/disk.yaml");
    }
};

} // namespace tooltest
