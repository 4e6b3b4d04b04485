#pragma once
// host/text: gdiObjects (internal to host/text)
//
// The objects behind the GDI handles, and the registry of live handles: every call checks the
// handle it is given there first, so a stale, deleted or foreign handle is refused (as GDI refuses
// it) instead of being followed.

#include "host/text/fontCache.h"
#include "host/text/gdi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace host::text {

class DcObject;

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

class FontObject final : public Font {
  public:
    FontObject(const ResolvedFont* resolved, bool underline, bool strikeOut, bool stock)
        : resolved(resolved), underline(underline), strikeOut(strikeOut), stock(stock) {}
    ~FontObject() override = default;

    const ResolvedFont* const resolved; // null for the stock font: resolved when first needed
    const bool underline;
    const bool strikeOut;
    const bool stock;
    int selections = 0; // DCs it is selected into
};

// A 32-bit DIB section: 4 bytes a pixel (blue, green, red, 0), rows tightly packed, in the order
// the creating header's height sign gave (its memory belongs to the caller's view as well).
class BitmapObject final : public Bitmap {
  public:
    BitmapObject(int width, int height, bool topDown, std::unique_ptr<std::uint8_t[], FreeDeleter> pixels,
                 bool stock)
        : width(width), height(height), topDown(topDown), stock(stock), memory(std::move(pixels)) {}
    ~BitmapObject() override = default;

    std::uint8_t* pixels() const { return memory.get(); }
    std::size_t rowBytes() const { return std::size_t(width) * 4; }
    // The first byte of image row y, rows counted from the top of the image.
    std::uint8_t* row(int y) const {
        return memory.get() + std::size_t(topDown ? y : height - 1 - y) * rowBytes();
    }

    const int width;  // pixels
    const int height; // pixels
    const bool topDown;
    const bool stock;
    DcObject* selectedInto = nullptr; // a bitmap is in at most one DC (the stock one in any number)

  private:
    std::unique_ptr<std::uint8_t[], FreeDeleter> memory;
};

class DcObject final : public DeviceContext {
  public:
    DcObject(bool memory, FontObject* font, BitmapObject* bitmap)
        : memory(memory), font(font), bitmap(bitmap) {}
    ~DcObject() override = default;

    const bool memory; // false: the screen's DC from GetDC, which takes no bitmap
    FontObject* font;
    BitmapObject* bitmap; // null for the screen's DC
    COLORREF textColour = RGB(0, 0, 0);
    int backgroundMode = OPAQUE;
};

// What DrawTextExW needs of a DC, taken under the registry lock.
struct DrawState {
    const ResolvedFont* font = nullptr;
    bool underline = false;
    bool strikeOut = false;
    BitmapObject* bitmap = nullptr; // null: nothing to draw into (screen DC, stock bitmap)
    COLORREF textColour = 0;
};

// False when `dc` is not a live DC or its font cannot be resolved.
[[nodiscard]] bool drawStateOf(HDC dc, DrawState& state);

// A live, non-stock bitmap that is not selected into any DC; null otherwise. The caller must not
// delete or select it concurrently (as with GDI, a bitmap is used by one thread at a time).
[[nodiscard]] BitmapObject* unselectedBitmap(HBITMAP bitmap);

// Registers a new bitmap so that its handle is accepted; false (and the bitmap freed) when there is
// no memory for it.
[[nodiscard]] bool registerBitmap(BitmapObject* bitmap);

} // namespace host::text
