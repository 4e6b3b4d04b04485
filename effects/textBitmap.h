#pragma once
// The text bitmap routine of the two text effects (the song title and the credits scroller): text
// laid out and drawn with GDI into a 32-bit bottom-up DIB section, read back into a pixel buffer
// of the effect's, and uploaded into a display texture through a system-memory staging texture.
//
// Pixel buffers hold width × height pixels of 4 bytes (blue, green, red, then a byte GDI leaves
// 0), row 0 being the bottom row of the image. The texture receives the rows in the same order,
// so its top row is the image's bottom row: the effects' texture coordinates turn it upright.

#include "host/gfx/d3dTypes.h"
#include "host/text/gdi.h"

#include <cstdint>

namespace host::gfx {
class Device;
class Texture;
} // namespace host::gfx

namespace effects {

// A content string (Windows-1252) as a zero-terminated UTF-16 string in a new allocator block
// (tag 0x30); null for a null text or when memory runs out.
[[nodiscard]] host::text::WCHAR* wideFromAnsi(const char* text);

// A size in pixels computed in floating point, truncated toward zero; -1 for a value that is not a
// number or lies outside the 32-bit range (content can ask for any size).
[[nodiscard]] std::int32_t truncatedPixels(float value);

// What CreateFontW is asked for. The face name is UTF-16.
struct TextFont {
    const host::text::WCHAR* faceName = nullptr;
    int height = 0; // CreateFontW height in pixels: positive is the cell height
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// A memory DC compatible with the screen, with a transparent background and the font selected.
// Everything it made (font, DIB sections, memory DC, screen DC) is released when it goes.
class TextCanvas {
  public:
    explicit TextCanvas(const TextFont& font);
    ~TextCanvas();
    TextCanvas(const TextCanvas&) = delete;
    TextCanvas& operator=(const TextCanvas&) = delete;

    // False when a DC or the font could not be made; the operations below then fail.
    [[nodiscard]] bool ready() const { return font_ != nullptr; }

    // DrawTextExW with DT_CALCRECT added: `rect` grows or shrinks to the laid-out block.
    bool measure(const host::text::WCHAR* text, host::text::RECT& rect, host::text::UINT format);

    // Draws `text` in `colour` (0x00BBGGRR) into a new black DIB section of width × height pixels
    // and copies all its rows into `pixels` (width × height × 4 bytes, bottom row first). False,
    // with `pixels` untouched, when the bitmap could not be made.
    bool render(const host::text::WCHAR* text, host::text::RECT rect, host::text::UINT format,
                host::text::COLORREF colour, int width, int height, std::uint8_t* pixels);

    // Makes a black DIB section of width × height pixels and keeps it selected, for drawing into
    // more than once, until the next call or the canvas goes. Returns its pixels (bottom row first,
    // 4 bytes each); null, with no bitmap selected, when it could not be made.
    std::uint8_t* selectBitmap(int width, int height);
    // DrawTextExW in `colour` into the bitmap selectBitmap made; false without one.
    bool draw(const host::text::WCHAR* text, host::text::RECT rect, host::text::UINT format,
              host::text::COLORREF colour);

  private:
    void dropBitmap();

    host::text::HDC screen_ = nullptr;
    host::text::HDC dc_ = nullptr;
    host::text::HFONT font_ = nullptr;
    host::text::HGDIOBJ previousFont_ = nullptr;
    host::text::HBITMAP bitmap_ = nullptr;
    host::text::HGDIOBJ previousBitmap_ = nullptr;
    std::uint8_t* bits_ = nullptr;
};

// The display texture (automatic mip generation, default pool) and the staging texture (dynamic,
// system memory) of a text bitmap, both width × height A8R8G8B8 with one level. False, with
// both null, when either could not be made.
bool createTextTextures(host::gfx::Device* device, int width, int height, host::gfx::Texture** display,
                        host::gfx::Texture** staging);

// Copies `pixels` (width × height × 4 bytes) row by row into level 0 of `staging`, at the pitch
// its lock reports, and updates `display` from it. False when the lock or the update failed.
bool uploadPixels(host::gfx::Device* device, host::gfx::Texture* staging, host::gfx::Texture* display,
                  const std::uint8_t* pixels, int width, int height);

// Level 0 of a system-memory texture as it was last written; null when it cannot be locked.
const std::uint8_t* stagedPixels(host::gfx::Texture* staging);

} // namespace effects
