/*
 * Keeps one decoded source's playback state in step with the engine's count of heard output
 * frames. mixInto renders from the decoder into the mix, records a mono history, and logs which
 * output frames hold which channel frames. position and recentSamples read that log back for a
 * given heard count. play, pause and activity call settle first, so a channel whose decoder has
 * ended turns stopped only once its last frame is heard.
 */
#include "host/audio/Channel.h"

namespace host::audio {

Channel::Channel(Handle handle, bool isStream, std::uint32_t flags, std::unique_ptr<Decoder> decoder)
    : handle_(handle), isStream_(isStream), flags_(flags), decoder_(std::move(decoder)) {}

// history_ is left as it is: recentSamples yields zeros for frames before the new start, and the
// samples it reads from after the start have been rewritten since.
void Channel::startOver() {
    decoderEnded_ = false;
    finished_ = false;
    endOutputFrame_ = 0;
    decoded_ = 0;
    segmentCount_ = 0;
    oldestSegment_ = 0;
}

void Channel::settle(std::uint64_t heard) {
    if (state_ == State::Playing && decoderEnded_ && heard >= endOutputFrame_) {
        state_ = State::Stopped;
        finished_ = true;
    }
}

bool Channel::play(bool restart, std::uint64_t heard) {
    settle(heard);
    // finished_ means the channel played to its end, so a plain play starts over rather than
    // resuming at the end.
    if (restart || finished_) {
        if (!decoder_->rewind()) {
            state_ = State::Stopped;
            return false;
        }
        startOver();
    }
    state_ = State::Playing;
    return true;
}

bool Channel::pause(std::uint64_t heard) {
    settle(heard);
    if (state_ != State::Playing)
        return false;
    state_ = State::Paused;
    return true;
}

void Channel::stop() {
    state_ = State::Stopped;
}

std::uint32_t Channel::activity(std::uint64_t heard) {
    settle(heard);
    switch (state_) {
    case State::Playing:
        return kActivePlaying;
    case State::Paused:
        return kActivePaused;
    case State::Stopped:
        break;
    }
    return kActiveStopped;
}

std::uint64_t Channel::position(std::uint64_t heard) const {
    // Segments are in output order and do not overlap: the first one not wholly heard holds the
    // position; when all are heard it is the end of the newest.
    for (std::uint32_t i = 0; i < segmentCount_; ++i) {
        const Segment& segment = segments_[(oldestSegment_ + i) % kSegments];
        // Example: segment {outputStart 1000, channelStart 0, count 512} with heard 1200 gives
        // 200; with heard 900, not yet reached, it gives channelStart.
        if (heard < segment.outputStart + segment.count)
            return segment.channelStart + (heard > segment.outputStart ? heard - segment.outputStart : 0);
    }
    return decoded_;
}

void Channel::recentSamples(std::uint64_t heard, float* samples) const {
    const std::uint64_t end = position(heard);
    for (std::uint32_t i = 0; i < kFftSize; ++i) {
        const std::uint64_t frame = end + i;
        // frame - kFftSize is the channel frame wanted; below kFftSize it lies before the start.
        samples[i] = frame < kFftSize ? 0.0f : history_[(frame - kFftSize) % kHistoryFrames];
    }
}

void Channel::mixInto(float* mix, float* scratch, std::uint32_t frames, std::uint64_t outputStart) {
    // Once the decoder has ended, nothing more is rendered until startOver clears decoderEnded_.
    if (state_ != State::Playing || decoderEnded_ || frames == 0)
        return;
    const std::uint32_t got = decoder_->render(scratch, frames);
    for (std::uint32_t i = 0; i < got; ++i) {
        const float left = scratch[2 * i];
        const float right = scratch[2 * i + 1];
        mix[2 * i] += left;
        mix[2 * i + 1] += right;
        history_[(decoded_ + i) % kHistoryFrames] = 0.5f * (left + right);
    }
    if (got > 0) {
        // The ring holds at most kSegments entries, so the oldest is dropped to make room.
        if (segmentCount_ == kSegments) { // the oldest has long been heard
            oldestSegment_ = (oldestSegment_ + 1) % kSegments;
            --segmentCount_;
        }
        segments_[(oldestSegment_ + segmentCount_) % kSegments] = {outputStart, decoded_, got};
        ++segmentCount_;
        decoded_ += got;
    }
    if (got < frames || decoder_->finished()) {
        decoderEnded_ = true;
        // Example: outputStart 2048 and got 300 give 2348, and settle stops the channel once heard
        // reaches that frame.
        endOutputFrame_ = outputStart + got;
    }
}

} // namespace host::audio
