// DrawTextExW: line breaking, alignment, clipping and the coverage blend into a DIB section.

#include "host/text/gdiObjects.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace host::text {

namespace {

using Pos = std::int64_t; // pixel positions and widths: long texts and far-off rects must not overflow

constexpr int kDefaultTabChars = 8;

bool isLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}
bool isBreakingSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// One character of UTF-16 text at `index`, surrogate pairs joined; `units` receives its length.
char32_t decode(const WCHAR* text, int end, int index, int& units) {
    const char32_t first = text[index];
    if (first >= 0xD800 && first < 0xDC00 && index + 1 < end && text[index + 1] >= 0xDC00 &&
        text[index + 1] < 0xE000) {
        units = 2;
        return 0x10000 + ((first - 0xD800) << 10) + (char32_t(text[index + 1]) - 0xDC00);
    }
    units = 1;
    return first;
}

// A laid-out line: the characters [start, end) of the text, then the next line begins at `next`.
struct Line {
    int start = 0;
    int end = 0;
    int next = 0;
    Pos width = -1; // pixels; -1 until measured
};

// Cuts the text into lines as DrawTextExW's format asks. Measures only where breaking needs it.
class LineBreaker {
  public:
    LineBreaker(const WCHAR* text, int length, Strike& strike, UINT format, Pos maxWidth, int tabWidth)
        : text(text), length(length), strike(strike), singleLine(format & DT_SINGLELINE),
          wordBreak((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)), maxWidth(maxWidth),
          tabWidth(tabWidth) {}

    // The next line; false when the text is used up. A line end at the very end of the text does
    // not start another (empty) line.
    bool next(Line& line) {
        if (singleLine) {
            if (done)
                return false;
            done = true;
            line = {0, length, length, -1};
            return true;
        }
        if (position >= length)
            return false;
        if (position >= hardEnd) { // a new paragraph: find its end and the start of the next
            hardEnd = position;
            while (hardEnd < length && !isLineBreak(text[hardEnd]))
                ++hardEnd;
            hardNext = hardEnd;
            if (hardNext < length)
                hardNext +=
                    text[hardNext] == u'\r' && hardNext + 1 < length && text[hardNext + 1] == u'\n' ? 2 : 1;
        }
        line = wordBreak ? wrap(position) : Line{position, hardEnd, hardNext, -1};
        position = line.next;
        return true;
    }

    // Pixels from the line start after [start, end), tabs expanded from the line start.
    Pos measure(int start, int end) const {
        Pos x = 0;
        for (int i = start; i < end;) {
            int units = 0;
            x += advance(decode(text, end, i, units), x);
            i += units;
        }
        return x;
    }

    // The advance of `c` drawn `x` pixels from the line start.
    Pos advance(char32_t c, Pos x) const {
        if (c == U'\t' && tabWidth > 0)
            return (x / tabWidth + 1) * tabWidth - x;
        if (singleLine && (c == U'\r' || c == U'\n'))
            return 0;
        return glyphFor(strike, c).advance;
    }

    // True for characters that take room but draw nothing of their own.
    bool drawsNothing(char32_t c) const {
        return (c == U'\t' && tabWidth > 0) || (singleLine && (c == U'\r' || c == U'\n'));
    }

  private:
    // The longest run from `start` within the paragraph that fits, broken after the last word that
    // fits (the spaces at the break belong to neither line), or inside a word that alone is too
    // long, at the character that passes the edge; always at least one character.
    Line wrap(int start) const {
        Pos x = 0;
        Pos contentWidth = 0; // up to the last non-space character
        int breakEnd = -1;    // where the last space run after some text began
        Pos breakWidth = 0;
        int resume = -1;       // the first character after that space run
        bool seenText = false; // non-space characters on this line so far
        bool inSpaces = false;
        for (int i = start; i < hardEnd;) {
            int units = 0;
            const char32_t c = decode(text, hardEnd, i, units);
            const Pos width = advance(c, x);
            if (isBreakingSpace(c)) {
                if (seenText && !inSpaces) {
                    breakEnd = i;
                    breakWidth = x;
                }
                inSpaces = true;
            } else {
                if (inSpaces && breakEnd >= 0)
                    resume = i;
                inSpaces = false;
                if (x + width > maxWidth && i > start) {
                    if (breakEnd >= 0)
                        return {start, breakEnd, resume, breakWidth};
                    return {start, i, i, x};
                }
                seenText = true;
                contentWidth = x + width;
            }
            x += width;
            i += units;
        }
        // Spaces hanging past the edge at the end of the paragraph do not widen it.
        return {start, hardEnd, hardNext, x > maxWidth ? contentWidth : x};
    }

    const WCHAR* const text;
    const int length;
    Strike& strike;
    const bool singleLine;
    const bool wordBreak;
    const Pos maxWidth;
    const int tabWidth;
    int position = 0;
    int hardEnd = 0;  // end of the current paragraph (before its line end)
    int hardNext = 0; // start of the paragraph after it
    bool done = false;
};

// Where drawing may write: a rectangle of image pixels, top-down, right and bottom exclusive.
struct Clip {
    Pos left = 0;
    Pos top = 0;
    Pos right = 0;
    Pos bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};

// Blends coverage into a DIB as GDI's antialiased text on black: each of blue, green and red is
// coverage x the colour's component / 255, kept where the pixel is already brighter.
class Painter {
  public:
    Painter(BitmapObject& bitmap, const Clip& clip, COLORREF colour) : bitmap(bitmap), clip(clip) {
        const unsigned components[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF,
                                        colour & 0xFF}; // b, g, r
        for (int channel = 0; channel < 3; ++channel)
            for (unsigned coverage = 0; coverage < 256; ++coverage)
                scaled[channel][coverage] = std::uint8_t(coverage * components[channel] / 255);
    }

    void glyph(const Glyph& glyph, Pos x, Pos y) {
        if (!glyph.coverage)
            return;
        const Pos left = std::max(x, clip.left);
        const Pos right = std::min(x + glyph.width, clip.right);
        const Pos top = std::max(y, clip.top);
        const Pos bottom = std::min(y + glyph.rows, clip.bottom);
        if (left >= right || top >= bottom)
            return;
        for (Pos row = top; row < bottom; ++row) {
            const std::uint8_t* source = glyph.coverage.get() +
                                         std::size_t(row - y) * std::size_t(glyph.width) +
                                         std::size_t(left - x);
            std::uint8_t* target = bitmap.row(int(row)) + std::size_t(left) * 4;
            for (Pos column = left; column < right; ++column, ++source, target += 4)
                if (*source)
                    blend(target, *source);
        }
    }

    // A full-coverage bar (underline, strike-out).
    void bar(Pos x, Pos y, Pos width, int thickness) {
        const Pos left = std::max(x, clip.left);
        const Pos right = std::min(x + width, clip.right);
        const Pos top = std::max(y, clip.top);
        const Pos bottom = std::min(y + thickness, clip.bottom);
        for (Pos row = top; row < bottom; ++row) {
            std::uint8_t* target = bitmap.row(int(row)) + std::size_t(left) * 4;
            for (Pos column = left; column < right; ++column, target += 4)
                blend(target, 255);
        }
    }

  private:
    void blend(std::uint8_t* pixel, std::uint8_t coverage) const {
        pixel[0] = std::max(pixel[0], scaled[0][coverage]);
        pixel[1] = std::max(pixel[1], scaled[1][coverage]);
        pixel[2] = std::max(pixel[2], scaled[2][coverage]);
    }

    BitmapObject& bitmap;
    const Clip clip;
    std::uint8_t scaled[3][256];
};

LONG toLong(Pos value) {
    return LONG(std::clamp<Pos>(value, INT32_MIN, INT32_MAX));
}

} // namespace

int DrawTextExW(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
    if (!text || !rect)
        return 0;
    if (params && params->cbSize != sizeof(DRAWTEXTPARAMS))
        return 0;
    DrawState state;
    if (!drawStateOf(dc, state))
        return 0;
    if (length < 0)
        length = int(std::char_traits<char16_t>::length(text));

    const FontMetrics& metrics = state.font->metrics;
    const int lineHeight = metrics.cellHeight;
    const bool measureOnly = format & DT_CALCRECT;
    const bool singleLine = format & DT_SINGLELINE;
    const Pos leftMargin = params ? params->iLeftMargin : 0;
    const Pos rightMargin = params ? params->iRightMargin : 0;
    const int tabChars = params && params->iTabLength > 0 ? params->iTabLength : kDefaultTabChars;
    const int tabWidth = format & DT_EXPANDTABS ? tabChars * metrics.averageCharWidth : 0;
    const Pos left = Pos(rect->left) + leftMargin;
    const Pos right = Pos(rect->right) - rightMargin;

    LineBreaker lines(text, length, *state.font->strike, format, right - left, tabWidth);

    // Only single lines are placed vertically; a block starts at the top.
    Pos top = rect->top;
    if (singleLine && !measureOnly) {
        if (format & DT_VCENTER)
            top = rect->top + (Pos(rect->bottom) - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = Pos(rect->bottom) - lineHeight;
    }

    Clip clip;
    BitmapObject* bitmap = measureOnly ? nullptr : state.bitmap;
    if (bitmap) {
        clip = {0, 0, bitmap->width, bitmap->height};
        if (!(format & DT_NOCLIP))
            clip = {std::max<Pos>(clip.left, rect->left), std::max<Pos>(clip.top, rect->top),
                    std::min<Pos>(clip.right, rect->right), std::min<Pos>(clip.bottom, rect->bottom)};
        if (clip.empty())
            bitmap = nullptr;
    }
    std::optional<Painter> painter;
    if (bitmap)
        painter.emplace(*bitmap, clip, state.textColour);
    const UINT alignment = format & (DT_CENTER | DT_RIGHT);

    Pos y = top;
    Pos widest = 0;
    int lineCount = 0;
    Line line;
    while (lines.next(line)) {
        const bool visible =
            painter && y + lineHeight + metrics.inkBelow > clip.top && y - metrics.inkAbove < clip.bottom;
        const bool needWidth = measureOnly || (visible && (alignment || state.underline || state.strikeOut));
        if (needWidth && line.width < 0)
            line.width = lines.measure(line.start, line.end);
        widest = std::max(widest, line.width);
        if (visible) {
            Pos x = left;
            if (alignment & DT_CENTER)
                x = left + (right - left - line.width) / 2;
            else if (alignment & DT_RIGHT)
                x = right - line.width;
            const Pos baseline = y + metrics.ascent;
            Pos pen = 0; // from the line start, where tab stops count from
            for (int i = line.start; i < line.end;) {
                int units = 0;
                const char32_t c = decode(text, line.end, i, units);
                i += units;
                if (x + pen - lineHeight >= clip.right)
                    break; // the rest of the line lies past the clip, even allowing for overhangs
                const Pos advance = lines.advance(c, pen);
                if (!lines.drawsNothing(c)) {
                    const Glyph& glyph = glyphFor(*state.font->strike, c);
                    painter->glyph(glyph, x + pen + glyph.left, baseline - glyph.top);
                }
                pen += advance;
            }
            if (state.underline)
                painter->bar(x, y + metrics.underlineTop, line.width, metrics.underlineThickness);
            if (state.strikeOut)
                painter->bar(x, y + metrics.strikeOutTop, line.width, metrics.strikeOutThickness);
        }
        y += lineHeight;
        ++lineCount;
    }
    if (params)
        params->uiLengthDrawn = UINT(length);
    if (singleLine)
        lineCount = 1; // even an empty text is one line
    if (measureOnly) {
        rect->right = toLong(Pos(rect->left) + leftMargin + widest + rightMargin);
        rect->bottom = toLong(Pos(rect->top) + Pos(lineCount) * lineHeight);
    }
    // The height of the text; an empty text still answers a line's height (0 means failure).
    if (singleLine)
        return int(std::clamp<Pos>(top - rect->top + lineHeight, 1, INT32_MAX));
    return int(std::clamp<Pos>(Pos(std::max(lineCount, 1)) * lineHeight, 1, INT32_MAX));
}

} // namespace host::text
