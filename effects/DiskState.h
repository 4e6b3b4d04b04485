#pragma once
// The part of the application object that effects see: the pointer state the window procedure
// writes, the display settings, the audio engine and the player with its songs and signals.
// DiskApp (app/) derives from it; effects reach it through their layer's scene's owner.
//
// Threads: the render thread writes the pointer fields when it applies the input the window
// procedure posted (at the top of each frame) and reads them once per use; it writes the display
// fields during a display-mode toggle, which the main thread reads. Relaxed atomics: no field
// orders another.

#include "audio/Player.h"
#include "host/audio/Engine.h"

#include <atomic>
#include <cstdint>

namespace effects {

// The float whose bits are 0x3FE39581: a windowed drawing area of 853 x 480 pixels.
inline constexpr float kDefaultAspect = 1.778f;
inline constexpr std::int32_t kDefaultWindowHeight = 480;

struct DiskState {
    DiskState() = default;
    DiskState(const DiskState&) = delete;
    DiskState& operator=(const DiskState&) = delete;

    // Pointer in normalised device coordinates: (-1, 1) top left, (1, -1) bottom right.
    std::atomic<float> mouseX{-1.0f};
    std::atomic<float> mouseY{1.0f};
    std::atomic<bool> mouseDown{false};

    std::atomic<bool> windowed{true};
    std::atomic<float> aspect{kDefaultAspect};
    std::atomic<std::int32_t> windowHeight{kDefaultWindowHeight};

    host::audio::Engine audioEngine;
    audio::Player player{audioEngine};
};

} // namespace effects
