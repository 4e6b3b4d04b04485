#pragma once
// Shared pieces of the text effect tests: an off-screen back buffer the size of the configured
// window, effects loaded from their records, and reference renderings made directly through
// host/text.

#include "effectsTestSupport.h"

#include "effects/TextureCache.h"
#include "host/gfx/gfxTestSupport.h"
#include "host/text/gdi.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace effectstest {

// A bottom-up 32-bit bitmap (blue, green, red, 0), as GDI leaves it.
struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    // Pixel (x, y) counted from the top.
    [[nodiscard]] const std::uint8_t* at(int x, int y) const {
        return bytes.data() + (std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 4;
    }
    // Byte `channel` of pixels (x - 1 .. x, y - 1 .. y) averaged: what linear filtering gives where a
    // Direct3D pixel centre meets the corner of four texels mapped one to one.
    [[nodiscard]] std::uint32_t sampled(int x, int y, int channel) const {
        return std::uint32_t(at(x - 1, y - 1)[channel] + at(x, y - 1)[channel] + at(x - 1, y)[channel] +
                             at(x, y)[channel] + 2) /
               4;
    }
    [[nodiscard]] bool rowHasInk(int y) const {
        for (int x = 0; x < width; ++x)
            if (at(x, y)[0] | at(x, y)[1] | at(x, y)[2])
                return true;
        return false;
    }
};

// `text` drawn in `colour` into a fresh width × height DIB section, "Arial" of the given height.
inline TextBitmap referenceText(const std::u16string& text, int fontHeight, bool bold, host::text::RECT rect,
                                host::text::UINT format, host::text::COLORREF colour, int width, int height) {
    using namespace host::text;
    TextBitmap result{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4)};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    SetBkMode(dc, TRANSPARENT);
    HFONT font = CreateFontW(fontHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    SetTextColor(dc, colour);
    DrawTextExW(dc, text.c_str(), -1, &rect, format, nullptr);
    SelectObject(dc, oldBitmap);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, UINT(height), result.bytes.data(), &info, DIB_RGB_COLORS), height);
    SelectObject(dc, oldFont);
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return result;
}

// Screen pixels (0xAARRGGBB, top row first).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    [[nodiscard]] std::uint32_t at(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
    // Columns [left, right) and rows [top, bottom) with a channel above `level`; all 0 when none.
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    [[nodiscard]] Box ink(int level = 64) const {
        Box box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (int((at(x, y) >> 16) & 0xFF) > level || int((at(x, y) >> 8) & 0xFF) > level ||
                    int(at(x, y) & 0xFF) > level)
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
        return box.right > box.left ? box : Box{};
    }
};

// A back buffer the size of the configured window and a layer whose disk has that window.
class TextEffects : public ::testing::Test {
  protected:
    void prepare(std::int32_t windowHeight, float aspect) {
        ASSERT_TRUE(target.create(std::uint32_t(float(windowHeight) * aspect), std::uint32_t(windowHeight)));
        target.applyApplicationStates();
        fixture = std::make_unique<SceneFixture>(target.device);
        fixture->disk.windowHeight = windowHeight;
        fixture->disk.aspect = aspect;
        cache = std::make_unique<effects::TextureCache>(target.device);
    }
    void TearDown() override { fixture.reset(); }

    // An effect of class E made as the factory makes it and loaded from the common part and `tail`.
    template <typename E>
    E* load(float height, std::int32_t fadeIn, std::int32_t fadeOut, const std::string& tail,
            float width = 2.0f) {
        auto* effect = new E(target.device, fixture->layer);
        effect->Rebuild();
        EXPECT_TRUE(fixture->layer->addEffect(effect));
        RecordBytes record;
        ByteReader bytes(record.f32(-1.0f).f32(1.0f).f32(width).f32(height).i32(fadeIn).i32(fadeOut).bytes +
                         tail);
        effect->Load(*cache, bytes.reader, archive);
        EXPECT_FALSE(bytes.reader.failed()) << bytes.reader.error();
        consumed = bytes.reader.offset();
        return effect;
    }

    // One frame of `effect` over a background of `clearColour`.
    Frame frame(effects::Effect& effect, std::int32_t elapsed, std::int32_t globalTime,
                std::uint32_t clearColour = 0xFF000000) {
        target.device->BeginScene();
        target.device->Clear(0, nullptr, host::gfx::D3DCLEAR_TARGET, clearColour, 1.0f, 0);
        effect.Draw(elapsed, 1000000, globalTime);
        target.device->EndScene();
        target.device->Present();
        return {int(target.device->backBufferWidth()), int(target.device->backBufferHeight()),
                target.frame()};
    }

    audio::Player& player() { return fixture->disk.player; }

    gfxtest::OffscreenDevice target;
    std::unique_ptr<SceneFixture> fixture;
    std::unique_ptr<effects::TextureCache> cache;
    vfs::ZipArchive archive;
    std::uint64_t consumed = 0;
};

// Record fields: a zero-terminated string, a byte.
inline std::string cString(const std::string& text) {
    return text + std::string(1, '\0');
}
inline std::string byte(std::uint8_t value) {
    return std::string(1, char(value));
}

} // namespace effectstest
