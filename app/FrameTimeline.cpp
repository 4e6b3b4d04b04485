#include "app/FrameTimeline.h"

#include "host/os/clock.h"

#include <algorithm>
#include <utility>

namespace app {

namespace {

constexpr double kFramesPerSecond = 44100.0;

std::int64_t monotonicMilliseconds() {
    return std::int64_t(host::os::monotonicNanoseconds() / 1000000u);
}

// Sample frames of `milliseconds`. Converting the double straight to 32 bits would be undefined
// past 2^31 frames (and in practice sticks at one value, freezing the main screen).
std::int64_t clockFrames(std::int64_t milliseconds) {
    const double frames = double(milliseconds) / 1000.0 * kFramesPerSecond;
    constexpr double kLimit = 0x1p62; // 3 million years; keeps the conversion defined for any clock
    return std::int64_t(std::clamp(frames, -kLimit, kLimit));
}

} // namespace

FrameTimeline::FrameTimeline() : clock_(monotonicMilliseconds) {}

FrameTimeline::FrameTimeline(Clock clock) : FrameTimeline() {
    setClock(std::move(clock));
}

void FrameTimeline::setClock(Clock clock) {
    if (clock) // an empty callable keeps the clock there was: the frame loop must never call one
        clock_ = std::move(clock);
    held_ = false;
}

void FrameTimeline::advanceTo(std::int64_t milliseconds) {
    held_ = true;
    heldMilliseconds_ = milliseconds;
}

void FrameTimeline::startAtSong(std::int32_t song, std::int64_t milliseconds) {
    songPosition_ = 0;
    if (song <= 0) {
        sceneState_ = kIntroPhase;
        introEndClock_ = 0;
    } else {
        sceneState_ = kMainPhase;
        introEndClock_ = milliseconds;
    }
}

bool FrameTimeline::stillInIntro(std::int32_t frames, std::int32_t introLength) {
    if (sceneState_ != kIntroPhase)
        return false;
    if (introLength >= frames)
        return true;
    sceneState_ = kMainPhase;
    introEndClock_ = now();
    return false;
}

std::int64_t FrameTimeline::mainScreenFrames() const {
    return clockFrames(now() - introEndClock_);
}

} // namespace app
