#pragma once
// The largest sizes a disk's content may ask of the effects. Each lies far above anything a real
// disk uses, and below what would let a few bytes of content cost gigabytes: the loader refuses a
// record beyond them with an error naming the record, `mdtool check` and `mdtool build` say so
// too, and the effects themselves make nothing of such sizes when they meet one anyway.

#include <cstdint>

namespace effects {

// Spectrum bars of one visualizer. Disks use tens to a few hundred; the FFT has 256 bins, so
// 64 times that shows nothing more. A bar costs about 400 bytes (mesh, vertex buffer, peak).
inline constexpr std::int32_t kMaxBarCount = 16384;

// Beat bands of one visualizer: a handful in practice (plasma uses 6), each with a history of 43
// energies (173 bytes a band).
inline constexpr std::int32_t kMaxBandCount = 16384;

// Cells of a plasma grid (columns × rows): 32 × 32 by default, a few thousand on a real disk.
// A cell costs 192 bytes (mesh and vertex buffer), so the grid stays under 50 MB.
inline constexpr std::int64_t kMaxPlasmaCells = std::int64_t(1) << 18;

// Pixels of a text bitmap (a song title or a credits panel): twice a whole 3840 × 2160 screen.
// Each costs 4 bytes in the bitmap, the staging texture and the display texture.
inline constexpr std::int64_t kMaxTextBitmapPixels = std::int64_t(1) << 24;

// Frames of one animation (lines of its frame list that name an image). Nine minutes at 30
// frames per second; every frame is a texture of its own.
inline constexpr std::uint32_t kMaxAnimationFrames = 16384;

} // namespace effects
