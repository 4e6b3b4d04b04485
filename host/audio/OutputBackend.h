#pragma once
// host/audio: output back ends
//
// PLATFORM:     the audio library's output: what pulls mixed frames out of the engine in real
//               time. One back end per way of listening, each in its own file: DeviceOutput (an SDL
//               audio device) and ClockOutput (no device: a silent real-time clock). The manual
//               clock of the tests needs no back end: advance() mixes on the caller's thread.
// BUILT ON:     SDL2 audio; std::thread and the monotonic clock.
// LIMITATIONS:  a back end is created and destroyed by the engine outside its lock, because
//               stopping one waits for a mix that may be waiting for that lock.
// LEAVES OUT:   device enumeration and switching, recording.

#include <memory>

namespace host::audio {

class Engine;

class OutputBackend {
  public:
    // Stops output: once it returns, the engine's mixer is no longer called.
    virtual ~OutputBackend() = default;
};

// The SDL audio device `index` (-1: the default), 44100 Hz 16-bit stereo; null when SDL has no
// output, only its "dummy" driver, or cannot open the device.
[[nodiscard]] std::unique_ptr<OutputBackend> openDeviceOutput(Engine& engine, int index);
// A thread that mixes and discards frames as fast as a device would play them.
[[nodiscard]] std::unique_ptr<OutputBackend> startClockOutput(Engine& engine);

} // namespace host::audio
