/*
 * Mixes every loaded channel into 16-bit stereo and keeps a clock of what the listener has heard.
 * start() installs an output back end, which then keeps calling renderOutput(); that call mixes
 * under mutex_, advances handed_ and records the last buffer's timing so heardLocked() can
 * estimate heard frames. Loaders read files and build decoders outside the lock, then addChannel()
 * locks twice: once to take a handle, once to append the channel. Playback calls and queries lock,
 * look the channel up by handle and pass it the heard estimate, so positions and activity follow
 * what was heard, not what was mixed. lifecycleMutex_ keeps start() and free() apart, and back
 * ends and channels are destroyed after mutex_ is released.
 */
#include "host/audio/Engine.h"

#include "host/audio/Channel.h"
#include "host/audio/ModuleDecoder.h"
#include "host/audio/OutputBackend.h"
#include "host/audio/SourceFile.h"
#include "host/audio/StreamDecoder.h"
#include "host/os/clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::audio {

// Each buffer holds kMixChunkFrames stereo frames (two floats per frame), which is why
// renderOutput() mixes in pieces no longer than that.
Engine::Engine() : mix_(std::size_t(kMixChunkFrames) * 2), scratch_(std::size_t(kMixChunkFrames) * 2) {}

Engine::~Engine() {
    // Returns false without effect when output was never started.
    free();
}

// ---------------------------------------------------------------------------------------------
// Start and release

bool Engine::start(Output output, int device) {
    std::lock_guard lifecycle(lifecycleMutex_);
    {
        std::lock_guard lock(mutex_);
        if (output_ != Output::None)
            return false;
        output_ = output;
        // The heard clock restarts from zero with each start, since handed_ counts from init().
        handed_ = bufferStart_ = bufferPlayTime_ = lastHeard_ = 0;
        bufferFrames_ = 0;
    }
    // The back end starts calling renderOutput() at once, so output_ is set before.
    std::unique_ptr<OutputBackend> backend;
    if (output == Output::Device) {
        // Device n maps to back-end index n - 1, and kDefaultDevice passes -1; for example, device
        // 2 opens index 1.
        backend = openDeviceOutput(*this, device == kDefaultDevice ? -1 : device - 1);
        // Only a device chosen explicitly makes start() fail, and output_ goes back to None; a
        // failed default falls back to the silent clock just below.
        if (!backend && device != kDefaultDevice) {
            std::lock_guard lock(mutex_);
            output_ = Output::None;
            return false;
        }
        if (!backend) {
            std::lock_guard lock(mutex_);
            output_ = Output::SilentClock;
        }
    }
    // The local `output` still reads Device after that fallback, so the clock back end starts;
    // only ManualClock runs without any back end.
    if (!backend && output != Output::ManualClock)
        backend = startClockOutput(*this);
    std::lock_guard lock(mutex_);
    backend_ = std::move(backend);
    return true;
}

bool Engine::init(int device, std::uint32_t, std::uint32_t, void*) {
    if (device < kDefaultDevice)
        return false;
    return start(device == kNoSoundDevice ? Output::SilentClock : Output::Device, device);
}

bool Engine::initManualClock() {
    return start(Output::ManualClock, kNoSoundDevice);
}

bool Engine::free() {
    std::lock_guard lifecycle(lifecycleMutex_);
    std::unique_ptr<OutputBackend> backend;
    {
        std::lock_guard lock(mutex_);
        if (output_ == Output::None)
            return false;
        backend = std::move(backend_);
    }
    backend.reset(); // waits for a mix in progress, which needs the lock
    std::vector<std::unique_ptr<Channel>> channels;
    {
        std::lock_guard lock(mutex_);
        channels.swap(channels_);
        // Swapping out the channels and clearing output_ under one lock means a channel added
        // while the back end shut down is freed too, and any later addChannel() is refused.
        output_ = Output::None;
    }
    return true; // the channels' decoders close their files here, outside the lock
}

Output Engine::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

// ---------------------------------------------------------------------------------------------
// Mixing and the clock

void Engine::renderOutput(std::int16_t* out, std::uint32_t frames, std::uint64_t playTime) {
    std::lock_guard lock(mutex_);
    // Becomes bufferStart_: the output frame where this whole call begins, even when it is mixed
    // in several pieces.
    const std::uint64_t start = handed_;
    std::uint32_t done = 0;
    while (done < frames) {
        const std::uint32_t piece = std::min(frames - done, kMixChunkFrames);
        std::fill(mix_.begin(), mix_.begin() + 2 * piece, 0.0f);
        for (const std::unique_ptr<Channel>& channel : channels_)
            channel->mixInto(mix_.data(), scratch_.data(), piece, handed_);
        if (out) {
            // The master volume is folded into the 16-bit scale; at volume 0.5 a mix sample of 1.0
            // gives 16383.5, which rounds to 16384.
            const float gain = volume_ * 32767.0f;
            std::int16_t* to = out + 2 * std::size_t(done);
            for (std::uint32_t i = 0; i < 2 * piece; ++i) {
                const float sample = std::clamp(mix_[i] * gain, -32768.0f, 32767.0f);
                to[i] = std::int16_t(sample + std::copysign(0.5f, sample)); // rounded half away from 0
            }
        }
        handed_ += piece;
        done += piece;
    }
    bufferStart_ = start;
    bufferFrames_ = frames;
    bufferPlayTime_ = playTime;
}

std::uint64_t Engine::heardLocked() const {
    if (output_ == Output::ManualClock)
        return handed_; // advance() hands frames straight to the listener
    // No real-time buffer has been taken yet, so nothing has been heard.
    if (bufferFrames_ == 0)
        return 0;
    // Frames before the last piece play until its play time; from then on its frames are heard
    // one by one at the output rate. Never backwards, never past what was handed over.
    const std::uint64_t now = host::os::monotonicNanoseconds();
    const auto framesSince = [](std::uint64_t from, std::uint64_t to) {
        // Nanoseconds are divided down to microseconds first so the multiplication by the rate
        // cannot overflow; 10 ms gives 10000 * 44100 / 1000000 = 441 frames.
        return (to - from) / 1000 * kOutputRate / 1'000'000;
    };
    // Before play time, the frames before bufferStart_ are still sounding; with bufferStart_ 1000
    // and 5 ms to go, 220 frames are subtracted, giving 780, clamped at 0.
    std::uint64_t heard =
        now >= bufferPlayTime_
            ? bufferStart_ + std::min<std::uint64_t>(framesSince(bufferPlayTime_, now), bufferFrames_)
            : bufferStart_ - std::min(bufferStart_, framesSince(now, bufferPlayTime_));
    // A newer buffer with a later play time can lower the estimate, so lastHeard_ holds it at the
    // highest value already reported.
    heard = std::max(heard, lastHeard_);
    lastHeard_ = heard;
    return heard;
}

bool Engine::advance(std::uint32_t frames, std::int16_t* out) {
    // output() takes the lock by itself, and renderOutput() takes it again for each piece.
    if (output() != Output::ManualClock)
        return false;
    // In pieces, so that other threads get the lock between them as with a device.
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t piece = std::min(frames - done, kMixChunkFrames);
        renderOutput(out ? out + 2 * std::size_t(done) : nullptr, piece, 0);
        done += piece;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading and freeing

Handle Engine::addChannel(std::unique_ptr<Decoder> decoder, bool isStream, std::uint32_t flags) {
    std::unique_ptr<Channel> channel;
    Handle handle = 0;
    {
        std::lock_guard lock(mutex_);
        if (output_ == Output::None) // freed while the file loaded
            return 0;
        handle = nextHandle_;
        // Handles are not reused while the process runs, so a freed one stays invalid.
        nextHandle_ = nextHandle_ == 0xFFFFFFFF ? 1 : nextHandle_ + 1;
    }
    // The decoder is wrapped outside the lock so the mixer is not held up.
    channel = std::make_unique<Channel>(handle, isStream, flags, std::move(decoder));
    std::lock_guard lock(mutex_);
    // free() may have run while the channel was built; the channel is then destroyed on return.
    if (output_ == Output::None)
        return 0;
    channels_.push_back(std::move(channel));
    return handle;
}

Handle Engine::musicLoad(const char* path, std::uint64_t offset, std::uint32_t length, std::uint32_t flags,
                         std::uint32_t) {
    // Checked early so a file is not read for nothing; addChannel() checks again.
    if (output() == Output::None)
        return 0;
    // Files are read and decoders built outside the lock: the mixer keeps running meanwhile.
    SourceFile file;
    return file.open(path, offset, length) ? addModule(std::move(file), flags) : 0;
}

Handle Engine::streamCreateFile(const char* path, std::uint64_t offset, std::uint64_t length,
                                std::uint32_t flags) {
    if (output() == Output::None)
        return 0;
    SourceFile file;
    return file.open(path, offset, length) ? addStream(std::move(file), flags) : 0;
}

Handle Engine::musicLoadMemory(std::vector<std::uint8_t> bytes, std::uint32_t flags) {
    SourceFile source;
    // The && keeps the memory block from being opened when output is not started.
    return output() != Output::None && source.openMemory(std::move(bytes)) ? addModule(std::move(source), flags) : 0;
}

Handle Engine::streamCreateMemory(std::vector<std::uint8_t> bytes, std::uint32_t flags) {
    SourceFile source;
    return output() != Output::None && source.openMemory(std::move(bytes)) ? addStream(std::move(source), flags) : 0;
}

Handle Engine::addModule(SourceFile source, std::uint32_t flags) {
    // The module decoder reads the whole source at once, so the source can be destroyed on return.
    std::unique_ptr<Decoder> decoder = ModuleDecoder::create(source, flags);
    return decoder ? addChannel(std::move(decoder), false, flags) : 0;
}

Handle Engine::addStream(SourceFile source, std::uint32_t flags) {
    // A stream keeps its source to read while it plays; of the flags it is told only whether to
    // loop.
    std::unique_ptr<Decoder> decoder = StreamDecoder::create(std::move(source), (flags & kSampleLoop) != 0);
    return decoder ? addChannel(std::move(decoder), true, flags) : 0;
}

bool Engine::freeChannel(Handle handle, bool isStream) {
    std::unique_ptr<Channel> channel;
    {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(channels_.begin(), channels_.end(), [&](const std::unique_ptr<Channel>& c) {
            // Matching the kind keeps musicFree() from freeing a stream, and streamFree() from
            // freeing a module.
            return c->handle() == handle && c->isStream() == isStream;
        });
        if (handle == 0 || found == channels_.end())
            return false;
        // The channel is destroyed when this function returns, after the lock is released, so
        // closing its decoder does not stall the mixer.
        channel = std::move(*found);
        channels_.erase(found);
    }
    return true; // destroyed outside the lock
}

bool Engine::musicFree(Handle handle) {
    return freeChannel(handle, false);
}

bool Engine::streamFree(Handle handle) {
    return freeChannel(handle, true);
}

// ---------------------------------------------------------------------------------------------
// Playback control and queries

Channel* Engine::findLocked(Handle handle) const {
    if (handle == 0)
        return nullptr;
    // Matches channels of either kind, so playback calls and queries accept both modules and
    // streams.
    for (const std::unique_ptr<Channel>& channel : channels_)
        if (channel->handle() == handle)
            return channel.get();
    return nullptr;
}

bool Engine::channelPlay(Handle handle, bool restart) {
    std::lock_guard lock(mutex_);
    Channel* channel = findLocked(handle);
    // The heard frame is passed so the channel can place its pause or start point by what was
    // heard.
    return channel && channel->play(restart, heardLocked());
}

bool Engine::channelPause(Handle handle) {
    std::lock_guard lock(mutex_);
    Channel* channel = findLocked(handle);
    return channel && channel->pause(heardLocked());
}

bool Engine::channelStop(Handle handle) {
    std::lock_guard lock(mutex_);
    Channel* channel = findLocked(handle);
    if (!channel)
        return false;
    channel->stop();
    return true;
}

std::uint32_t Engine::channelIsActive(Handle handle) {
    std::lock_guard lock(mutex_);
    Channel* channel = findLocked(handle);
    return channel ? channel->activity(heardLocked()) : kActiveStopped;
}

std::uint64_t Engine::channelGetPosition(Handle handle, std::uint32_t mode) {
    std::lock_guard lock(mutex_);
    Channel* channel = findLocked(handle);
    if (!channel || mode != kPositionBytes)
        return kPositionFailed;
    return channel->position(heardLocked()) * kBytesPerFrame;
}

std::uint64_t Engine::channelGetLength(Handle handle, std::uint32_t mode) {
    std::lock_guard lock(mutex_);
    Channel* channel = findLocked(handle);
    // kUnknownLength marks a stream whose file gives no length.
    if (!channel || mode != kPositionBytes || channel->decoder().lengthFrames() == kUnknownLength)
        return kPositionFailed;
    return channel->decoder().lengthFrames() * kBytesPerFrame;
}

bool Engine::channelGetInfo(Handle handle, ChannelInfo* info) {
    if (!info)
        return false;
    std::lock_guard lock(mutex_);
    Channel* channel = findLocked(handle);
    if (!channel)
        return false;
    const SourceDescription& source = channel->decoder().description();
    *info = ChannelInfo{};
    info->freq = source.rate;
    info->chans = source.channels;
    info->flags = channel->flags();
    info->ctype = channel->isStream() ? kChannelTypeStream : kChannelTypeMusic;
    std::strncpy(info->format, source.format.c_str(), sizeof info->format - 1);
    return true;
}

std::uint32_t Engine::channelGetData(Handle handle, void* buffer, std::uint32_t length) {
    if (!buffer || length != kDataFft512)
        return kDataFailed;
    auto* bins = static_cast<float*>(buffer);
    // The samples are copied out so the transform runs after mutex_ is released.
    float samples[kFftSize];
    {
        std::lock_guard lock(mutex_);
        Channel* channel = findLocked(handle);
        const std::uint64_t heard = heardLocked();
        if (!channel || channel->activity(heard) != kActivePlaying) {
            std::fill(bins, bins + kFftBins, 0.0f);
            // A known channel that is not playing still returns the full byte count with zeros in
            // the buffer; an unknown handle returns kDataFailed.
            return channel ? kFftBins * sizeof(float) : kDataFailed;
        }
        channel->recentSamples(heard, samples);
    }
    // FftAnalyser has one configuration with its own scratch space, so transforms run one at a
    // time under their own mutex.
    std::lock_guard lock(spectrumMutex_);
    fftAnalyser_.transform(samples, bins);
    return kFftBins * sizeof(float);
}

// ---------------------------------------------------------------------------------------------
// Master volume

bool Engine::setVolume(float volume) {
    if (!(volume >= 0.0f && volume <= 1.0f)) // also refuses NaN
        return false;
    std::lock_guard lock(mutex_);
    volume_ = volume;
    return true;
}

float Engine::getVolume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

} // namespace host::audio
