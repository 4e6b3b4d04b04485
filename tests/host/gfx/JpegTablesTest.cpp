// The screen for Huffman tables the JPEG decoder cannot hold: it must find every table segment the
// decoder reads (before the frame, between scans, after fill bytes) and only those.

#include "host/gfx/jpegTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A segment: marker, big-endian length (counting itself), payload.
Bytes segment(unsigned char marker, const Bytes& payload) {
    const std::size_t length = payload.size() + 2;
    return Bytes{0xFF, marker, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)} +
           payload;
}

// One table of a Huffman table segment: class and slot, then `codes` codes of 16 bits (the
// count of one length is a byte, so they are spread over the lengths 9 to 16).
Bytes table(unsigned char classAndSlot, int codes) {
    Bytes bytes{classAndSlot};
    int left = codes;
    for (int bits = 1; bits <= 16; ++bits) {
        const int here = bits < 9 ? 0 : bits == 16 ? left : std::min(left, 255);
        bytes.push_back(static_cast<unsigned char>(here));
        left -= here;
    }
    for (int i = 0; i < codes; ++i)
        bytes.push_back(static_cast<unsigned char>(i));
    return bytes;
}

const Bytes kStart = {0xFF, 0xD8};
const Bytes kEnd = {0xFF, 0xD9};
const Bytes kFrame = segment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0});
const Bytes kScanHeader = segment(0xDA, {1, 1, 0x00, 0, 63, 0});
// Entropy-coded data with a stuffed 0xFF, fill bytes and a restart marker: none of it a segment.
const Bytes kScanData = {0x12, 0xFF, 0x00, 0xC4, 0xFF, 0xFF, 0xD0, 0xFF, 0x00, 0x34};

Bytes huffman(int codes) {
    return segment(0xC4, table(0x00, codes));
}

TEST(JpegTables, RefusesExactlyTheFilesWithATableOfMoreThan256Codes) {
    const struct {
        const char* what;
        Bytes file;
        bool fits;
    } cases[] = {
        {"tables of 1 and 256 codes",
         kStart + huffman(1) + huffman(256) + kFrame + kScanHeader + kScanData + kEnd, true},
        {"257 codes before the frame", kStart + huffman(257) + kFrame + kScanHeader + kScanData + kEnd,
         false},
        {"4080 codes, the most a table can declare", kStart + huffman(4080) + kFrame + kEnd, false},
        {"the second table of a segment too large",
         kStart + segment(0xC4, table(0x00, 2) + table(0x13, 300)) + kFrame + kEnd, false},
        {"too large after the frame", kStart + kFrame + huffman(300) + kScanHeader + kScanData + kEnd, false},
        {"too large after a scan", kStart + kFrame + kScanHeader + kScanData + huffman(300) + kEnd, false},
        {"too large after fill bytes", kStart + Bytes{0xFF, 0xFF} + huffman(300) + kFrame + kEnd, false},
        {"too large after junk before the frame", kStart + Bytes{1, 2, 3} + huffman(300) + kFrame + kEnd,
         false},
        {"too large, its segment length too short", kStart + Bytes{0xFF, 0xC4, 0, 19} + table(0, 300) + kEnd,
         false},
        // The decoder reads the missing bytes as 0.
        {"cut short in the counts", kStart + Bytes{0xFF, 0xC4, 0x01, 0x40, 0x00, 0x80, 0x02}, true},
        {"cut short in the counts, too large", kStart + Bytes{0xFF, 0xC4, 0x01, 0x40, 0x00, 0xFF, 0x02},
         false},
        {"too large inside an application segment",
         kStart + segment(0xE1, huffman(300)) + kFrame + kScanHeader + kScanData + kEnd, true},
        {"too large inside a comment", kStart + segment(0xFE, huffman(300)) + kFrame + kEnd, true},
        {"too large after the end of the image",
         kStart + kFrame + kScanHeader + kScanData + kEnd + huffman(300), true},
        {"too large, but not a JPEG file", Bytes{0x89, 'P', 'N', 'G'} + huffman(300), true},
        {"an empty file", Bytes{}, true},
        {"only a start of image", kStart, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::gfx::jpegHuffmanTablesFit(c.file.data(), c.file.size()), c.fits) << c.what;
}

} // namespace
