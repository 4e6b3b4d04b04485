/*
 * Decodes a song file into 44100 Hz interleaved stereo floats for the mixer. create() opens the
 * file through libsndfile's virtual I/O, where StreamIo reads the SourceFile window at
 * filePosition_. It also derives the length at the output rate and sets up libsoxr when the file's
 * rate differs. render() asks renderPass() for frames, and renderPass() either reads straight
 * through readStereo() or pulls libsoxr output. libsoxr in turn calls supplyResampler(), which
 * reads through readStereo(). A looping stream is rewound inside the same render() call, and
 * rewind() seeks libsndfile back and builds a new resampler.
 */
#include "host/audio/StreamDecoder.h"

#include "host/audio/constants.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host::audio {

namespace {

// Frames read from the file per call: large enough to keep libsndfile's per-call cost small.
constexpr std::uint32_t kReadFrames = 2048;

// libsndfile's name for a major format or subformat code, or an empty string when it has none.
std::string formatName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return {};
    return info.name;
}

} // namespace

// libsndfile's virtual I/O over the song file's window.
struct StreamIo {
    // The user pointer is the decoder that create() passed to sf_open_virtual.
    static StreamDecoder& decoder(void* user) { return *static_cast<StreamDecoder*>(user); }

    static sf_count_t length(void* user) { return sf_count_t(decoder(user).file_.size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        StreamDecoder& self = decoder(user);
        sf_count_t base = 0;
        if (whence == SEEK_CUR)
            base = sf_count_t(self.filePosition_);
        else if (whence == SEEK_END)
            base = sf_count_t(self.file_.size());
        // Seeking before the start fails with -1. A position past the end is accepted, and reads
        // there return 0 because SourceFile::read returns 0 at or beyond its size.
        if (base + offset < 0)
            return -1;
        self.filePosition_ = std::uint64_t(base + offset);
        return sf_count_t(self.filePosition_);
    }
    static sf_count_t read(void* buffer, sf_count_t count, void* user) {
        StreamDecoder& self = decoder(user);
        if (count <= 0)
            return 0;
        const std::int64_t got = self.file_.read(buffer, std::uint64_t(count), self.filePosition_);
        // A read error is recorded in readFailed_ and reported to libsndfile as no data, so
        // renderPass() and render() can tell a failure from the end of the file.
        if (got < 0) {
            self.readFailed_ = true;
            return 0;
        }
        self.filePosition_ += std::uint64_t(got);
        return got;
    }
    // The window is read-only: writes take no bytes.
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* user) { return sf_count_t(decoder(user).filePosition_); }
};

std::unique_ptr<StreamDecoder> StreamDecoder::create(SourceFile file, bool loop) {
    std::unique_ptr<StreamDecoder> decoder(new StreamDecoder(std::move(file), loop));
    SF_VIRTUAL_IO io = {StreamIo::length, StreamIo::seek, StreamIo::read, StreamIo::write, StreamIo::tell};
    SF_INFO info{};
    // The decoder lives on the heap, so the pointer given as user data stays valid for as long as
    // sound_ does.
    decoder->sound_ = sf_open_virtual(&io, SFM_READ, &info, decoder.get());
    if (!decoder->sound_ || info.channels <= 0 || info.samplerate <= 0 || info.frames < 0)
        return nullptr;
    decoder->channels_ = std::uint32_t(info.channels);
    decoder->rate_ = std::uint32_t(info.samplerate);
    if (info.frames == SF_COUNT_MAX) // a file that does not tell: played until its data ends
        decoder->length_ = kUnknownLength;
    else if (decoder->rate_ == kOutputRate)
        decoder->length_ = std::uint64_t(info.frames);
    else
        decoder->length_ = std::uint64_t(std::llround(double(info.frames) * kOutputRate / decoder->rate_));
    // Holds kReadFrames frames with every channel of the file; readStereo() uses it only for files
    // that are not stereo.
    decoder->readBuffer_.resize(std::size_t(kReadFrames) * decoder->channels_);
    if (decoder->rate_ != kOutputRate) {
        // Holds kReadFrames stereo frames, the most that supplyResampler() hands libsoxr at once.
        decoder->resampleInput_.resize(std::size_t(kReadFrames) * 2);
        if (!decoder->startResampler())
            return nullptr;
    }
    SourceDescription& description = decoder->description_;
    description.rate = decoder->rate_;
    description.channels = decoder->channels_;
    // The description joins the container's name and the encoding's name with ", ", and leaves out
    // the encoding when libsndfile has no name for it.
    description.format = formatName(info.format & SF_FORMAT_TYPEMASK);
    const std::string encoding = formatName(info.format & SF_FORMAT_SUBMASK);
    if (!encoding.empty())
        description.format += ", " + encoding;
    return decoder;
}

StreamDecoder::StreamDecoder(SourceFile file, bool loop) : file_(std::move(file)), loop_(loop) {}

StreamDecoder::~StreamDecoder() {
    if (resampler_)
        soxr_delete(resampler_);
    if (sound_)
        sf_close(sound_);
}

bool StreamDecoder::startResampler() {
    // Deletes any earlier resampler, so rewind() can call this again.
    if (resampler_)
        soxr_delete(resampler_);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    // Two interleaved float channels, because readStereo() always delivers stereo whatever the
    // file has.
    resampler_ = soxr_create(double(rate_), double(kOutputRate), 2, &error, &io, &quality, nullptr);
    if (error || !resampler_) {
        resampler_ = nullptr;
        return false;
    }
    // soxr_set_input_fn returns null on success; libsoxr then pulls input through
    // supplyResampler() with this decoder as its argument.
    return soxr_set_input_fn(resampler_, supplyResampler, this, kReadFrames) == nullptr;
}

std::uint32_t StreamDecoder::readStereo(float* out, std::uint32_t frames) {
    std::uint32_t done = 0;
    while (done < frames) {
        float* to = out + 2 * done;
        // Stereo files are read in a single call and the loop ends after it, short or not. A
        // negative result counts as 0 frames.
        if (channels_ == 2) { // already stereo: straight into place
            const sf_count_t got = sf_readf_float(sound_, to, frames - done);
            done += std::uint32_t(std::max<sf_count_t>(got, 0));
            break;
        }
        // Other channel counts go through readBuffer_ in chunks of at most kReadFrames, which is
        // all it has room for.
        const std::uint32_t want = std::min(frames - done, kReadFrames);
        // libsndfile scales integer samples to -1..1; float files come as they are (the mixer clips).
        const sf_count_t got = sf_readf_float(sound_, readBuffer_.data(), want);
        if (got <= 0)
            break;
        const float* in = readBuffer_.data();
        if (channels_ == 1) {
            for (sf_count_t i = 0; i < got; ++i)
                to[2 * i] = to[2 * i + 1] = in[i];
        } else {
            for (sf_count_t i = 0; i < got; ++i) {
                // For files with more than two channels, channels 0 and 1 are kept and the rest of
                // each frame is skipped.
                to[2 * i] = in[i * channels_];
                to[2 * i + 1] = in[i * channels_ + 1];
            }
        }
        done += std::uint32_t(got);
        // A chunk shorter than asked means the file has ended.
        if (got < sf_count_t(want))
            break;
    }
    return done;
}

std::size_t StreamDecoder::supplyResampler(void* self, const void** data, std::size_t frames) {
    auto& decoder = *static_cast<StreamDecoder*>(self);
    *data = decoder.resampleInput_.data();
    // At most kReadFrames, the capacity of resampleInput_, whatever libsoxr asks for.
    const auto want = std::uint32_t(std::min<std::size_t>(frames, kReadFrames));
    const std::uint32_t got = decoder.readStereo(decoder.resampleInput_.data(), want);
    if (got == 0 && decoder.readFailed_)
        *data = nullptr; // a failure, not the end: libsoxr stops either way
    return got;
}

std::uint32_t StreamDecoder::renderPass(float* out, std::uint32_t frames) {
    if (!resampler_) {
        const std::uint32_t got = readStereo(out, frames);
        delivered_ += got;
        return got;
    }
    // libsoxr's output runs a fraction of a frame longer or shorter than the converted frame
    // count; it is cut or padded with silence so that the stream lasts exactly its length.
    frames = std::uint32_t(std::min<std::uint64_t>(frames, length_ - std::min(length_, delivered_)));
    std::uint32_t done = 0;
    while (done < frames) {
        const std::size_t got = soxr_output(resampler_, out + 2 * done, frames - done);
        if (got == 0)
            break;
        done += std::uint32_t(got);
    }
    // Pads with silence only when the data ran out without a read error and the length is known:
    // if libsoxr gives 8 of 10 frames, the last 2 are zero.
    if (done < frames && !readFailed_ && length_ != kUnknownLength) {
        std::fill(out + 2 * done, out + 2 * frames, 0.0f);
        done = frames;
    }
    delivered_ += done;
    return done;
}

std::uint32_t StreamDecoder::render(float* out, std::uint32_t frames) {
    if (finished())
        return 0;
    std::uint32_t done = renderPass(out, frames);
    // delivered_ > 0 keeps a pass that gave nothing from being restarted, so an empty file cannot
    // loop forever. A read failure also stops the looping.
    while (loop_ && done < frames && delivered_ > 0 && !readFailed_) {
        if (!rewind())
            break;
        const std::uint32_t got = renderPass(out + 2 * done, frames - done);
        if (got == 0)
            break;
        done += got;
    }
    // finished() reads this flag for streams that do not loop.
    ended_ = done < frames;
    return done;
}

bool StreamDecoder::rewind() {
    // Pass counters and the failure flag are cleared before the seek, so they are reset even when
    // the seek fails.
    delivered_ = 0;
    ended_ = false;
    readFailed_ = false;
    if (sf_seek(sound_, 0, SEEK_SET) != 0)
        return false;
    // A fresh resampler: its filter history belongs to the end of the file.
    return !resampler_ || startResampler();
}

} // namespace host::audio
