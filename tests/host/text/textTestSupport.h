#pragma once
// A memory DC drawing into a DIB section, and the ink found in it, for the GDI text tests.

#include "host/text/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace textTest {

using namespace host::text;

inline HFONT makeFont(int height, int weight = FW_NORMAL, const char16_t* face = u"Arial",
                      bool underline = false, bool strikeOut = false, bool italic = false) {
    return CreateFontW(height, 0, 0, 0, weight, italic, underline, strikeOut, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

// The bounding box of the non-black pixels, top-down, right and bottom exclusive.
struct Ink {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool any() const { return right > left; }
};

// A memory DC with a zeroed DIB section and a font selected; everything released on destruction.
class Canvas {
  public:
    Canvas(int width, int height, HFONT font, bool topDown = true)
        : width(width), height(height), topDown(topDown) {
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = topDown ? -height : height;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        oldBitmap = SelectObject(dc, bitmap);
        this->font = font;
        oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        EXPECT_TRUE(bitmap && oldBitmap && oldFont);
    }
    ~Canvas() {
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        EXPECT_TRUE(DeleteObject(font));
        EXPECT_TRUE(DeleteObject(bitmap));
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    }

    int draw(const std::u16string& text, RECT rect, UINT format) {
        return DrawTextExW(dc, text.c_str(), -1, &rect, format | DT_NOPREFIX, nullptr);
    }
    // The rectangle DT_CALCRECT gives, starting from `rect`.
    RECT measure(const std::u16string& text, UINT format, RECT rect = {0, 0, 1000, 1000}) {
        DrawTextExW(dc, text.c_str(), int(text.size()), &rect, format | DT_CALCRECT | DT_NOPREFIX, nullptr);
        return rect;
    }
    int lineHeight() { return measure(u"x", DT_SINGLELINE).bottom; }

    // Pixel (x, y) counted from the top, whatever the row order in memory.
    std::uint8_t* pixel(int x, int y) const {
        const int row = topDown ? y : height - 1 - y;
        return static_cast<std::uint8_t*>(bits) +
               (std::size_t(row) * std::size_t(width) + std::size_t(x)) * 4;
    }
    // The ink in rows [fromRow, toRow), all rows by default.
    Ink ink(int fromRow = 0, int toRow = -1) const {
        Ink box{width, height, 0, 0};
        for (int y = fromRow; y < (toRow < 0 ? height : toRow); ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = pixel(x, y);
                if (p[0] | p[1] | p[2]) {
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
                }
            }
        return box.any() ? box : Ink{};
    }
    void clear() {
        std::fill_n(static_cast<std::uint8_t*>(bits), std::size_t(width) * std::size_t(height) * 4, 0);
    }

    const int width;
    const int height;
    const bool topDown;
    HDC screen = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HGDIOBJ oldFont = nullptr;
    void* bits = nullptr;
};

} // namespace textTest
