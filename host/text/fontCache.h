#pragma once
// host/text: fontCache (internal to host/text)
//
// Faces resolved through the font lookup and opened with FreeType once per process, and their glyphs
// rendered once per size and style. Everything here lives until the process ends, so the pointers
// handed out never dangle: a font made anew every frame costs a hash lookup, a glyph drawn again a
// table lookup. Glyph lookups take no lock; a miss renders under one process-wide FreeType lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host::text {

// One rendered glyph: 8-bit coverage, `width` bytes per row, placed relative to the pen position on
// the baseline. All values in pixels.
struct Glyph {
    int advance = 0;
    int left = 0; // from the pen to the bitmap's first column
    int top = 0;  // from the baseline up to the bitmap's first row
    int width = 0;
    int rows = 0;
    std::unique_ptr<std::uint8_t[]> coverage;
};

// Vertical metrics of a font in pixels, measured from the top of the cell; the cell is the line.
struct FontMetrics {
    int ascent = 0;  // cell top to baseline
    int descent = 0; // baseline to cell bottom
    int cellHeight = 0;
    int averageCharWidth = 0;
    int underlineTop = 0; // rows below the cell top
    int underlineThickness = 1;
    int strikeOutTop = 0;
    int strikeOutThickness = 1;
    // How far ink may reach beyond the cell: a line whose cell widened by these lies outside the
    // clip draws nothing.
    int inkAbove = 0;
    int inkBelow = 0;
};

// The font file the lookup picked for a request.
struct FaceFile {
    std::string file;
    int index = 0; // of the face within the file
    std::string family;
};

// The file for a face name at a weight (GDI's 100..900) and slant; false when the lookup finds
// none. Callers serialise (the font cache calls it under its lock). fontLookup.cpp.
[[nodiscard]] bool findFaceFile(std::u16string_view faceName, int weight, bool italic, FaceFile& match);

// A face at one pixel size and synthetic style, with its glyph table.
class Strike;

// What CreateFontW's request resolved to.
struct ResolvedFont {
    Strike* strike = nullptr;
    FontMetrics metrics;
    std::string file;
    std::string family;
};

// The glyph for a code point (a character the face lacks gives its missing-glyph box; a control
// character it lacks gives an empty glyph of no width). Never fails: when FreeType does, an empty
// glyph.
[[nodiscard]] const Glyph& glyphFor(Strike& strike, char32_t codePoint);

// The font for a request, resolved on the first request of its kind; null only when the font
// lookup finds no usable face at all. Heights as CreateFontW takes them.
[[nodiscard]] const ResolvedFont* resolveFont(std::u16string_view faceName, int height, int weight,
                                              bool italic);

// The font a new DC starts with: the default sans-serif face, cell height 16.
[[nodiscard]] const ResolvedFont* defaultFont();

} // namespace host::text
