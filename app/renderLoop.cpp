// The render thread's frame: the input waiting for it, the pending display-mode toggle, the song
// position, auto-advance, and the scenes of the moment.

#include "app/DiskApp.h"
#include "effects/Scene.h"
#include "host/gfx/Device.h"
#include "host/window/user.h"

#include <algorithm>
#include <limits>

namespace app {

namespace gfx = host::gfx;

namespace {

constexpr gfx::D3DCOLOR kOpaqueBlack = 0xFF000000;

// Scene time of a scene of `length` frames at `base`: wrapped when the scene has a length (the
// remainder keeps the sign of base), then never negative. A base beyond 32 bits (the main screen's
// clock after 13.5 hours) still wraps by the scene; unwrapped it stops at the largest time.
std::int32_t wrapSceneTime(std::int64_t base, std::int32_t length) {
    const std::int64_t t = length > 0 ? base % length : base;
    return std::int32_t(std::clamp<std::int64_t>(t, 0, std::numeric_limits<std::int32_t>::max()));
}

// The 32-bit global time effects receive: the low 32 bits, wrapping round as the effects' own
// frame arithmetic does.
std::int32_t globalTime(std::int64_t frames) {
    return std::int32_t(std::uint32_t(std::uint64_t(frames)));
}

} // namespace

void DiskApp::ApplyInput() {
    input_.drain([this](const InputEvent& event) {
        switch (event.kind) {
        case InputKind::Press:
            mouseDown.store(true, std::memory_order_relaxed);
            break;
        case InputKind::Release:
            mouseDown.store(false, std::memory_order_relaxed);
            break;
        case InputKind::Move:
            mouseX.store(event.x, std::memory_order_relaxed);
            mouseY.store(event.y, std::memory_order_relaxed);
            break;
        case InputKind::Toggle:
            toggleRequested_ = true; // requests before the frame carries one out make one toggle
            break;
        case InputKind::Quit:
            quitting_ = true;
            break;
        case InputKind::Command:
            player.RunCommand(event.command, event.argument);
            break;
        case InputKind::Listener:
            listener_.apply(player, ListenerAction(event.command), event.argument, event.value);
            break;
        }
    });
}

void DiskApp::RenderFrame() {
    using namespace host::window;
    ApplyInput();
    if (toggleRequested_)
        ToggleDisplayMode();
    if (IsWindow(window) && IsWindowVisible(window) && !quitting_)
        DrawFrame();
    // After the frame's commands and auto-advance: what the desktop's media controls report.
    PublishMediaState();
}

void DiskApp::DrawFrame() {
    timeline_.setSongPosition(player.SampleBytePosition());
    const std::int32_t frames = timeline_.songFrames();
    player.AutoAdvance();

    device->BeginScene();
    device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, kOpaqueBlack, 1.0f, 0);
    DrawScenes(frames);
    device->EndScene();
    device->Present();
}

void DiskApp::DrawScenes(std::int32_t frames) {
    const std::uint32_t sceneCount = scenes.count();
    if (sceneCount == 0)
        return;
    const std::int32_t introLength = scenes.get<effects::Scene>(0)->Length();

    if (timeline_.stillInIntro(frames, introLength)) {
        scenes.get<effects::Scene>(0)->DrawAt(frames < 0 ? 0 : frames, frames);
        return;
    }

    if (sceneCount > 1) {
        effects::Scene* mainScreen = scenes.get<effects::Scene>(1);
        const std::int64_t wallFrames = timeline_.mainScreenFrames();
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
