#pragma once
// host/audio: Engine
//
// PLATFORM:     stands in for the audio library the system was designed against: output start and
//               release, tracker modules and sampled-audio streams loaded from files as channels,
//               play / pause / stop / state, byte positions, channel information, a 512-sample
//               FFT of what a channel plays, and the master volume. Operation names, arguments,
//               results and constants (constants.h) keep that library's meaning, so callers read
//               as designed.
// BUILT ON:     libopenmpt (ModuleDecoder), libsndfile + libsoxr (StreamDecoder), KISS FFT
//               (FftAnalyser), SDL2 audio for output (DeviceOutput). Without an output device, or when
//               SDL offers only its "dummy" driver, a silent real-time clock (ClockOutput) drives
//               the mixer instead; tests drive it by hand (manual clock, advance()).
// LIMITATIONS:  output is always 44100 Hz 16-bit stereo whatever rate init() or musicLoad() ask
//               for. The master volume scales the mix; the desktop's volume is never touched.
//               With a device, "heard" is an estimate: SDL does not report what the device still
//               buffers, so the engine takes it to be the buffer being played plus the one just
//               handed over, and counts frames heard by the clock in between. The silent clock
//               mixes 10 ms ahead and counts the same way; when it falls behind (a loaded
//               machine), the missed time is skipped, as a device would underrun. One lock guards
//               the engine; the mixer holds it while it decodes one output buffer (1024 frames
//               from SDL, at most kMixChunkFrames from the clocks), so a caller waits at most
//               that long.
// LEAVES OUT:   3D sound, effects, recording, samples, plug-ins, URL sources, sync
//               callbacks, seeking, per-channel attributes, the error-code query, the stalled
//               state (files are never late here).

#include "host/audio/FftAnalyser.h"
#include "host/audio/constants.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace host::audio {

class Channel;
class Decoder;
class OutputBackend;
class SourceFile;

// What drives the mixer.
enum class Output : std::uint8_t {
    None,        // not initialised
    Device,      // an SDL audio device
    SilentClock, // no sound: a real-time clock
    ManualClock, // tests: advance() hands frames to the listener at once
};

// What channelGetInfo() reports.
struct ChannelInfo {
    std::uint32_t freq = 0;  // sample rate of the file in Hz (kOutputRate for modules)
    std::uint32_t chans = 0; // audio channels of a stream, tracker channels of a module
    std::uint32_t flags = 0; // the loader flags the channel was created with
    std::uint32_t ctype = 0; // kChannelTypeStream for streams, kChannelTypeMusic for modules
    char format[96] = {};    // what the file is, e.g. "WAV (Microsoft), Signed 16 bit PCM"
};

class Engine {
  public:
    Engine();
    ~Engine(); // free()
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts output. device: kDefaultDevice (the default output, or the silent clock when none
    // can be opened), kNoSoundDevice (the silent clock), or n >= 1 for SDL's output device n - 1.
    // frequency, flags and window are accepted for the callers' sake; output is 44100 Hz. False
    // when already started or the device asked for cannot be opened.
    [[nodiscard]] bool init(int device = kDefaultDevice, std::uint32_t frequency = kOutputRate,
                            std::uint32_t flags = 0, void* window = nullptr);
    // Starts with the manual clock: nothing plays until advance(). False when already started.
    [[nodiscard]] bool initManualClock();
    // Stops output and frees every channel. False when not started.
    bool free();
    [[nodiscard]] Output output() const;

    // Manual clock: mixes the next `frames` frames and counts them heard at once; the mix goes to
    // `out` (16-bit stereo, 2 * frames values) when given. False with any other output.
    bool advance(std::uint32_t frames, std::int16_t* out = nullptr);

    // A tracker module from the file at `path` ('\' or '/' between folders), `length` bytes from
    // `offset` (0: to the end), played with the loader `flags`; `frequency` is ignored (44100 Hz).
    // 0 when not started or the file is not a module libopenmpt reads.
    [[nodiscard]] Handle musicLoad(const char* path, std::uint64_t offset, std::uint32_t length,
                                   std::uint32_t flags, std::uint32_t frequency);
    // Sampled audio from a file, as musicLoad; of the flags only kSampleLoop counts.
    [[nodiscard]] Handle streamCreateFile(const char* path, std::uint64_t offset, std::uint64_t length,
                                          std::uint32_t flags);
    // A module / sampled audio from a block of memory the channel keeps, as musicLoad and
    // streamCreateFile: a song inflated from the disk archive.
    [[nodiscard]] Handle musicLoadMemory(std::vector<std::uint8_t> bytes, std::uint32_t flags);
    [[nodiscard]] Handle streamCreateMemory(std::vector<std::uint8_t> bytes, std::uint32_t flags);
    // Free a module / a stream. False for 0, a freed handle, or one of the other kind.
    bool musicFree(Handle handle);
    bool streamFree(Handle handle);

    // Plays from the start with `restart` (or when the channel has played to its end), else from
    // where it paused or stopped. False for 0 and freed handles.
    bool channelPlay(Handle handle, bool restart);
    // False unless the channel is playing.
    bool channelPause(Handle handle);
    bool channelStop(Handle handle);
    // kActiveStopped (also for 0, freed and ended channels), kActivePlaying or kActivePaused. A
    // channel that reaches its end reports playing until its last frame has been heard.
    [[nodiscard]] std::uint32_t channelIsActive(Handle handle);
    // kPositionBytes: kBytesPerFrame x frames heard since the channel last started from its
    // beginning (a looping channel keeps counting). kPositionFailed for 0, freed handles and other
    // modes.
    [[nodiscard]] std::uint64_t channelGetPosition(Handle handle, std::uint32_t mode = kPositionBytes);
    // kPositionBytes: bytes of one pass from the start to the end. kPositionFailed as above, and
    // for a stream whose file does not tell its length.
    [[nodiscard]] std::uint64_t channelGetLength(Handle handle, std::uint32_t mode = kPositionBytes);
    [[nodiscard]] bool channelGetInfo(Handle handle, ChannelInfo* info);
    // kDataFft512: fills `buffer` with kFftBins floats, the magnitudes of the Hann-windowed mono mix
    // of the kFftSize frames the channel played last (before the master volume), bin 0 lowest; a
    // full-scale sine at a bin's centre reads about 1.0. Zeros when the channel is not playing.
    // Returns the bytes written (kFftBins x 4), or kDataFailed (buffer zeroed) for 0 and freed
    // handles; other requests are refused with kDataFailed.
    [[nodiscard]] std::uint32_t channelGetData(Handle handle, void* buffer, std::uint32_t length);

    // The master volume, 0 to 1, applied by the mixer. Anything else (including NaN) is refused:
    // false, volume unchanged. 1.0 at start.
    bool setVolume(float volume);
    [[nodiscard]] float getVolume() const;

  private:
    friend class DeviceOutput;
    friend class ClockOutput;

    // The largest piece the mixer works on at once.
    static constexpr std::uint32_t kMixChunkFrames = 4096;

    [[nodiscard]] bool start(Output output, int device);
    [[nodiscard]] Handle addChannel(std::unique_ptr<Decoder> decoder, bool isStream, std::uint32_t flags);
    // A module / stream channel decoding `source`; 0 when the decoder does not take it.
    [[nodiscard]] Handle addModule(SourceFile source, std::uint32_t flags);
    [[nodiscard]] Handle addStream(SourceFile source, std::uint32_t flags);
    bool freeChannel(Handle handle, bool isStream);
    // Output back ends: mixes the next `frames` frames into `out` (16-bit stereo) when not null.
    // Their first frame reaches the listener at `playTime` (host::os::monotonicNanoseconds()),
    // the others at the output rate after it; what was handed before plays until then.
    void renderOutput(std::int16_t* out, std::uint32_t frames, std::uint64_t playTime);
    // Under the lock:
    [[nodiscard]] Channel* findLocked(Handle handle) const;
    [[nodiscard]] std::uint64_t heardLocked() const;

    std::mutex lifecycleMutex_; // init() and free() one at a time
    mutable std::mutex mutex_;  // everything below
    Output output_ = Output::None;
    std::unique_ptr<OutputBackend> backend_;
    std::vector<std::unique_ptr<Channel>> channels_;
    Handle nextHandle_ = 1;
    float volume_ = 1.0f;
    std::uint64_t handed_ = 0; // output frames mixed since init()
    // The last piece a real-time output took, for the estimate of what has been heard.
    std::uint64_t bufferStart_ = 0; // output frame
    std::uint32_t bufferFrames_ = 0;
    std::uint64_t bufferPlayTime_ = 0; // when its first frame is heard
    mutable std::uint64_t lastHeard_ = 0;
    std::vector<float> mix_;
    std::vector<float> scratch_;

    std::mutex spectrumMutex_; // the FFT runs outside the engine's lock
    FftAnalyser fftAnalyser_;
};

} // namespace host::audio
