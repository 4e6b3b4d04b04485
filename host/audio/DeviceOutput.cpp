// host/audio: DeviceOutput — an SDL audio device pulls the mix. See OutputBackend.h.

#include "host/audio/Engine.h"
#include "host/audio/OutputBackend.h"
#include "host/os/clock.h"

#include <SDL.h>

#include <cstring>

namespace host::audio {

class DeviceOutput final : public OutputBackend {
  public:
    // Frames per SDL buffer: 23 ms, short enough for the visualizers, long enough not to starve.
    static constexpr Uint16 kBufferFrames = 1024;

    static std::unique_ptr<OutputBackend> open(Engine& engine, int index) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return nullptr;
        // SDL's "dummy" driver swallows sound at a pace of whole milliseconds per buffer (about 1%
        // fast) and plays nothing: the silent clock keeps better time.
        const char* driver = SDL_GetCurrentAudioDriver();
        const char* name = index >= 0 ? SDL_GetAudioDeviceName(index, 0) : nullptr;
        if (!driver || std::strcmp(driver, "dummy") == 0 || (index >= 0 && !name)) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        std::unique_ptr<DeviceOutput> output(new DeviceOutput(engine));
        SDL_AudioSpec wanted{};
        wanted.freq = int(kOutputRate);
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = kBufferFrames;
        wanted.callback = fill;
        wanted.userdata = output.get();
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts whatever the device wants from 44100 Hz 16-bit stereo.
        output->device_ = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
        if (output->device_ == 0)
            return nullptr; // the destructor quits the subsystem
        SDL_PauseAudioDevice(output->device_, 0);
        return output;
    }

    ~DeviceOutput() override {
        if (device_ != 0)
            SDL_CloseAudioDevice(device_); // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    explicit DeviceOutput(Engine& engine) : engine_(engine) {}

    // SDL's audio thread.
    // The device is taken to be playing the buffer it took before: this one follows it.
    static void SDLCALL fill(void* self, Uint8* stream, int bytes) {
        const std::uint32_t frames = std::uint32_t(bytes) / kBytesPerFrame;
        const std::uint64_t playTime = host::os::monotonicNanoseconds() +
                                       std::uint64_t(frames) * host::os::kClockTicksPerSecond / kOutputRate;
        static_cast<DeviceOutput*>(self)->engine_.renderOutput(reinterpret_cast<std::int16_t*>(stream),
                                                               frames, playTime);
    }

    Engine& engine_;
    SDL_AudioDeviceID device_ = 0;
};

std::unique_ptr<OutputBackend> openDeviceOutput(Engine& engine, int index) {
    return DeviceOutput::open(engine, index);
}

} // namespace host::audio
