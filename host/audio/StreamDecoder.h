#pragma once
// host/audio: StreamDecoder
//
// PLATFORM:     the audio library's file streams (sampled audio) behind the stream creation call.
// BUILT ON:     libsndfile through its virtual I/O over the song file (WAV, FLAC, Ogg Vorbis, Opus,
//               MP3 and whatever else the installed libsndfile reads); libsoxr (high quality) for
//               files whose rate is not 44100 Hz.
// LIMITATIONS:  mono is played on both sides; of files with more than two channels only the
//               first two are played. The length is the frame count libsndfile reports, converted
//               to 44100 Hz; resampled output is cut or padded to exactly that many frames.
// LEAVES OUT:   seeking anywhere but the start; streams from memory, URLs or user callbacks.

#include "host/audio/Decoder.h"
#include "host/audio/SourceFile.h"

#include <cstdint>
#include <memory>
#include <vector>

struct sf_private_tag;
struct soxr;

namespace host::audio {

class StreamDecoder final : public Decoder {
  public:
    // The sampled audio in `file`; null when libsndfile does not read it. With `loop` the stream
    // starts again from its beginning whenever it ends.
    [[nodiscard]] static std::unique_ptr<StreamDecoder> create(SourceFile file, bool loop);
    ~StreamDecoder() override;
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    std::uint32_t render(float* out, std::uint32_t frames) override;
    [[nodiscard]] bool finished() const override { return !loop_ && (ended_ || delivered_ >= length_); }
    [[nodiscard]] bool rewind() override;
    [[nodiscard]] std::uint64_t lengthFrames() const override { return length_; }
    [[nodiscard]] const SourceDescription& description() const override { return description_; }

  private:
    StreamDecoder(SourceFile file, bool loop);
    // One pass: frames up to the end of the file, fewer only there.
    std::uint32_t renderPass(float* out, std::uint32_t frames);
    // Reads up to `frames` frames of the file as stereo into `out`.
    std::uint32_t readStereo(float* out, std::uint32_t frames);
    [[nodiscard]] bool startResampler();
    // libsoxr's input callback: the next stereo frames of the file.
    static std::size_t supplyResampler(void* self, const void** data, std::size_t frames);

    SourceFile file_;
    std::uint64_t filePosition_ = 0; // bytes, within the file's window (libsndfile's virtual I/O)
    sf_private_tag* sound_ = nullptr;
    std::uint32_t channels_ = 0;
    std::uint32_t rate_ = 0;
    const bool loop_;
    std::uint64_t length_ = 0;         // frames at 44100 Hz of one pass
    std::uint64_t delivered_ = 0;      // frames of this pass delivered so far
    std::vector<float> readBuffer_;    // frames as the file has them (channels_ per frame)
    std::vector<float> resampleInput_; // stereo frames handed to libsoxr
    soxr* resampler_ = nullptr;        // null at 44100 Hz
    bool readFailed_ = false;
    bool ended_ = false; // a pass delivered fewer frames than asked
    SourceDescription description_;

    friend struct StreamIo;
};

} // namespace host::audio
