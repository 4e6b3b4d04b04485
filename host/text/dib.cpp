// DIB sections and GetDIBits: 32-bit pixels, bottom-up or top-down as the header's height says.

#include "host/text/gdiObjects.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace host::text {

namespace {

// This limit bounds a section's allocation at 16384 × 16384 × 4 bytes.
constexpr LONG kMaxDimension = 16384; // pixels, either way

bool isPlain32Bit(const BITMAPINFOHEADER& header) {
    return header.biBitCount == 32 && header.biCompression == BI_RGB;
}

} // namespace

// Only uncompressed 32-bit headers with a positive width and a nonzero height within the limit are
// accepted; a negative height means top-down rows. *bits stays null on every failure and receives
// the pixel address only after the bitmap is registered.
HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT /*usage*/, void** bits, void* section,
                         DWORD /*offset*/) {
    if (bits)
        *bits = nullptr;
    if (!info || section) // sections over file mappings are not supported
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (!isPlain32Bit(header) || header.biWidth <= 0 || header.biWidth > kMaxDimension ||
        header.biHeight == 0 || header.biHeight > kMaxDimension || header.biHeight < -kMaxDimension)
        return nullptr;
    const int width = header.biWidth;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // The buffer holds 4 bytes per pixel (640 × 480 gives 1228800 bytes), and calloc makes a new
    // section start all zero.
    std::unique_ptr<std::uint8_t[], FreeDeleter> pixels(
        static_cast<std::uint8_t*>(std::calloc(std::size_t(width) * std::size_t(height), 4)));
    if (!pixels)
        return nullptr;
    // The address is taken before ownership of the buffer moves into the BitmapObject.
    std::uint8_t* view = pixels.get();
    auto* bitmap =
        new (std::nothrow) BitmapObject(width, height, header.biHeight < 0, std::move(pixels), false);
    if (!bitmap || !registerBitmap(bitmap))
        return nullptr;
    if (bits)
        *bits = view;
    return bitmap;
}

int GetDIBits(HDC /*dc*/, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT /*usage*/) {
    if (!info)
        return 0;
    // The call fails with 0 when unselectedBitmap yields no bitmap.
    const BitmapObject* source = unselectedBitmap(bitmap);
    if (!source)
        return 0;
    BITMAPINFOHEADER& header = info->bmiHeader;
    // With no bits, only the header is filled, and a top-down bitmap reports a negative height.
    if (!bits) { // a query: describe the bitmap
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = source->width;
        header.biHeight = source->topDown ? -source->height : source->height;
        header.biPlanes = 1;
        header.biBitCount = 32;
        header.biCompression = BI_RGB;
        header.biSizeImage = DWORD(source->rowBytes() * std::size_t(source->height));
        return source->height;
    }
    // The caller's header must ask for plain 32-bit pixels at the bitmap's width, and start must
    // lie inside the bitmap.
    if (!isPlain32Bit(header) || header.biWidth != source->width || header.biHeight == 0 ||
        start >= UINT(source->height))
        return 0;
    const bool targetTopDown = header.biHeight < 0;
    const int count = int(std::min<UINT>(lines, UINT(source->height) - start));
    const std::size_t rowBytes = source->rowBytes();
    auto* target = static_cast<std::uint8_t*>(bits);
    if (targetTopDown == source->topDown) {
        // Rows are numbered the same way in both: one block.
        std::memcpy(target, source->pixels() + std::size_t(start) * rowBytes, std::size_t(count) * rowBytes);
        return count;
    }
    // When the orders differ, target row k is scan line start + k, counted from the top in a
    // top-down target and from the bottom otherwise. With height 10, start 0 and a bottom-up
    // target, k = 0 reads row 9 from the top.
    for (int k = 0; k < count; ++k) {
        const int rowFromTop = targetTopDown ? int(start) + k : source->height - 1 - (int(start) + k);
        std::memcpy(target + std::size_t(k) * rowBytes, source->row(rowFromTop), rowBytes);
    }
    return count;
}

} // namespace host::text
