// The message box of our own: an SDL window whose picture is made here, the text drawn by
// host/text.

#include "host/window/drawnMessageBox.h"

#include "host/text/gdi.h"
#include "host/window/Window.h"
#include "host/window/user.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace host::window {

namespace {

namespace gdi = host::text;

// Sizes in pixels.
constexpr int kBoxWidth = 480;
// The same gap is left above the text, between the text and the button, and below the button; for
// a text measuring 34 px the box is 20 + 34 + 20 + 30 + 20 = 124 px high.
constexpr int kMargin = 20;
constexpr int kFontHeight = 17; // cell height
// The text area is at most 30 lines of 17 px, 510 px in all; paintBox clamps the measured height
// to this.
constexpr int kLongestText = 30 * kFontHeight;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 30;

// Colours 0xRRGGBB.
constexpr std::uint32_t kBackground = 0xF2F2F2;
constexpr std::uint32_t kTextColour = 0x141414;
constexpr std::uint32_t kButtonFace = 0xDDDDDD;
constexpr std::uint32_t kButtonEdge = 0x3C6EB4; // the default button's frame

struct Rect {
    int x, y, width, height;
    // Half-open test: the right and bottom edges lie outside, so a 96 px wide button at x = 192
    // takes x from 192 to 287.
    [[nodiscard]] bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// The box's picture: 0xFFRRGGBB pixels, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // Clips the rectangle to the picture, so a rectangle partly outside paints only its inside
    // part; every written pixel is made opaque.
    void fill(const Rect& r, std::uint32_t rgb) {
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, width); ++x)
                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 0xFF000000u | rgb;
    }
};

// Mixes each colour channel linearly by coverage (0 keeps `under`, 255 gives `over`), rounding to
// nearest; under 0xF2 (242) and over 0x14 (20) at coverage 128 give (242 * 127 + 20 * 128 + 127) /
// 255 = 131 per channel.
std::uint32_t blend(std::uint32_t under, std::uint32_t over, unsigned coverage) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF;
        const unsigned b = (over >> shift) & 0xFF;
        out |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return out;
}

// host/text's device context, font and a DIB section of the picture's size, released together.
class TextCanvas {
  public:
    // Each resource is taken only if the one before it succeeded; on any failure coverage_ stays
    // null, so ready() is false, and the destructor releases whatever was obtained.
    TextCanvas(int width, int height) {
        screen_ = gdi::GetDC(nullptr);
        dc_ = screen_ ? gdi::CreateCompatibleDC(screen_) : nullptr;
        font_ = gdi::CreateFontW(kFontHeight, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::DEFAULT_CHARSET,
                                 gdi::OUT_DEFAULT_PRECIS, gdi::CLIP_DEFAULT_PRECIS, gdi::ANTIALIASED_QUALITY,
                                 gdi::DEFAULT_PITCH | gdi::FF_DONTCARE, u"Arial");
        if (!dc_ || !font_)
            return;
        gdi::BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top row first
        void* bits = nullptr;
        bitmap_ = gdi::CreateDIBSection(dc_, &info, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap_)
            return;
        coverage_ = static_cast<const std::uint8_t*>(bits);
        // The previously selected bitmap and font are kept so the destructor can select them back
        // before deleting its own objects.
        oldBitmap_ = gdi::SelectObject(dc_, bitmap_);
        oldFont_ = gdi::SelectObject(dc_, font_);
        gdi::SetBkMode(dc_, gdi::TRANSPARENT);
        gdi::SetTextColor(dc_, gdi::RGB(255, 255, 255)); // white on black: the coverage
    }
    // Releases in reverse order of acquisition: the original objects are selected back first, so
    // the bitmap and font are no longer selected when they are deleted, and the screen DC goes
    // last.
    ~TextCanvas() {
        if (oldFont_)
            gdi::SelectObject(dc_, oldFont_);
        if (oldBitmap_)
            gdi::SelectObject(dc_, oldBitmap_);
        if (bitmap_)
            gdi::DeleteObject(bitmap_);
        if (font_)
            gdi::DeleteObject(font_);
        if (dc_)
            gdi::DeleteDC(dc_);
        if (screen_)
            gdi::ReleaseDC(nullptr, screen_);
    }
    TextCanvas(const TextCanvas&) = delete;
    TextCanvas& operator=(const TextCanvas&) = delete;

    [[nodiscard]] bool ready() const { return coverage_ != nullptr; }
    // Height in pixels of `text` broken into lines of `width` pixels.
    int measure(const std::u16string& text, int width) {
        // With DT_CALCRECT nothing is drawn; the top stays 0, so the resulting bottom is the
        // wrapped height, measured with the same wrapping flags the text is later drawn with.
        gdi::RECT rect{0, 0, width, 0};
        gdi::DrawTextExW(dc_, text.c_str(), int(text.size()), &rect,
                         gdi::DT_CALCRECT | gdi::DT_WORDBREAK | gdi::DT_EXPANDTABS | gdi::DT_NOPREFIX,
                         nullptr);
        return int(rect.bottom);
    }
    void draw(const std::u16string& text, const Rect& r, gdi::UINT format) {
        gdi::RECT rect{r.x, r.y, r.x + r.width, r.y + r.height};
        gdi::DrawTextExW(dc_, text.c_str(), int(text.size()), &rect, format | gdi::DT_NOPREFIX, nullptr);
    }
    // The coverage of pixel (x, y) (0 to 255), read from the blue byte.
    [[nodiscard]] unsigned coverageAt(int x, int y, int width) const {
        // Four bytes per pixel with no row padding, so `width` must be the width the canvas was
        // made with.
        return coverage_[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    }

  private:
    gdi::HDC screen_ = nullptr;
    gdi::HDC dc_ = nullptr;
    gdi::HFONT font_ = nullptr;
    gdi::HBITMAP bitmap_ = nullptr;
    gdi::HGDIOBJ oldBitmap_ = nullptr;
    gdi::HGDIOBJ oldFont_ = nullptr;
    const std::uint8_t* coverage_ = nullptr;
};

// Lays the box out and paints it; false when no font can draw the text.
bool paintBox(const std::u16string& text, Picture& picture, Rect& button) {
    const int textWidth = kBoxWidth - 2 * kMargin;
    int textHeight = kFontHeight;
    {
        // A 1 x 1 canvas is enough to get the font's metrics; it is released at the end of this
        // block, before the full-size canvas is made.
        TextCanvas measuring(1, 1);
        if (!measuring.ready())
            return false;
        // Empty text measures 0 and is raised to one line so the box keeps its shape; taller text
        // is held to kLongestText.
        textHeight = std::clamp(measuring.measure(text, textWidth), kFontHeight, kLongestText);
    }
    picture.width = kBoxWidth;
    picture.height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
    picture.pixels.assign(std::size_t(picture.width) * std::size_t(picture.height), 0);
    // Centred across the 480 px box, at x = (480 - 96) / 2 = 192, one margin below the text area.
    button = {(kBoxWidth - kButtonWidth) / 2, kMargin + textHeight + kMargin, kButtonWidth, kButtonHeight};

    TextCanvas canvas(picture.width, picture.height);
    if (!canvas.ready())
        return false;
    const Rect textRect{kMargin, kMargin, textWidth, textHeight};
    canvas.draw(text, textRect, gdi::DT_WORDBREAK | gdi::DT_EXPANDTABS);
    canvas.draw(u"OK", button, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);

    // Layers are painted in order: background, then the button in the edge colour, then its face
    // inset 2 px, which leaves a 2 px frame; the text's coverage is blended on top last.
    picture.fill({0, 0, picture.width, picture.height}, kBackground);
    picture.fill(button, kButtonEdge);
    picture.fill({button.x + 2, button.y + 2, button.width - 4, button.height - 4}, kButtonFace);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned coverage = canvas.coverageAt(x, y, picture.width);
            std::uint32_t& pixel =
                picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)];
            // Pixels with zero coverage keep the colour already painted.
            if (coverage)
                pixel = blend(pixel, kTextColour, coverage);
        }
    return true;
}

// SDL window and the surface over the picture, destroyed together.
class BoxWindow {
  public:
    // The image surface wraps picture.pixels without copying them, so the picture must outlive
    // this object; in drawnMessageBox it is declared first and so is destroyed after the box.
    BoxWindow(const std::string& title, Picture& picture) {
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   picture.width, picture.height, SDL_WINDOW_HIDDEN);
        if (!window_)
            return;
        // ARGB8888 matches the picture's 0xFFRRGGBB words.
        image_ = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.width, picture.height, 32,
                                                    picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
        // RGBA32 reads the bytes in R, G, B, A order, which is how drawIcon lays them out.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<unsigned char*>(detail::iconPixels()), detail::kIconSize, detail::kIconSize, 32,
            detail::kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
        SDL_SetWindowResizable(window_, SDL_FALSE);
        // The window is made hidden and is shown only once its icon and fixed size are set.
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
    ~BoxWindow() {
        if (image_)
            SDL_FreeSurface(image_);
        if (window_)
            SDL_DestroyWindow(window_);
    }
    BoxWindow(const BoxWindow&) = delete;
    BoxWindow& operator=(const BoxWindow&) = delete;

    [[nodiscard]] bool ready() const { return window_ && image_; }
    [[nodiscard]] Uint32 id() const { return SDL_GetWindowID(window_); }
    void present() {
        // Does nothing when the window has no surface; otherwise the whole picture is copied and
        // shown.
        if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
            SDL_BlitSurface(image_, nullptr, surface, nullptr);
            SDL_UpdateWindowSurface(window_);
        }
    }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Surface* image_ = nullptr;
};

bool closesTheBox(SDL_Keycode key) {
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2 || key == SDLK_ESCAPE ||
           key == SDLK_SPACE;
}

} // namespace

int drawnMessageBox(const WCHAR* text, const WCHAR* caption) {
    // Returns 0 before anything is created, so a call from another thread has no effect.
    if (!detail::videoAvailable() || !detail::onMainThread())
        return 0;
    Picture picture;
    Rect button{};
    // A null text is shown as an empty box.
    if (!paintBox(text ? text : u"", picture, button))
        return 0;
    BoxWindow box(detail::toUtf8(caption ? caption : u"Error"), picture);
    if (!box.ready())
        return 0;
    box.present();

    // The box's own loop. Another thread's wake-up for the main loop is put back when the box
    // closes, so that no cross-thread call is lost.
    const Uint32 boxId = box.id();
    const unsigned wakeType = detail::wakeEventType();
    bool wakeSeen = false;
    bool pressedOnButton = false;
    for (;;) {
        SDL_Event event;
        // When nothing arrives within 250 ms, the picture is shown again.
        if (!SDL_WaitEventTimeout(&event, 250)) {
            box.present(); // a window manager may have lost the picture without saying so
            continue;
        }
        if (wakeType != 0 && event.type == wakeType) {
            wakeSeen = true;
            continue;
        }
        // The quit event is consumed here: only a wake-up is pushed back after the box closes.
        if (event.type == SDL_QUIT)
            break;
        // Events for any other window match none of the branches and are dropped, which is what
        // makes the box modal.
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == boxId) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                break;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN)
                box.present();
        } else if (event.type == SDL_KEYDOWN && (event.key.windowID == boxId || event.key.windowID == 0) &&
                   closesTheBox(event.key.keysym.sym)) {
            break;
        } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.windowID == boxId &&
                   event.button.button == SDL_BUTTON_LEFT) {
            // A click closes the box only if the left button was both pressed and released on OK;
            // a press on OK that is released elsewhere clears this flag.
            pressedOnButton = button.contains(event.button.x, event.button.y);
        } else if (event.type == SDL_MOUSEBUTTONUP && event.button.windowID == boxId &&
                   event.button.button == SDL_BUTTON_LEFT) {
            if (pressedOnButton && button.contains(event.button.x, event.button.y))
                break;
            pressedOnButton = false;
        }
    }
    // A single wake event is put back however many arrived, since they all ask the main loop to do
    // the same thing.
    if (wakeSeen) {
        SDL_Event wake{};
        wake.type = wakeType;
        SDL_PushEvent(&wake);
    }
    // Every way out of the loop counts as OK.
    return IDOK;
}

} // namespace host::window
