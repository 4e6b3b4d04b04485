#pragma once
// host/audio: Decoder
//
// PLATFORM:     the part of the audio library that turns a loaded file into sound: one decoder per
//               channel, driven by the mixer.
// BUILT ON:     nothing itself; ModuleDecoder (libopenmpt) and StreamDecoder (libsndfile, libsoxr)
//               implement it.
// LIMITATIONS:  output is always 44100 Hz float stereo; a decoder is used by one thread at a time
//               (the engine's lock sees to that).
// LEAVES OUT:   seeking anywhere but the start.

#include <cstdint>
#include <string>

namespace host::audio {

// What a decoder tells about its file, for the channel information and the probe.
struct SourceDescription {
    std::uint32_t rate = 0;     // sample rate of the file in Hz; 44100 for modules
    std::uint32_t channels = 0; // audio channels of a stream, tracker channels of a module
    std::string format;         // e.g. "mod: ProTracker", "OGG (OGG Container format), Vorbis"
};

// lengthFrames() of a file that does not say how long it is.
inline constexpr std::uint64_t kUnknownLength = ~std::uint64_t(0);

class Decoder {
  public:
    virtual ~Decoder() = default;

    // Writes up to `frames` interleaved stereo float frames at 44100 Hz into `out` and returns how
    // many it wrote. Fewer only when the end was reached; 0 from then on, until rewind().
    virtual std::uint32_t render(float* out, std::uint32_t frames) = 0;
    // The end has been reached: render() would deliver nothing more. A decoder that knows its
    // length says so with the last frame, so that a channel ends exactly there.
    [[nodiscard]] virtual bool finished() const = 0;
    // Goes back to the first frame. False when the file cannot be read from its start again.
    [[nodiscard]] virtual bool rewind() = 0;
    // Frames at 44100 Hz from the start to the end of one pass: exactly what render() delivers
    // before its end (a looping module repeats this forever), or kUnknownLength.
    [[nodiscard]] virtual std::uint64_t lengthFrames() const = 0;
    [[nodiscard]] virtual const SourceDescription& description() const = 0;
};

} // namespace host::audio
