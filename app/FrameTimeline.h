#pragma once
// Where a disk stands in time, frame by frame: the scene phase (intro or main), the song position
// the frame was sampled at, the moment the intro ended and the clock that times the main screen.
// The frame loop owns one per application object; a preview or a capture drives its own with
// startAtSong and advanceTo. Used by one thread at a time (the render thread once it runs).

#include <cstdint>
#include <functional>

namespace app {

// sceneState values.
inline constexpr std::int32_t kIntroPhase = 0;
inline constexpr std::int32_t kMainPhase = 2;

// Milliseconds of the clock that times the main screen. Called from the frame loop: it must not
// allocate.
using Clock = std::function<std::int64_t()>;

class FrameTimeline {
  public:
    // Timed by the process's monotonic clock.
    FrameTimeline();
    explicit FrameTimeline(Clock clock);

    // Replaces the clock (before the render thread starts); a later advanceTo holds it again.
    void setClock(Clock clock);
    // Holds the clock at `milliseconds` from now on: a preview or a capture that steps time itself.
    void advanceTo(std::int64_t milliseconds);
    // The timeline as it stands when song `song` starts with the clock at `milliseconds`: song 0
    // opens the disk under the intro; any later song is reached after the intro, so the main
    // screen's clock starts with it.
    void startAtSong(std::int32_t song, std::int64_t milliseconds);

    // The frame's sample of the current song's byte position (its low 32 bits).
    void setSongPosition(std::int32_t bytes) { songPosition_ = bytes; }
    [[nodiscard]] std::int32_t songPosition() const { return songPosition_; }
    // The song position in sample frames (16-bit stereo: 4 bytes a frame).
    [[nodiscard]] std::int32_t songFrames() const { return songPosition_ / 4; }

    // The intro lasts while the song position `frames` is at most `introLength`; the first frame
    // past it starts the main phase, for good, and the main screen's clock. True while the intro
    // is to be drawn.
    [[nodiscard]] bool stillInIntro(std::int32_t frames, std::int32_t introLength);
    // Sample frames of the main screen's clock since the intro ended, in 64 bits: 2^31 frames
    // pass after 13.5 hours, which a disk left running in a kiosk reaches.
    [[nodiscard]] std::int64_t mainScreenFrames() const;

    [[nodiscard]] std::int32_t sceneState() const { return sceneState_; }
    [[nodiscard]] std::int64_t introEndClock() const { return introEndClock_; }
    // The clock's reading in milliseconds.
    [[nodiscard]] std::int64_t now() const { return held_ ? heldMilliseconds_ : clock_(); }

  private:
    Clock clock_;
    bool held_ = false;
    std::int64_t heldMilliseconds_ = 0;
    std::int32_t sceneState_ = kIntroPhase;
    std::int32_t songPosition_ = 0; // bytes
    std::int64_t introEndClock_ = 0;
};

} // namespace app
