#pragma once
// The fixture of the mdtool tests: archives checked entry by entry through ls and cat.

#include "toolTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tooltest {

class MdtoolTest : public tooltest::ToolTest {
  protected:
    // Every entry of `archive` reads back as `entries` says, and ls lists each with its CRC-32.
    void expectEntries(const std::string& archive,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
        const Result listing = mdtool({"ls", archive});
        ASSERT_EQ(listing.exitCode, 0) << listing.err;
        for (const auto& [name, bytes] : entries) {
            const Result content = mdtool({"cat", archive, name});
            EXPECT_EQ(content.exitCode, 0) << name << ": " << content.err;
            EXPECT_EQ(content.out, bytes) << name;
            char row[128];
            std::snprintf(row, sizeof row, " %12zu  %08lX  %s\n", bytes.size(),
                          crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())),
                          name.c_str());
            EXPECT_NE(listing.out.find(row), std::string::npos) << "no row '" << row << "' in\n"
                                                                << listing.out;
        }
        char count[32];
        std::snprintf(count, sizeof count, "\n%zu %s\n", entries.size(),
                      entries.size() == 1 ? "entry" : "entries");
        EXPECT_NE(listing.out.find(count), std::string::npos) << listing.out;
    }

    // Adds a text, a 200000-byte binary (as "data/blob.bin", its bytes in `blob`) and an empty
    // file to a new "disk.mdp", and checks every entry reads back. Call it through
    // ASSERT_NO_FATAL_FAILURE: a failed add ends the test.
    void addThreeFilesAndReadThemBack(std::string& blob);
};

inline std::string binaryBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char(i % 1000 < 300 ? 'r' : state >> 24); // partly compressible
    }
    return bytes;
}

inline const std::string kText = "musicdisk content\nline two\n";

inline void MdtoolTest::addThreeFilesAndReadThemBack(std::string& blob) {
    blob = binaryBytes(200000);
    write("text.txt", kText);
    write("in/blob.bin", blob);
    write("empty", "");
    ASSERT_EQ(mdtool({"add", "disk.mdp", "text.txt"}).exitCode, 0) << "creates the archive";
    ASSERT_EQ(mdtool({"add", "disk.mdp", dir_ + "/in/blob.bin", "data/blob.bin"}).exitCode, 0);
    const Result added = mdtool({"add", "disk.mdp", "empty"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "");

    expectEntries("disk.mdp", {{"text.txt", kText}, {"data/blob.bin", blob}, {"empty", ""}});
    EXPECT_NE(mdtool({"ls", "disk.mdp"}).out.find("deflate"), std::string::npos);
    EXPECT_EQ(mdtool({"cat", "disk.mdp", "DATA\\Blob.bin"}).out, blob) << "names match as the player finds them";
}

} // namespace tooltest
