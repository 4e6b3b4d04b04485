#pragma once
// The demo disk's three songs. Each composer returns false after a message on standard error when
// its own score is faulty (a bad note name, a line too long for its pattern).

#include "demo/trackerSong.h"

#include <vector>

namespace demo {

// A driving four-channel module: drums, bass, lead and chord arpeggios in A minor, about a minute.
[[nodiscard]] bool composeNightDrive(TrackerSong& song);
// A relaxed eight-channel extended module: house drums, bass, a chorused pad and a bell-like lead.
[[nodiscard]] bool composeCityLights(TrackerSong& song);

inline constexpr int kStreamRate = 44100;
// An ambient piece of slow pads, bells and echoes: interleaved stereo at kStreamRate, -1 to 1.
std::vector<float> renderDrift();

} // namespace demo
