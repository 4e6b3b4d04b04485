// The render thread's frame: the pending display-mode toggle, the song position, auto-advance,
// and the scenes of the moment.

#include "app/DiskApp.h"
#include "effects/Scene.h"
#include "host/gfx/Device.h"
#include "host/window/user.h"

#include <algorithm>
#include <limits>

namespace app {

namespace gfx = host::gfx;

namespace {

constexpr double kFramesPerSecond = 44100.0;
constexpr gfx::D3DCOLOR kOpaqueBlack = 0xFF000000;

// Scene time of a scene of `length` frames at `base`: wrapped when the scene has a length (the
// remainder keeps the sign of base), then never negative. A base beyond 32 bits (the main screen's
// clock after 13.5 hours) still wraps by the scene; unwrapped it stops at the largest time.
std::int32_t wrapSceneTime(std::int64_t base, std::int32_t length) {
    const std::int64_t t = length > 0 ? base % length : base;
    return std::int32_t(std::clamp<std::int64_t>(t, 0, std::numeric_limits<std::int32_t>::max()));
}

// Sample frames of `milliseconds` on the main screen's clock, in 64 bits: 2^31 frames pass after
// 13.5 hours, which a disk left running in a kiosk reaches. Converting the double straight to 32
// bits would then be undefined (and in practice sticks at one value, freezing the main screen).
std::int64_t clockFrames(std::int64_t milliseconds) {
    const double frames = double(milliseconds) / 1000.0 * kFramesPerSecond;
    constexpr double kLimit = 0x1p62; // 3 million years; keeps the conversion defined for any clock
    return std::int64_t(std::clamp(frames, -kLimit, kLimit));
}

// The 32-bit global time effects receive: the low 32 bits, wrapping round as the effects' own
// frame arithmetic does.
std::int32_t globalTime(std::int64_t frames) {
    return std::int32_t(std::uint32_t(std::uint64_t(frames)));
}

} // namespace

void DiskApp::RenderFrame() {
    using namespace host::window;
    if (toggleRequested.load(std::memory_order_relaxed))
        ToggleDisplayMode();
    if (!IsWindow(window) || !IsWindowVisible(window) || quitting.load(std::memory_order_relaxed))
        return;
    DrawFrame();
}

void DiskApp::DrawFrame() {
    songPosition = player.SampleBytePosition();
    const std::int32_t frames = songPosition / 4;
    player.AutoAdvance();

    device->BeginScene();
    device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, kOpaqueBlack, 1.0f, 0);
    DrawScenes(frames);
    device->EndScene();
    device->Present();
    framesDrawn.fetch_add(1, std::memory_order_relaxed);
}

void DiskApp::DrawScenes(std::int32_t frames) {
    const std::uint32_t sceneCount = scenes.count();
    if (sceneCount == 0)
        return;
    const std::int32_t introLength = scenes.get<effects::Scene>(0)->Length();

    if (sceneState == kIntroPhase) {
        if (introLength < frames) {
            sceneState = kMainPhase;
            introEndClock = clockNow();
        } else {
            scenes.get<effects::Scene>(0)->DrawAt(frames < 0 ? 0 : frames, frames);
            return;
        }
    }

    if (sceneCount > 1) {
        effects::Scene* mainScreen = scenes.get<effects::Scene>(1);
        const std::int64_t wallFrames = clockFrames(clockNow() - introEndClock);
        mainScreen->DrawAt(wrapSceneTime(wallFrames, mainScreen->Length()), globalTime(wallFrames));
    }

    const std::int32_t song = player.currentSong();
    if (song >= 0 && std::uint32_t(song) + 2 < sceneCount) {
        effects::Scene* songScene = scenes.get<effects::Scene>(std::uint32_t(song) + 2);
        // Song 0 began under the intro: its scene starts where the intro ended.
        const std::int64_t base = song == 0 ? std::int64_t(frames) - introLength : frames;
        songScene->DrawAt(wrapSceneTime(base, songScene->Length()), frames);
    }
}

} // namespace app
