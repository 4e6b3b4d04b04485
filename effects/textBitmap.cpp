/*
 * Turns content strings into UTF-16, draws text with GDI into a selected DIB section, and moves
 * the pixels into Direct3D textures. A TextCanvas makes the screen DC, the memory DC and the font
 * in its constructor; measure sizes the text, then render, or selectBitmap followed by draw,
 * produces the pixels. createTextTextures makes the display and staging pair once, uploadPixels
 * fills the staging texture and copies it into the display texture, and stagedPixels reads the
 * staging texture back.
 */
#include "effects/textBitmap.h"

#include "host/gfx/Device.h"
#include "host/gfx/Texture.h"
#include "host/gfx/d3dx.h"
#include "host/text/codePage.h"
#include "platform/ReleasePtr.h"
#include "platform/memory.h"

#include <cstring>

namespace effects {

using namespace host::text;

WCHAR* wideFromAnsi(const char* text) {
    if (!text)
        return nullptr;
    // A length of -1 makes the count include the terminator, so "abc" needs 4 units and the copy
    // below ends in zero.
    const int count = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0); // with the zero
    if (count <= 0)
        return nullptr;
    auto* wide =
        static_cast<WCHAR*>(platform::memAlloc(std::uint32_t(count) * sizeof(WCHAR), platform::kTagString));
    if (!wide)
        return nullptr;
    // The second pass must fill exactly the counted units; on any other result the block is freed,
    // so a partly converted string is never returned.
    if (MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide, count) != count) {
        platform::memFree(wide);
        return nullptr;
    }
    return wide;
}

std::int32_t truncatedPixels(float value) {
    // The negated test also rejects NaN, for which every comparison is false; 2147483648.0f is
    // 2^31, so anything that passes fits an int32: 2.9f gives 2, -0.5f gives 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return -1;
    return std::int32_t(value);
}

TextCanvas::TextCanvas(const TextFont& font) {
    screen_ = GetDC(nullptr);
    // Construction stops at the first failure with font_ still null, so ready() is false and the
    // destructor releases only the handles that were made.
    if (!screen_)
        return;
    dc_ = CreateCompatibleDC(screen_);
    if (!dc_)
        return;
    SetBkMode(dc_, TRANSPARENT);
    font_ =
        CreateFontW(font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, font.underline,
                    font.strikeOut, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.faceName ? font.faceName : u"");
    if (!font_)
        return;
    previousFont_ = SelectObject(dc_, font_);
    // When selecting the font fails, it is deleted and font_ cleared, so ready() reports the
    // failure and the destructor does not select previousFont_ back.
    if (!previousFont_) {
        DeleteObject(font_);
        font_ = nullptr;
    }
}

TextCanvas::~TextCanvas() {
    dropBitmap();
    if (font_) {
        SelectObject(dc_, previousFont_); // a selected font cannot be deleted
        DeleteObject(font_);
    }
    if (dc_)
        DeleteDC(dc_);
    if (screen_)
        ReleaseDC(nullptr, screen_);
}

bool TextCanvas::measure(const WCHAR* text, RECT& rect, UINT format) {
    if (!ready() || !text)
        return false;
    return DrawTextExW(dc_, text, -1, &rect, format | DT_CALCRECT, nullptr) != 0;
}

void TextCanvas::dropBitmap() {
    if (!bitmap_)
        return;
    // The previous bitmap goes back into the DC before the DIB is deleted; bits_ is cleared
    // because those pixels die with it.
    SelectObject(dc_, previousBitmap_);
    DeleteObject(bitmap_);
    bitmap_ = nullptr;
    previousBitmap_ = nullptr;
    bits_ = nullptr;
}

std::uint8_t* TextCanvas::selectBitmap(int width, int height) {
    // The old bitmap is dropped first, so at most one DIB section is ever selected into the DC.
    dropBitmap();
    if (!ready() || width <= 0 || height <= 0)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // positive: rows bottom-up
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    // The displaced bitmap is kept so dropBitmap can restore it.
    previousBitmap_ = SelectObject(dc_, bitmap);
    if (!previousBitmap_) {
        DeleteObject(bitmap);
        return nullptr;
    }
    bitmap_ = bitmap;
    bits_ = static_cast<std::uint8_t*>(bits);
    return bits_;
}

bool TextCanvas::draw(const WCHAR* text, RECT rect, UINT format, COLORREF colour) {
    if (!bitmap_ || !text)
        return false;
    SetTextColor(dc_, colour);
    // The DrawTextExW result is ignored: draw returns true whenever a bitmap is selected.
    DrawTextExW(dc_, text, -1, &rect, format, nullptr);
    return true;
}

bool TextCanvas::render(const WCHAR* text, RECT rect, UINT format, COLORREF colour, int width, int height,
                        std::uint8_t* pixels) {
    if (!text || !pixels)
        return false;
    const std::uint8_t* bits = selectBitmap(width, height);
    if (!bits || !draw(text, rect, format, colour))
        return false;
    // The size is computed in size_t, e.g. 100 × 20 pixels gives 8000 bytes; the bitmap is dropped
    // afterwards, so its bits are not kept.
    std::memcpy(pixels, bits, std::size_t(width) * std::size_t(height) * 4);
    dropBitmap();
    return true;
}

bool createTextTextures(host::gfx::Device* device, int width, int height, host::gfx::Texture** display,
                        host::gfx::Texture** staging) {
    using namespace host::gfx;
    *display = nullptr;
    *staging = nullptr;
    // D3DX would turn a size of 0 into 256: a bitmap without pixels gets no texture.
    if (!device || width <= 0 || height <= 0)
        return false;
    // When either fails, both are released: the display texture first.
    platform::ReleasePtr<Texture> newStaging;
    platform::ReleasePtr<Texture> newDisplay;
    // The display texture is tried first, and the staging texture only when that succeeded.
    if (FAILED(createTexture(device, UINT(width), UINT(height), 1, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                             D3DPOOL_DEFAULT, newDisplay.put())) ||
        FAILED(device->CreateTexture(UINT(width), UINT(height), 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8,
                                     D3DPOOL_SYSTEMMEM, newStaging.put())))
        return false;
    *display = newDisplay.release();
    *staging = newStaging.release();
    return true;
}

bool uploadPixels(host::gfx::Device* device, host::gfx::Texture* staging, host::gfx::Texture* display,
                  const std::uint8_t* pixels, int width, int height) {
    using namespace host::gfx;
    if (!device || !staging || !display || !pixels || width <= 0 || height <= 0)
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(staging->LockRect(0, &locked, nullptr, 0)) || !locked.pBits)
        return false;
    const std::size_t rowBytes = std::size_t(width) * 4;
    auto* target = static_cast<std::uint8_t*>(locked.pBits);
    // With a pitch equal to the row size a single copy is enough; otherwise each row starts at its
    // pitch, e.g. width 100 gives 400-byte rows, and a pitch of 512 skips 112 bytes after each
    // row.
    if (std::size_t(locked.Pitch) == rowBytes) {
        std::memcpy(target, pixels, rowBytes * std::size_t(height));
    } else {
        for (int row = 0; row < height; ++row)
            std::memcpy(target + std::size_t(row) * std::size_t(locked.Pitch),
                        pixels + std::size_t(row) * rowBytes, rowBytes);
    }
    // The staging texture is unlocked before UpdateTexture copies it into the display texture.
    staging->UnlockRect(0);
    return SUCCEEDED(device->UpdateTexture(staging, display));
}

const std::uint8_t* stagedPixels(host::gfx::Texture* staging) {
    using namespace host::gfx;
    D3DLOCKED_RECT locked;
    if (!staging || FAILED(staging->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return nullptr;
    staging->UnlockRect(0);
    return static_cast<const std::uint8_t*>(locked.pBits);
}

} // namespace effects
