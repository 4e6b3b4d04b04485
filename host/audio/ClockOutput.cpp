// host/audio: ClockOutput — the silent real-time clock. See OutputBackend.h.

#include "host/audio/Engine.h"
#include "host/audio/OutputBackend.h"
#include "host/os/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace host::audio {

class ClockOutput final : public OutputBackend {
  public:
    explicit ClockOutput(Engine& engine) : engine_(engine), thread_([this] { run(); }) {}

    ~ClockOutput() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

  private:
    // The clock wakes every tick and mixes up to kAheadFrames beyond the frame heard now, as a
    // device's buffer would hold them: positions advance smoothly between ticks.
    static constexpr std::chrono::milliseconds kTick{5};
    static constexpr std::uint64_t kAheadFrames = kOutputRate / 100;
    // Frames per mix call: the engine's lock is taken once per piece.
    static constexpr std::uint32_t kPieceFrames = 1024;

    static std::uint64_t framesToNanoseconds(std::uint64_t frames) {
        return frames / kOutputRate * host::os::kClockTicksPerSecond +
               frames % kOutputRate * host::os::kClockTicksPerSecond / kOutputRate;
    }

    void run() {
        const std::uint64_t start = host::os::monotonicNanoseconds();
        // Output frame f is heard at start + (f + skipped) / rate.
        std::uint64_t mixed = 0;
        std::uint64_t skipped = 0;
        std::unique_lock lock(mutex_);
        do {
            lock.unlock();
            const std::uint64_t now = host::os::monotonicNanoseconds();
            std::uint64_t current = (now - start) / 1000 * kOutputRate / 1'000'000 - skipped;
            if (current > mixed) { // late (a loaded machine, a stopped process): skip what was missed
                skipped += current - mixed;
                current = mixed;
            }
            while (mixed < current + kAheadFrames) {
                const auto frames =
                    std::uint32_t(std::min<std::uint64_t>(current + kAheadFrames - mixed, kPieceFrames));
                engine_.renderOutput(nullptr, frames, start + framesToNanoseconds(mixed + skipped));
                mixed += frames;
            }
            lock.lock();
        } while (!wake_.wait_for(lock, kTick, [this] { return stopping_; }));
    }

    Engine& engine_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_; // last: it starts running in the constructor
};

std::unique_ptr<OutputBackend> startClockOutput(Engine& engine) {
    return std::make_unique<ClockOutput>(engine);
}

} // namespace host::audio
