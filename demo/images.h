#pragma once
// The demo disk's pictures, each drawn from scratch. Opaque tiles (buttons, the slider track, the
// disc frames, the credits panel) are drawn by effects that ignore the texture's alpha, so their
// surroundings are the flat panel colour kPanel: placed anywhere on a panel of the backgrounds
// they blend in without a seam. Only the slider knob uses its alpha.

#include "demo/Canvas.h"

#include <cstdint>

namespace demo {

// The flat colour of the backgrounds' control bar and disc plate, and of every opaque tile's
// border.
inline constexpr std::uint32_t kPanel = 0x141833;

// Backgrounds, 1024 × 576 pixels (16:9). The intro has a round plate for the spinning disc and a
// title plate below it; the main screen a title plate at the top and a control bar at the bottom.
Canvas drawIntroBackground();
Canvas drawMainBackground();

enum class Icon { Play, Pause, Stop, Previous, Next, PlaySong, Credits, Exit };
enum class Look { Normal, Hover, Pressed };
// A round button on a 128 × 128 tile.
Canvas drawButton(Icon icon, Look look);

// The slider's groove on a 512 × 64 tile, and its knob, 64 × 64 with alpha.
Canvas drawSliderTrack();
Canvas drawSliderKnob();

// Frame `index` of `count` of the spinning disc, 256 × 256; frame k is turned by k / count of a
// full turn.
Canvas drawDiscFrame(int index, int count);

// The backdrop of the credits text, 512 × 512.
Canvas drawCreditsPanel();

} // namespace demo
