/*
 * Compares DrawTextExW's pixels with independent expectations: glyph coverage rendered directly
 * with FreeType at the same pen positions, per-channel colour scaling with a maximum blend,
 * mirrored row order in bottom-up bitmaps, clipping to the rectangle and to the bitmap, shifting
 * for a rectangle above the bitmap, skipping lines outside the clip, and underline and strike-out
 * placement. Each test draws on a textTest Canvas, white text on a zeroed bitmap unless it sets
 * otherwise, and reads the result back through Canvas::pixel or Canvas::ink.
 */
#include "textTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <vector>

using namespace textTest;

TEST(DrawTextPixels, CoverageIsFreeTypesAntialiasedGlyphsAtThePenPositions) {
    HFONT font = makeFont(-20);
    Canvas canvas(120, 40, font);
    // A 20-pixel em gives a 22-pixel cell, and that single-line height is what DrawTextExW
    // returns.
    ASSERT_EQ(canvas.draw(u"Hg", {10, 5, 120, 40}, DT_LEFT), 22);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, fontFilePath(font), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 20), 0);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The baseline sits the rounded Windows ascent below the rect's top: with 1854 units of 2048
    // at 20 pixels, round(18.1) = 18, so row 5 + 18 = 23.
    const int baseline = 5 + int(std::lround(os2->usWinAscent * 20.0 / face->units_per_EM));
    std::vector<std::uint8_t> expected(120 * 40, 0);
    int pen = 10;
    for (char c : {'H', 'g'}) {
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_BITMAP), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                // A glyph bitmap's top row lies bitmap_top rows above the baseline and its first
                // column bitmap_left pixels right of the pen.
                std::uint8_t& target =
                    expected[std::size_t(baseline - face->glyph->bitmap_top + int(row)) * 120 +
                             std::size_t(pen + face->glyph->bitmap_left + int(column))];
                // Where the boxes of H and g overlap, coverage combines by maximum, not by sum.
                target = std::max(target, bitmap.buffer[row * unsigned(bitmap.pitch) + column]);
            }
        // Advances are 26.6 fixed point; adding 32 before the shift rounds to the nearest pixel,
        // e.g. 700 + 32 = 732, and 732 >> 6 = 11.
        pen += int((face->glyph->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    int mismatches = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const std::uint8_t* p = canvas.pixel(x, y);
            const std::uint8_t e = expected[std::size_t(y) * 120 + std::size_t(x)];
            // White text gives blue, green and red all equal to the coverage, and the fourth byte
            // must stay zero.
            if (p[0] != e || p[1] != e || p[2] != e || p[3] != 0)
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(DrawTextPixels, TextColourScalesEachChannelAndBlendsByMaximum) {
    Canvas canvas(160, 40, makeFont(30));
    canvas.draw(u"Colour", {0, 0, 160, 40}, DT_LEFT);
    // The white rendering is kept as a coverage map; the first byte of each pixel is read as its
    // coverage below.
    const std::vector<std::uint8_t> white(static_cast<std::uint8_t*>(canvas.bits),
                                          static_cast<std::uint8_t*>(canvas.bits) + 160 * 40 * 4);
    // Red 200, green 100, blue 50 over a grey background with a marked fourth byte.
    for (std::size_t i = 0; i < white.size(); ++i)
        static_cast<std::uint8_t*>(canvas.bits)[i] = i % 4 == 3 ? 0x77 : 0x10;
    SetTextColor(canvas.dc, RGB(200, 100, 50));
    canvas.draw(u"Colour", {0, 0, 160, 40}, DT_LEFT);
    int covered = 0;
    for (std::size_t i = 0; i < white.size(); i += 4) {
        const unsigned coverage = white[i];
        const std::uint8_t* p = static_cast<std::uint8_t*>(canvas.bits) + i;
        covered += coverage == 255;
        // Blue is byte 0: coverage 128 gives 128 × 50 / 255 = 25, above the 0x10 background, so 25
        // is expected; coverage 20 gives 3 and the background's 16 stays.
        ASSERT_EQ(p[0], std::max(0x10u, coverage * 50 / 255)) << i;
        ASSERT_EQ(p[1], std::max(0x10u, coverage * 100 / 255)) << i;
        ASSERT_EQ(p[2], std::max(0x10u, coverage * 200 / 255)) << i;
        // Drawing never writes the fourth byte, so the marker survives.
        ASSERT_EQ(p[3], 0x77) << i;
    }
    // More than 20 fully covered pixels shows the text was really drawn, so the per-pixel checks
    // were not only comparing background.
    EXPECT_GT(covered, 20);
}

TEST(DrawTextPixels, BottomUpBitmapsHoldTheBottomRowFirst) {
    Canvas topDown(100, 30, makeFont(24));
    Canvas bottomUp(100, 30, makeFont(24), false);
    topDown.draw(u"Rows", {0, 0, 100, 30}, DT_LEFT);
    bottomUp.draw(u"Rows", {0, 0, 100, 30}, DT_LEFT);
    ASSERT_TRUE(topDown.ink().any());
    // Rows are 100 × 4 = 400 bytes; top-down row r must equal bottom-up memory row 29 − r.
    for (int row = 0; row < 30; ++row)
        EXPECT_EQ(std::memcmp(static_cast<std::uint8_t*>(topDown.bits) + row * 400,
                              static_cast<std::uint8_t*>(bottomUp.bits) + (29 - row) * 400, 400),
                  0)
            << row;
}

TEST(DrawTextPixels, ClipsToTheRectUnlessNoClipAndAlwaysToTheBitmap) {
    Canvas canvas(120, 60, makeFont(40));
    canvas.draw(u"WWWW", {20, 10, 60, 30}, DT_LEFT);
    const Ink clipped = canvas.ink();
    ASSERT_TRUE(clipped.any());
    EXPECT_GE(clipped.left, 20);
    EXPECT_LE(clipped.right, 60);
    EXPECT_GE(clipped.top, 10);
    EXPECT_LE(clipped.bottom, 30);

    canvas.clear();
    canvas.draw(u"WWWW", {20, 10, 60, 30}, DT_LEFT | DT_NOCLIP);
    EXPECT_GT(canvas.ink().right, 60);
    EXPECT_GT(canvas.ink().bottom, 30);

    // Ink past the right edge must not wrap round into the next row's first columns.
    canvas.clear();
    // The rect starts 20 pixels from the bitmap's right edge; glyph columns past 120 must be
    // dropped rather than written into the start of the next row.
    canvas.draw(u"WWWW", {100, 0, 500, 60}, DT_LEFT | DT_NOCLIP);
    EXPECT_GE(canvas.ink().left, 100);
}

TEST(DrawTextPixels, ARectAboveTheBitmapShiftsTheTextUp) {
    Canvas canvas(80, 60, makeFont(24));
    canvas.draw(u"Up\nDown", {0, 0, 80, 60}, DT_LEFT);
    const std::vector<std::uint8_t> whole(static_cast<std::uint8_t*>(canvas.bits),
                                          static_cast<std::uint8_t*>(canvas.bits) + 80 * 60 * 4);
    canvas.clear();
    canvas.draw(u"Up\nDown", {0, -13, 80, 60}, DT_LEFT);
    // Row y of the shifted drawing must equal row y + 13 of the unshifted one, for the 47 rows
    // both still hold.
    for (int y = 0; y < 60 - 13; ++y)
        ASSERT_EQ(std::memcmp(canvas.pixel(0, y), whole.data() + (y + 13) * 80 * 4, 80 * 4), 0) << y;
}

TEST(DrawTextPixels, LinesOutsideTheClipAreNotRendered) {
    // Every line has a character of its own, at a size no other test uses: only the lines that
    // reach into the bitmap may render glyphs.
    std::u16string text;
    for (int line = 0; line < 100; ++line)
        text += {char16_t(0x100 + line), u'\n'};
    Canvas canvas(100, 100, makeFont(-31));
    const int lineHeight = canvas.lineHeight();
    const std::uint64_t before = glyphRenderCount();
    // The rect begins 50 lines above the bitmap, so only lines from the fiftieth onward can reach
    // the 100 visible rows.
    const RECT rect{0, -50 * lineHeight, 100, 100};
    // The return value is the full 100-line height even though most lines are clipped away.
    EXPECT_EQ(canvas.draw(text, rect, DT_CENTER), 100 * lineHeight);
    const std::uint64_t rendered = glyphRenderCount() - before;
    EXPECT_GE(rendered, std::uint64_t(100 / lineHeight));
    // At least the lines that fill the 100 rows, and up to four more for lines cut at either edge.
    EXPECT_LE(rendered, std::uint64_t(100 / lineHeight + 4));
    EXPECT_TRUE(canvas.ink().any());
}

TEST(DrawTextPixels, UnderlineSitsBelowAndStrikeOutAboveTheBaseline) {
    // Cell 24 of Liberation Sans: 21 pixels per em, ascent 19.
    Canvas underlined(100, 30, makeFont(24, FW_NORMAL, u"Arial", true));
    // Spaces leave no glyph ink, so anything found is the underline or strike-out line.
    underlined.draw(u"   ", {5, 0, 100, 30}, DT_LEFT);
    const Ink underline = underlined.ink();
    ASSERT_TRUE(underline.any());
    EXPECT_GE(underline.top, 19);
    EXPECT_LE(underline.bottom, 24);
    EXPECT_EQ(underline.left, 5);
    // The underline runs across the whole measured advance of the three spaces.
    EXPECT_EQ(underline.right, 5 + underlined.measure(u"   ", DT_SINGLELINE).right);

    Canvas struck(100, 30, makeFont(24, FW_NORMAL, u"Arial", false, true));
    struck.draw(u"   ", {5, 0, 100, 30}, DT_LEFT);
    const Ink strike = struck.ink();
    ASSERT_TRUE(strike.any());
    EXPECT_GT(strike.top, 6);
    // Strike-out lies below row 6 and above the baseline at row 19.
    EXPECT_LT(strike.bottom, 19);

    Canvas plain(100, 30, makeFont(24));
    plain.draw(u"   ", {5, 0, 100, 30}, DT_LEFT);
    EXPECT_FALSE(plain.ink().any());
}
