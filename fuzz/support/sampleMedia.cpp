/*
 * Builds small valid sample files in memory for the fuzz seeds. PNG, JPG, BMP and TGA come from
 * stb_image_write over one RGBA gradient, GIF is encoded by hand, and MOD or XM comes from a
 * one-pattern tracker song. WAV, FLAC and Ogg Vorbis go through libsndfile via a file in the
 * caller's scratch folder, which is read back and deleted. Ogg output then has its page serials
 * and CRCs rewritten so that the bytes repeat from run to run. An unknown image extension gives an
 * empty vector, and an unknown stream extension gives WAV.
 */
#include "sampleMedia.h"

#include "demo/trackerSong.h"

#include <sndfile.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace fuzzsupport {

namespace {

// Callback for stb's *_to_func writers, which may call it several times; each chunk is appended to
// the Bytes passed as context.
void appendTo(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// RGBA bytes, top row first: colour bands across, alpha falling from the top row to the bottom.
std::vector<std::uint8_t> pattern(int width, int height) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The max(1, …) avoids dividing by zero for a one-pixel side. With width 8, x = 3
            // gives 765 / 7 = 109 and x = 7 gives 255.
            rgba.push_back(std::uint8_t(x * 255 / std::max(1, width - 1)));
            rgba.push_back(std::uint8_t(y * 255 / std::max(1, height - 1)));
            rgba.push_back(std::uint8_t((x + y) % 2 ? 255 : 64));
            // Alpha runs from 255 on the top row to 255 − 191 = 64 on the bottom; with height 1
            // the only row is 255.
            rgba.push_back(std::uint8_t(255 - y * 191 / std::max(1, height - 1)));
        }
    return rgba;
}

// A GIF89a of four palette colours (stb writes no GIF). The LZW stream sends a clear code before
// the code table grows past 9 bits, so each pixel is one 9-bit code.
Bytes gifOf(int width, int height) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    auto word = [&gif](int value) {
        gif.push_back(std::uint8_t(value));
        gif.push_back(std::uint8_t(value >> 8));
    };
    word(width);
    word(height);
    // 0xF1 sets the global-table flag and a size field of 1, giving 2^(1+1) = 4 entries; then
    // background index 0 and aspect 0.
    gif.insert(gif.end(), {0xF1, 0, 0}); // global table of 4 colours, background 0
    // Palette entries 0 to 3: black, red, green, blue.
    gif.insert(gif.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    // Graphic control extension: 4 data bytes, packed field 1 sets the transparency flag, delay 0,
    // transparent index 3, terminator.
    gif.insert(gif.end(), {0x21, 0xF9, 4, 1, 0, 0, 3, 0}); // colour 3 is transparent
    gif.push_back(0x2C);
    word(0);
    word(0);
    word(width);
    word(height);
    gif.push_back(0); // no local table, not interlaced

    // A minimum code size of 8 makes 256 the clear code and 257 the end code, and the first codes
    // 9 bits wide.
    constexpr int kMinimumCodeBits = 8, kClear = 256, kEnd = 257;
    Bytes codes;
    std::uint32_t bits = 0, bitCount = 0;
    auto put = [&](int code) {
        // Codes are packed least significant bit first, and whole bytes are emitted while 8 or
        // more bits are pending. The first clear (0x100) emits 0x00 and leaves one bit set.
        bits |= std::uint32_t(code) << bitCount;
        for (bitCount += 9; bitCount >= 8; bitCount -= 8, bits >>= 8)
            codes.push_back(std::uint8_t(bits));
    };
    int sinceClear = 0;
    put(kClear);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A clear replaces the 250th pixel's count, so each run holds at most 249 pixels. The
            // decoder then adds at most 248 entries from 258, reaching 505, below the 9-bit limit
            // of 511.
            if (++sinceClear == 250) {
                put(kClear);
                sinceClear = 1;
            }
            // Column pairs step through the palette and shift by one per row; index 3 shows as
            // transparent.
            put((x / 2 + y) % 4);
        }
    put(kEnd);
    // Flushes the last partial byte, whose high bits are zero.
    if (bitCount)
        codes.push_back(std::uint8_t(bits));
    // The stream is stored as the code-size byte, then length-prefixed sub-blocks of at most 255
    // bytes, a zero-length block and the 0x3B trailer.
    gif.push_back(kMinimumCodeBits);
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t block = std::min<std::size_t>(255, codes.size() - at);
        gif.push_back(std::uint8_t(block));
        gif.insert(gif.end(), codes.begin() + std::ptrdiff_t(at), codes.begin() + std::ptrdiff_t(at + block));
    }
    gif.push_back(0);
    gif.push_back(0x3B);
    return gif;
}

demo::Instrument squareWave(double rate) {
    demo::Instrument square;
    square.name = "square";
    square.rate = rate;
    // One period of 64 samples, half at +0.5 and half at −0.5, looped over its whole length.
    for (int i = 0; i < 64; ++i)
        square.samples.push_back(i < 32 ? 0.5f : -0.5f);
    square.loopStart = 0;
    square.loopLength = 64;
    square.envelope = {{0, 64}, {8, 40}, {24, 0}};
    square.sustainPoint = 1;
    square.fadeOut = 512;
    return square;
}

demo::Instrument noiseBurst(double rate) {
    demo::Instrument noise;
    noise.name = "noise";
    noise.rate = rate;
    std::uint32_t seed = 1;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        // seed >> 16 is at most 65535, so the modulo gives −1000 to 1000, scaled to ±1 and faded
        // linearly from full level toward 1/400. The fixed seed keeps the output identical between
        // runs.
        noise.samples.push_back(float(int(seed >> 16) % 2001 - 1000) / 1000.0f * float(400 - i) / 400.0f);
    }
    noise.volume = 48;
    return noise;
}

// Gives every page of an Ogg stream the serial number 1 (libsndfile picks one at random), so that
// the same sound gives the same bytes on every run; each page's CRC is computed again.
void fixOggSerial(Bytes& ogg) {
    // MSB-first CRC-32 with polynomial 0x04C11DB7, initial value 0 and no final XOR.
    auto crcOf = [](const std::uint8_t* bytes, std::size_t size) {
        std::uint32_t crc = 0;
        for (std::size_t i = 0; i < size; ++i) {
            crc ^= std::uint32_t(bytes[i]) << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
        return crc;
    };
    // A page is a 27-byte header whose byte 26 counts the lacing values that follow; those values
    // sum to the body size. The walk stops at the first page without "OggS" or one cut short,
    // leaving the rest unchanged.
    for (std::size_t at = 0; at + 27 <= ogg.size();) {
        std::uint8_t* page = ogg.data() + at;
        const std::size_t segments = page[26];
        if (std::memcmp(page, "OggS", 4) != 0 || at + 27 + segments > ogg.size())
            return;
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i)
            size += page[27 + i];
        if (at + size > ogg.size())
            return;
        const std::uint8_t serial[4] = {1, 0, 0, 0};
        std::memcpy(page + 14, serial, 4);
        // The CRC field at offset 22 is zeroed before the CRC is computed over the whole page,
        // then stored little-endian. The serial at offset 14 is 1 in little-endian.
        std::memset(page + 22, 0, 4);
        const std::uint32_t crc = crcOf(page, size);
        for (int i = 0; i < 4; ++i)
            page[22 + i] = std::uint8_t(crc >> (8 * i));
        at += size;
    }
}

} // namespace

Bytes sampleImage(const std::string& extension, int width, int height) {
    if (extension == "gif")
        return gifOf(width, height);
    const std::vector<std::uint8_t> rgba = pattern(width, height);
    Bytes file;
    if (extension == "png")
        stbi_write_png_to_func(appendTo, &file, width, height, 4, rgba.data(), width * 4);
    else if (extension == "jpg")
        stbi_write_jpg_to_func(appendTo, &file, width, height, 4, rgba.data(), 80);
    else if (extension == "bmp")
        stbi_write_bmp_to_func(appendTo, &file, width, height, 4, rgba.data());
    else if (extension == "tga")
        stbi_write_tga_to_func(appendTo, &file, width, height, 4, rgba.data());
    return file;
}

Bytes sampleModule(const std::string& extension) {
    const bool extended = extension == "xm";
    demo::TrackerSong song;
    song.name = extended ? "fuzz seed xm" : "fuzz seed mod";
    song.channels = 4;
    const double rate = extended ? 16574.0 : demo::kModBaseRate;
    song.instruments = {squareWave(rate), noiseBurst(rate)};
    // One pattern cut short by a pattern break; it ends after 16 rows at speed 3, 0.4 seconds.
    demo::Pattern pattern(extended ? 16 : 64, 4);
    pattern.at(0, 0) = {.pitch = 60, .instrument = 1, .effect = 0xF, .parameter = 3};
    pattern.at(0, 1) = {.pitch = 48, .instrument = 2, .volume = 40};
    pattern.at(2, 0) = {.effect = 0x0, .parameter = 0x37}; // arpeggio
    pattern.at(4, 0) = {.effect = 0x1, .parameter = 0x08}; // slide up
    pattern.at(6, 0) = {.effect = 0x2, .parameter = 0x08}; // slide down
    pattern.at(8, 2) = {.pitch = 64, .instrument = 1};
    pattern.at(9, 2) = {.effect = 0x3, .parameter = 0x10};  // slide to note
    pattern.at(10, 2) = {.effect = 0x4, .parameter = 0x46}; // vibrato
    pattern.at(11, 3) = {.pitch = 55, .instrument = 2};
    pattern.at(12, 3) = {.effect = 0xA, .parameter = 0x04}; // volume slide down
    pattern.at(13, 0) = {.effect = 0xC, .parameter = 0x20}; // set volume
    if (extended)
        pattern.at(14, 0) = {.pitch = demo::kKeyOff};
    pattern.at(15, 1) = {.effect = 0xD, .parameter = 0x00}; // pattern break
    song.patterns.push_back(pattern);
    song.order = {0};
    return extended ? demo::writeXm(song) : demo::writeMod(song);
}

Bytes sampleStream(const std::string& extension, const std::string& scratchFolder) {
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 2;
    info.format = extension == "flac"  ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                  : extension == "ogg" ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                       : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const std::string path = scratchFolder + "/sample." + extension;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return {};
    constexpr int kFrames = 2205; // 0.1 seconds
    std::vector<float> frames(std::size_t(kFrames) * 2);
    for (int i = 0; i < kFrames; ++i) {
        frames[std::size_t(i) * 2] = float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * i / 22050.0));
        frames[std::size_t(i) * 2 + 1] = float(0.3 * std::sin(2 * std::numbers::pi * 660.0 * i / 22050.0));
    }
    // The file is closed even when the write came up short; either failure gives an empty result.
    const bool written = sf_writef_float(file, frames.data(), kFrames) == kFrames;
    if (sf_close(file) != 0 || !written)
        return {};
    Bytes bytes;
    // If reopening fails the result stays empty; the file is removed in both cases.
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        std::uint8_t piece[4096];
        while (const std::size_t got = std::fread(piece, 1, sizeof piece, in))
            bytes.insert(bytes.end(), piece, piece + got);
        std::fclose(in);
    }
    std::remove(path.c_str());
    if (extension == "ogg")
        fixOggSerial(bytes);
    return bytes;
}

} // namespace fuzzsupport
