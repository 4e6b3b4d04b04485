#pragma once
// The one application object: everything that lives for the whole process. The main thread
// constructs it, loads the disk's content into it (LoadContent), runs the message loop (Run) and
// tears it down; the render thread draws every frame from it (RenderFrame).
//
// Threads: the fields both threads touch are relaxed atomics (the pointer, display and player
// state in effects::DiskState; running, quitting and toggleRequested here). The render thread is
// joined before the teardown, so the teardown never overlaps a frame.

#include "effects/DiskState.h"
#include "host/gfx/d3dTypes.h"
#include "host/window/win32Types.h"
#include "platform/BlockPtr.h"
#include "platform/OwningPtrArray.h"
#include "platform/ReleasePtr.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace host::gfx {
class Device;
class Direct3D;
} // namespace host::gfx

namespace effects {
class Scene;
class TextureCache;
} // namespace effects

namespace app {

// sceneState values.
inline constexpr std::int32_t kIntroPhase = 0;
inline constexpr std::int32_t kMainPhase = 2;

class DiskApp : public effects::DiskState {
  public:
    // Starts the file-system library and sets its buffered channels up.
    explicit DiskApp(host::window::HINSTANCE instance);
    // Clears running, joins a render thread still running, frees the title, stops the library.
    ~DiskApp();

    // Opens "<program>.mdp", reads "musicdisk.cfg" and builds the window, device, songs,
    // textures and scenes. False after a fatal error has been shown (box and standard error):
    // the caller tears down and ends with exit code 1.
    [[nodiscard]] bool LoadContent();
    // Loads the disk archive at `archivePath`. With `offscreen` the device draws into an off-screen
    // back buffer of that size (0 x 0: the disk's windowed size) and no window is made (tests,
    // previews); failures are then only kept in loadError(), not shown. The audio engine is
    // started unless the caller started it already (a manual clock, say).
    struct OffscreenDisplay {
        host::gfx::UINT width = 0; // pixels of the back buffer
        host::gfx::UINT height = 0;
    };
    [[nodiscard]] bool LoadArchive(const char* archivePath, const OffscreenDisplay* offscreen);
    // What stopped the last load; empty after a successful one.
    [[nodiscard]] const char* loadError() const { return loadError_; }
    // Shows the window, starts the render thread, plays song 0, runs the message loop and tears
    // down; the exit code (WM_QUIT's wParam).
    int Run();
    // Sets quitting, waits 100 ms for the frame being drawn, posts WM_QUIT with 0.
    void RequestQuit();
    // The left button went down or up (window procedure, main thread). Effects poll mouseDown once
    // a frame, so a press released before a whole frame has seen it would be lost: a tap on a
    // touchpad sends both at once. The release then waits (at most 100 ms) for that frame.
    void PressMouseButton();
    void ReleaseMouseButton();
    // Destroys scenes, songs, textures, device and Direct3D object (in that order), frees the audio
    // output and destroys the window.
    // Run ends with it; after a failed LoadContent the entry point calls it. Idempotent.
    void TearDown();

    // ---- The window and the device (windowAndDevice.cpp) -----------------------------------
    // False after a "Fatal Error" (no Direct3D object or device): the disk cannot start.
    [[nodiscard]] bool CreateWindowAndDevice();
    // The same device, texture cache and audio output without a window; the back buffer stands
    // in for the desktop. False (loadError() says why) when no off-screen device can be made.
    [[nodiscard]] bool CreateOffscreenDevice(const OffscreenDisplay& display);
    // Carried out by the render thread when toggleRequested is set.
    void ToggleDisplayMode();
    // Rescales every effect when the aspect changed since the effects were laid out.
    void ApplyAspectChange();

    // ---- Frames (renderLoop.cpp) -------------------------------------------------------------
    void RenderFrame();
    // Steps 5 to 7 of a frame without the window checks: clear, draw the scenes of the moment,
    // present. Used by RenderFrame and by off-screen callers (tests, previews).
    void DrawFrame();
    // Step 6: picks and draws the scenes for the song position in `frames`.
    void DrawScenes(std::int32_t frames);

    // Milliseconds of the clock that times the main screen; tests may replace it.
    using ClockFunction = std::int64_t (*)();
    void setClock(ClockFunction clock) { clock_ = clock; }

    // ---- Fields (the design's, in its order) ----------------------------------------------------
    host::window::HINSTANCE instance;
    platform::ReleasePtr<host::gfx::Direct3D> direct3d;
    host::gfx::D3DPRESENT_PARAMETERS presentParams{};
    platform::ReleasePtr<host::gfx::Device> device;
    platform::OwningPtrArray<effects::Scene> scenes; // 0 intro, 1 main, 2 + k song k
    std::int32_t sceneState = kIntroPhase;  // render thread only
    std::int32_t songPosition = 0;          // render thread only
    float previousAspect = effects::kDefaultAspect;
    float windowedAspect = effects::kDefaultAspect;
    std::int64_t introEndClock = 0;
    host::window::HWND window = nullptr;
    std::atomic<std::int32_t> running{1};
    std::atomic<bool> quitting{false};
    std::atomic<bool> toggleRequested{false};
    std::atomic<std::uint32_t> framesDrawn{0}; // counted by the render thread after each frame
    host::window::RECT desktopRect{};
    platform::BlockPtr<char> title; // tag 0x30
    bool allowModeToggle = false;
    std::unique_ptr<effects::TextureCache> textureCache;

  private:
    void startRenderThread();
    void joinRenderThread();
    [[nodiscard]] std::int64_t clockNow() const { return clock_(); }

    std::thread renderThread_;
    ClockFunction clock_;
    bool tornDown_ = false;
    std::uint32_t pressFrame_ = 0; // framesDrawn when the left button went down (main thread)
    char loadError_[768] = {};
};

// The window procedure of the class "vrem"; finds its DiskApp in GWL_USERDATA.
host::window::LRESULT WindowProc(host::window::HWND window, host::window::UINT message,
                                 host::window::WPARAM wParam, host::window::LPARAM lParam);

// The render thread's body: RenderFrame and a 1 ms sleep while running is nonzero.
void RenderThreadMain(DiskApp& app);

} // namespace app
