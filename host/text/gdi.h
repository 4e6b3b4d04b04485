#pragma once
// host/text: gdi
//
// PLATFORM:     stands in for the GDI text facilities the text effects use: a screen DC and memory
//               DCs, fonts by face name (CreateFontW), 32-bit DIB sections, DrawTextExW with its
//               layout flags, SetTextColor / SetBkMode, GetDIBits, and the object lifetimes
//               (SelectObject, DeleteObject, DeleteDC, ReleaseDC).
// BUILT ON:     FreeType (glyph outlines rendered antialiased) and fontconfig (face names matched,
//               so that "Arial" finds a metric-compatible face such as Liberation Sans).
// LIMITATIONS:  horizontal left-to-right text, no kerning, no font fallback per character (a
//               character the face lacks draws the face's missing-glyph box); the text colour is
//               applied to the coverage as GDI's antialiased output does on black (each of blue,
//               green, red = coverage x colour component / 255, the fourth byte 0). Only
//               transparent background mode draws (opaque mode is accepted and ignored). Fonts
//               larger than 2048 pixels are drawn at 2048; glyphs stay cached until the process
//               ends (a disk uses a handful of sizes).
// LEAVES OUT:   every other GDI object and drawing call, ExtTextOut, prefix processing ('&' is
//               always shown: callers pass DT_NOPREFIX), tab stops other than evenly spaced ones
//               (every 8 average character widths, or DRAWTEXTPARAMS' iTabLength), right-to-left
//               reading, DT_END_ELLIPSIS and friends.
// DEPENDENCIES: libfreetype-dev, libfontconfig-dev, fonts-liberation.
//
// Fonts: CreateFontW resolves the face once per (face name, height, weight, italic) and keeps the
// resolved face and its rendered glyphs in a process-wide cache, so a caller that creates the same
// font every frame (the credits scroller does) pays for the glyphs once. Thread-safe.
//
// Handles are checked on every call: a deleted or foreign handle is refused with the call's failure
// result instead of being followed (unless a new object has since taken its address, as GDI reuses
// handle values).
//
// Heights follow GDI: a positive height is the cell height (ascent + descent) in pixels, a
// negative one the character height (cell minus internal leading), 0 a default of 16 pixels.

#include "host/os/win32Base.h"

#include <cstdint>

namespace host::text {

using host::os::BOOL;
using host::os::DWORD;
using host::os::LONG;
using host::os::RECT;
using host::os::UINT;
using WCHAR = char16_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using COLORREF = DWORD; // 0x00BBGGRR

// The objects the handles point at. Their contents belong to host/text; callers only pass the
// pointers around (a font or bitmap handle converts to HGDIOBJ as in GDI) and release them with
// DeleteObject, DeleteDC or ReleaseDC.
class GdiObject {
  public:
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

  protected:
    GdiObject() = default;
    virtual ~GdiObject() = default;
};
class Font : public GdiObject {
  protected:
    Font() = default;
};
class Bitmap : public GdiObject {
  protected:
    Bitmap() = default;
};
class DeviceContext {
  public:
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

  protected:
    DeviceContext() = default;
    virtual ~DeviceContext() = default;
};

using HGDIOBJ = GdiObject*;
using HDC = DeviceContext*;
using HFONT = Font*;
using HBITMAP = Bitmap*;
using HWND = void*; // only null (the desktop) is accepted

[[nodiscard]] constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return COLORREF(red) | (COLORREF(green) << 8) | (COLORREF(blue) << 16);
}

// Font weights, character set, precisions, quality, pitch.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD ANTIALIASED_QUALITY = 4;
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FF_DONTCARE = 0;

// SetTextColor's result for a DC that is not valid.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// DrawTextEx formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004; // with DT_SINGLELINE only
inline constexpr UINT DT_BOTTOM = 0x0008;  // with DT_SINGLELINE only
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// DIBs.
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0; // positive: rows bottom-up; negative: top-down
    WORD biPlanes = 1;
    WORD biBitCount = 32; // only 32 is supported
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
};

struct DRAWTEXTPARAMS {
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0;
    int iLeftMargin = 0;
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;
};

// ---- Device contexts ------------------------------------------------------------------------

// The screen's DC (window null); a memory DC compatible with it. Never null unless memory runs out.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Returns the previous value.
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF colour);

// Selects a font or a bitmap into the DC and returns the one it replaces (a memory DC starts with
// a stock 1 x 1 bitmap and the default font); null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a font or bitmap; false while it is selected into a DC.
BOOL DeleteObject(HGDIOBJ object);

// ---- Fonts ------------------------------------------------------------------------------------

// A font matching the face name (fontconfig's best match; never null unless no font at all is
// installed). width, escapement, orientation, charSet, precisions and pitch are accepted and
// ignored; quality is always antialiased.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const WCHAR* faceName);

// The file and family fontconfig chose for a font (for checks and tests).
[[nodiscard]] const char* fontFilePath(HFONT font);
[[nodiscard]] const char* fontFamilyName(HFONT font);

// ---- Bitmaps ------------------------------------------------------------------------------------

// A 32-bit DIB section of the header's size, zero-filled; *bits receives its pixels (rows as the
// header's sign says, 4 bytes each: blue, green, red, 0). Null for other bit counts or sizes
// above 16384 x 16384.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
// Copies `lines` rows from row `start` of the bitmap (numbered as `info`'s height sign says) into
// `bits` in `info`'s layout; the rows copied, 0 on failure. The bitmap must not be selected.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// ---- Text ---------------------------------------------------------------------------------------

// Lays `text` (length -1: zero-terminated) out in `rect` with the selected font and draws it into
// the selected bitmap in the text colour, or with DT_CALCRECT only measures: then rect's right and
// bottom become the extent of the laid-out block, as GDI sets them: right = left + the widest line
// (with DT_WORDBREAK the lines are broken at the given width first, so right can only shrink,
// unless one character alone is wider than the rectangle), bottom = top + lines x the cell height.
// Lines break at "\r\n", "\n" and "\r" (a line end at the very end starts no further line);
// DT_WORDBREAK also breaks between words that would pass the right edge (a word longer than the
// line is broken where it must). DT_SINGLELINE draws one line, line breaks shown as nothing.
// Drawing is clipped to the bitmap (and to rect unless DT_NOCLIP); lines entirely outside are
// skipped. Returns the height of the text in pixels (an empty text still answers one line's
// height), 0 on failure.
int DrawTextExW(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format, DRAWTEXTPARAMS* params);

// Glyph bitmaps rendered by FreeType since the process started, all fonts together (for checks and
// tests: a text drawn a second time with a cached font renders none).
[[nodiscard]] std::uint64_t glyphRenderCount();

} // namespace host::text
