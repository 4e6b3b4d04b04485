/*
 * Checks the host GDI's DIB sections: which headers CreateDIBSection accepts and that it hands
 * back zeroed memory, how GetDIBits copies rows in either order and clamps its range, and the
 * rules for selecting, deleting and releasing bitmaps, fonts and DCs. The local header helper sets
 * only width, height and bit count, so every other BITMAPINFO field is zero.
 */
#include "textTestSupport.h"

#include <cstring>
#include <vector>

using namespace textTest;

namespace {

BITMAPINFO header(LONG width, LONG height, WORD bitCount = 32) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = bitCount;
    return info;
}

} // namespace

TEST(Dib, CreatesOnlyZeroedThirtyTwoBitSectionsOfSaneSize) {
    // Non-null on entry, so a refused call can be seen writing null into the out pointer.
    void* bits = reinterpret_cast<void*>(1);
    BITMAPINFO info = header(853, 480);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    // 853 × 480 × 4 = 1,637,760 bytes; each 3,412-byte row is already a multiple of four, so no
    // padding sits between rows.
    const std::vector<std::uint8_t> zeros(853 * 480 * 4, 0);
    EXPECT_EQ(std::memcmp(bits, zeros.data(), zeros.size()), 0);
    EXPECT_TRUE(DeleteObject(bitmap));

    // Refused in turn: a 24-bit count, a zero width, a zero height, a width of 16385 and a
    // top-down height of 16385.
    const BITMAPINFO refused[] = {header(16, 16, 24), header(0, 16), header(16, 0), header(16385, 1),
                                  header(1, -16385)};
    for (const BITMAPINFO& bad : refused) {
        EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(Dib, GetDIBitsCopiesRowsInTheOrderTheHeaderAsks) {
    HFONT font = makeFont(24);
    Canvas canvas(64, 32, font, false); // bottom-up
    canvas.draw(u"Bits", {0, 0, 64, 32}, DT_LEFT);
    // Puts the original bitmap back so the DIB is no longer selected, because GetDIBits refuses a
    // selected bitmap, as the last call shows.
    SelectObject(canvas.dc, canvas.oldBitmap);

    std::vector<std::uint8_t> copy(64 * 32 * 4, 0xCD);
    BITMAPINFO bottomUp = header(64, 32);
    // With the same bottom-up header, the copy is byte for byte the section's own memory.
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 32, copy.data(), &bottomUp, DIB_RGB_COLORS), 32);
    EXPECT_EQ(std::memcmp(copy.data(), canvas.bits, copy.size()), 0);

    BITMAPINFO topDown = header(64, -32);
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 32, copy.data(), &topDown, DIB_RGB_COLORS), 32);
    // Each row is 64 × 4 = 256 bytes; the negative height flips the order, so copy row y is canvas
    // row y counted from the top.
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(std::memcmp(copy.data() + y * 256, canvas.pixel(0, y), 256), 0) << y;

    // Rows 4..9 counted from the bottom; a request past the end is cut short.
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 4, 6, copy.data(), &bottomUp, DIB_RGB_COLORS), 6);
    // Start row 4 of a bottom-up bitmap begins at memory offset 4 × 256 = 1024.
    EXPECT_EQ(std::memcmp(copy.data(), static_cast<std::uint8_t*>(canvas.bits) + 4 * 256, 6 * 256), 0);
    // Start 30 with count 10 leaves only rows 30 and 31, so 2 come back; start 32 lies past the
    // last row and gives 0.
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 30, 10, copy.data(), &bottomUp, DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 32, 1, copy.data(), &bottomUp, DIB_RGB_COLORS), 0);
    BITMAPINFO otherWidth = header(63, 32);
    // A header width different from the bitmap's copies no rows.
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 32, copy.data(), &otherWidth, DIB_RGB_COLORS), 0);

    // Selected, the bitmap is not read.
    SelectObject(canvas.dc, canvas.bitmap);
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 32, copy.data(), &bottomUp, DIB_RGB_COLORS), 0);
}

TEST(Dib, SelectedObjectsCannotBeDeletedUntilTheirDcLetsGo) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = header(8, 8);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HFONT font = makeFont(16);
    // SelectObject returns what it replaced, here the DC's stock bitmap and font, which must be
    // selected back before the DIB and font can be deleted.
    HGDIOBJ stockBitmap = SelectObject(dc, bitmap);
    HGDIOBJ stockFont = SelectObject(dc, font);
    ASSERT_NE(stockBitmap, nullptr);
    ASSERT_NE(stockFont, nullptr);
    EXPECT_EQ(SelectObject(dc, font), font); // selecting again returns the same object

    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(font));
    // A bitmap is in one DC at a time; the screen's DC takes none.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr);

    // Selecting the stock bitmap back returns the DIB and releases it from the DC, so deletion now
    // succeeds.
    EXPECT_EQ(SelectObject(dc, stockBitmap), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)); // a stale handle is refused, not followed
    EXPECT_TRUE(DeleteDC(dc));          // lets go of the font too
    EXPECT_TRUE(DeleteObject(font));
    // After DeleteDC the handle is dead, and calls on it fail instead of acting.
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(dc, stockFont), nullptr);

    EXPECT_FALSE(DeleteDC(screen)); // the screen's DC goes back with ReleaseDC only
    // ReleaseDC does not free a memory DC and returns 0, so it can still be deleted; the screen DC
    // returns 1.
    EXPECT_EQ(ReleaseDC(nullptr, other), 0);
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // Only the null window has a DC here; any other handle gets null.
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(1)), nullptr);
}
