#pragma once
// host/audio: Channel
//
// PLATFORM:     one channel of the audio library: a loaded module or stream with its playback
//               state, its position and the data its FFT is taken from.
// BUILT ON:     a Decoder; the engine's output-frame count as the clock.
// LIMITATIONS:  not thread-safe: the engine calls it under its lock. Every operation takes
//               `heard`, the engine's count of output frames that have reached the listener, so
//               that state, position and FFT follow what is heard rather than what is decoded.
// LEAVES OUT:   per-channel volume, panning, effects and seeking.

#include "host/audio/Decoder.h"
#include "host/audio/constants.h"

#include <array>
#include <cstdint>
#include <memory>

namespace host::audio {

class Channel {
  public:
    Channel(Handle handle, bool isStream, std::uint32_t flags, std::unique_ptr<Decoder> decoder);

    [[nodiscard]] Handle handle() const { return handle_; }
    [[nodiscard]] bool isStream() const { return isStream_; }
    [[nodiscard]] std::uint32_t flags() const { return flags_; }
    [[nodiscard]] const Decoder& decoder() const { return *decoder_; }

    // Plays from the start with `restart`, or after the channel has played to its end; else from
    // where it paused or stopped. False when the decoder cannot go back to the start.
    [[nodiscard]] bool play(bool restart, std::uint64_t heard);
    // False unless playing.
    [[nodiscard]] bool pause(std::uint64_t heard);
    void stop();
    // kActiveStopped, kActivePlaying or kActivePaused. A channel whose decoder has ended stays
    // playing until its last frame has been heard.
    [[nodiscard]] std::uint32_t activity(std::uint64_t heard);
    // Frames of this channel heard since it was last started from its beginning.
    [[nodiscard]] std::uint64_t position(std::uint64_t heard) const;
    // The kFftSize mono samples that end at position(heard), oldest first; zeros before the start.
    void recentSamples(std::uint64_t heard, float* samples) const;

    // Mixer: when playing, decodes up to `frames` frames into `scratch` and adds them to `mix`
    // (both stereo float); `outputStart` is the output frame that mix[0] becomes.
    void mixInto(float* mix, float* scratch, std::uint32_t frames, std::uint64_t outputStart);

  private:
    enum class State : std::uint8_t { Stopped, Playing, Paused };

    // A run of decoded frames handed to the output: channel frames [channelStart, +count) are
    // output frames [outputStart, +count).
    struct Segment {
        std::uint64_t outputStart = 0;
        std::uint64_t channelStart = 0;
        std::uint32_t count = 0;
    };
    // Enough for the frames an output device can buffer several times over.
    static constexpr std::uint32_t kSegments = 16;
    // Mono history for the FFT; covers what the device buffers plus kFftSize.
    static constexpr std::uint32_t kHistoryFrames = 16384;

    void startOver();
    // Turns a channel whose last frame has been heard into a stopped one.
    void settle(std::uint64_t heard);

    const Handle handle_;
    const bool isStream_;
    const std::uint32_t flags_;
    std::unique_ptr<Decoder> decoder_;
    State state_ = State::Stopped;
    bool decoderEnded_ = false; // the decoder delivered its last frame
    bool finished_ = false;     // ... and it has been heard
    std::uint64_t endOutputFrame_ = 0;
    std::uint64_t decoded_ = 0; // channel frames handed to the output since the start
    std::array<Segment, kSegments> segments_{};
    std::uint32_t segmentCount_ = 0;
    std::uint32_t oldestSegment_ = 0;
    std::array<float, kHistoryFrames> history_{};
};

} // namespace host::audio
