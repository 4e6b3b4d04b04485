// readLine through buffered channels of every size and through deflated archive entries: the
// same lines and positions as a direct read, whichever way the byte after a lone CR goes back.

#include "vfs/MemoryStream.h"
#include "vfs/ZipArchive.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace vfs;
using namespace vfs::testing;

namespace {

// What one readLine call answers.
struct LineRead {
    std::int32_t result;
    std::string text;
    std::uint64_t position; // channel.tell() after the call
    bool operator==(const LineRead&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LineRead& read) {
    return out << read.result << " \"" << read.text << "\" at " << read.position;
}

// Lines of 0 to 40 characters ended by CR, LF or CR LF at random, and what readLine must answer
// for each, then the end.
struct LineText {
    std::string bytes;
    std::vector<LineRead> expected;
};

LineText makeLineText(int lines, std::uint32_t seed) {
    static const char* const kEnds[] = {"\r", "\n", "\r\n"};
    std::mt19937 random(seed);
    LineText text;
    bool afterCr = false;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        const std::uint32_t length = random() % 41;
        for (std::uint32_t k = 0; k < length; ++k)
            line += char('a' + (i + k) % 26);
        std::string end = kEnds[random() % 3];
        if (afterCr && line.empty() && end == "\n")
            end = "\r\n"; // CR then LF would be a single CR LF
        text.bytes += line + end;
        afterCr = end == "\r";
        text.expected.push_back({std::int32_t(line.size()), line, text.bytes.size()});
    }
    text.expected.push_back({-2, "", text.bytes.size()});
    return text;
}

std::vector<LineRead> readLines(Stream& stream, std::size_t limit) {
    std::vector<LineRead> reads;
    char line[kLineBufferBytes];
    while (reads.size() < limit) {
        const std::int32_t result = stream.readLine(line);
        reads.push_back({result, line, stream.channel().tell()});
        if (result == -2)
            break;
    }
    return reads;
}

} // namespace

TEST(ReadLine, GivesTheSameLinesAndPositionsThroughEveryChannelAndEntry) {
    const LineText text = makeLineText(700, 11);
    const std::size_t limit = text.expected.size() + 5;
    const std::string archive = buildZip({{.name = "frames.txt", .data = text.bytes, .method = 8}}).bytes;
    // Read buffers of 1 byte are bypassed; the others end in every place of a line over the text.
    for (const std::uint32_t bufferBytes : {0u, 1u, 2u, 3u, 7u, 64u, 4096u, 32768u}) {
        std::optional<ScopedBufferedChannels> channels;
        if (bufferBytes > 0)
            channels.emplace(bufferBytes, bufferBytes);
        const std::string where = bufferBytes ? std::to_string(bufferBytes) + "-byte buffer" : "direct";

        MemoryStream memory;
        ASSERT_TRUE(memory.openPointer(text.bytes.data(), text.bytes.size()));
        EXPECT_EQ(readLines(memory, limit), text.expected) << "memory, " << where;

        StringStream file(archive);
        ZipArchive zip;
        ASSERT_TRUE(zip.attach(file));
        std::unique_ptr<Stream> entry(zip.openEntry(*zip.entryAt(0)));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(readLines(*entry, limit), text.expected) << "deflated entry, " << where;
        entry->close();
    }
}

TEST(ReadLine, ReadsACrOnlyFrameListInOnePassOverTheCompressedData) {
    std::string frames;
    for (int i = 0; i < 5000; ++i)
        frames += "frames/frame" + std::to_string(i) + ".png\r";
    const BuiltArchive built = buildZip({{.name = "frames.txt", .data = frames, .method = 8}});
    const std::uint64_t compressed = read32(built.bytes, 18);
    ScopedBufferedChannels channels(32768, 32768);
    StringStream file(built.bytes);
    ZipArchive zip;
    ASSERT_TRUE(zip.attach(file));
    std::unique_ptr<Stream> entry(zip.openEntry(*zip.entryAt(0)));
    ASSERT_NE(entry, nullptr);

    const std::uint64_t readBefore = file.bytesRead();
    char line[kLineBufferBytes];
    int lines = 0;
    std::string last;
    while (entry->readLine(line) >= 0) {
        ++lines;
        last = line;
    }
    EXPECT_EQ(lines, 5000);
    EXPECT_EQ(last, "frames/frame4999.png");
    EXPECT_EQ(entry->channel().tell(), frames.size());
    // The inflater fetches 65536 bytes at a time: one pass over the data reads at most that much
    // beyond it. Starting over for each line would read gigabytes.
    EXPECT_LE(file.bytesRead() - readBefore, compressed + 2 * 65536);
    entry->close();
}
