#pragma once
// The arithmetic of the window and the pointer: window styles, the windowed client width, and
// window pixels to normalised device coordinates. Pure functions, shared by the window code and
// its tests.

#include "host/window/win32Types.h"

#include <cmath>
#include <cstdint>

namespace app {

// Windowed styles: a caption with system menu and minimize box, plus the maximize box when the
// display mode may be toggled.
inline constexpr host::window::DWORD kWindowedStyle = 0x00CA0000;
inline constexpr host::window::DWORD kWindowedToggleStyle = 0x00CB0000;

[[nodiscard]] constexpr host::window::DWORD windowedStyle(bool allowModeToggle) {
    return allowModeToggle ? kWindowedToggleStyle : kWindowedStyle;
}

// Client width of the windowed mode: windowHeight x aspect, truncated (480 x 1.778 gives 853).
[[nodiscard]] inline std::int32_t windowedClientWidth(std::int32_t windowHeight, float aspect) {
    return std::int32_t(float(windowHeight) * aspect);
}

struct PointerPosition {
    float x; // -1 at the left edge, 1 at the right
    float y; // 1 at the top edge, -1 at the bottom
};

// Client pixel (x, y) in normalised device coordinates. Windowed, the width is windowHeight x
// aspect rounded to the nearest pixel (853.44 gives 853); covering the desktop, the desktop's size.
[[nodiscard]] inline PointerPosition mapPointer(int x, int y, bool windowed, float aspect, std::int32_t windowHeight,
                                                std::int32_t desktopWidth, std::int32_t desktopHeight) {
    if (windowed) {
        const float width = std::floor(aspect * float(windowHeight) + 0.5f);
        return {float(x) / width * 2.0f - 1.0f, 1.0f - 2.0f * float(y) / float(windowHeight)};
    }
    return {float(x) / float(desktopWidth) * 2.0f - 1.0f, 1.0f - 2.0f * float(y) / float(desktopHeight)};
}

} // namespace app
