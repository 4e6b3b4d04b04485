#pragma once
// host/audio: ModuleDecoder
//
// PLATFORM:     the audio library's tracker-module player (MOD, XM, S3M, IT, MTM and the other
//               formats libopenmpt reads) behind the music load call.
// BUILT ON:     libopenmpt's C interface (no exceptions cross it), the file read into memory.
// LIMITATIONS:  renders at 44100 Hz whatever rate the caller asks for; the loader flags are mapped
//               as described in moduleRenderSettings; the whole file is held in memory (as
//               libopenmpt needs).
// LEAVES OUT:   sub-songs other than the first, order/row positions, per-channel volumes.

#include "host/audio/Decoder.h"
#include "host/audio/SourceFile.h"

#include <cstdint>
#include <memory>

struct openmpt_module;

namespace host::audio {

// How a module is rendered, derived from the loader flags.
struct ModuleRenderSettings {
    int interpolationTaps = 2; // libopenmpt's filter length: 1 none, 2 linear, 8 windowed sinc
    int rampingStrength = 0;   // libopenmpt's volume ramping: 0 off, -1 its default, 1..10 softer
    bool amigaResampler = false;
    bool loop = false; // repeat the song forever
};

[[nodiscard]] ModuleRenderSettings moduleRenderSettings(std::uint32_t flags);

class ModuleDecoder final : public Decoder {
  public:
    // The module in `file` rendered as `flags` ask; null when libopenmpt does not read it.
    [[nodiscard]] static std::unique_ptr<ModuleDecoder> create(const SourceFile& file, std::uint32_t flags);
    ~ModuleDecoder() override;
    ModuleDecoder(const ModuleDecoder&) = delete;
    ModuleDecoder& operator=(const ModuleDecoder&) = delete;

    std::uint32_t render(float* out, std::uint32_t frames) override;
    [[nodiscard]] bool finished() const override { return !loop_ && rendered_ >= length_; }
    [[nodiscard]] bool rewind() override;
    [[nodiscard]] std::uint64_t lengthFrames() const override { return length_; }
    [[nodiscard]] const SourceDescription& description() const override { return description_; }

  private:
    ModuleDecoder(openmpt_module* module, bool loop);

    openmpt_module* module_;
    const bool loop_;
    std::uint64_t length_ = 0;   // frames of one pass
    std::uint64_t rendered_ = 0; // frames delivered since the start (one pass unless looping)
    SourceDescription description_;
};

} // namespace host::audio
