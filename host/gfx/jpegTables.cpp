#include "host/gfx/jpegTables.h"

namespace host::gfx {

namespace {

constexpr int kNoMarker = 0xFF; // what a marker read gives where the data holds none
constexpr int kMostCodes = 256; // symbols a decoder table holds

constexpr bool isStartOfImage(int marker) {
    return marker == 0xD8;
}
constexpr bool isEndOfImage(int marker) {
    return marker == 0xD9;
}
constexpr bool isStartOfScan(int marker) {
    return marker == 0xDA;
}
constexpr bool isHuffmanTables(int marker) {
    return marker == 0xC4;
}
constexpr bool isRestart(int marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

// Reads bytes as the decoder does: past the end every byte reads as 0.
class ByteReader {
  public:
    ByteReader(const unsigned char* data, std::size_t size) : data(data), size(size) {}

    bool atEnd() const { return position >= size; }
    int get8() { return position < size ? data[position++] : 0; }
    int get16() {
        const int high = get8();
        return high << 8 | get8();
    }
    void skip(long count) {
        if (count > 0)
            position = std::size_t(count) < size - position ? position + std::size_t(count) : size;
    }

    // A marker where one must start: 0xFF, any fill bytes 0xFF, then the code; kNoMarker where the
    // next byte is not 0xFF.
    int marker() {
        if (get8() != 0xFF)
            return kNoMarker;
        int code = 0xFF;
        while (code == 0xFF && !atEnd())
            code = get8();
        return code == 0xFF ? 0 : code;
    }

    // Past a scan's entropy-coded data to the marker that ends it: a 0xFF followed by 0 is a data
    // byte and a restart marker belongs to the scan. kNoMarker at the end of the data.
    int markerAfterScan() {
        while (!atEnd()) {
            if (get8() != 0xFF)
                continue;
            int code = 0xFF;
            while (code == 0xFF && !atEnd())
                code = get8();
            if (code != 0 && code != 0xFF && !isRestart(code))
                return code;
        }
        return kNoMarker;
    }

  private:
    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
};

// One Huffman table segment, read as the decoder reads it: the tables follow one another until
// the length is used up, each read in full even where the length runs out first. False when a
// table declares more codes than a decoder table holds.
bool huffmanSegmentFits(ByteReader& in) {
    long left = long(in.get16()) - 2; // bytes
    while (left > 0) {
        const int classAndSlot = in.get8();
        if (classAndSlot >> 4 > 1 || (classAndSlot & 15) > 3)
            return true; // the decoder refuses the file here, before it builds anything
        int codes = 0;
        for (int bits = 1; bits <= 16; ++bits)
            codes += in.get8();
        if (codes > kMostCodes)
            return false;
        in.skip(codes); // the symbols
        left -= 17 + codes;
    }
    return true;
}

} // namespace

bool jpegHuffmanTablesFit(const unsigned char* data, std::size_t size) {
    if (!data)
        return true;
    ByteReader in(data, size);
    if (!isStartOfImage(in.marker()))
        return true; // not a JPEG file
    // Each pass takes one marker and what belongs to it. Where the decoder gives up on a file
    // (junk between segments after the frame header, an unknown marker, a length that disagrees
    // with the content) this walk goes on as best it can: it may then look at segments the decoder
    // never reaches, never the other way round, and the file is refused either way.
    int marker = in.marker();
    for (;;) {
        if (isEndOfImage(marker))
            return true; // the decoder reads nothing after this
        if (isHuffmanTables(marker)) {
            if (!huffmanSegmentFits(in))
                return false;
        } else if (isStartOfScan(marker)) {
            in.skip(long(in.get16()) - 2); // the scan header
            marker = in.markerAfterScan();
            continue;
        } else if (marker != kNoMarker && marker != 0 && !isRestart(marker)) {
            in.skip(long(in.get16()) - 2); // a segment with its length
        }
        if (in.atEnd())
            return true;
        marker = in.marker();
    }
}

} // namespace host::gfx
