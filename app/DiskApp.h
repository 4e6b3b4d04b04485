#pragma once
// The one application object: everything that lives for the whole process. The main thread
// constructs it, loads the disk's content into it (LoadContent), runs the message loop (Run) and
// tears it down; the render thread draws every frame from it (RenderFrame).
//
// Threads: input from other threads (the window procedure's pointer, button, toggle and quit, the
// desktop's media controls) arrives through the input queue, which the render thread drains at the
// top of each frame. The fields both threads touch are relaxed atomics (the pointer, display and
// player state in effects::DiskState; running here). The render thread is joined before the
// teardown, so the teardown never overlaps a frame.

#include "app/FrameTimeline.h"
#include "app/InputQueue.h"
#include "content/musicFolder.h"
#include "effects/DiskState.h"
#include "host/gfx/d3dTypes.h"
#include "host/media/MediaBus.h"
#include "host/window/win32Types.h"
#include "platform/BlockPtr.h"
#include "platform/OwningPtrArray.h"
#include "platform/ReleasePtr.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace host::gfx {
class Device;
class Direct3D;
} // namespace host::gfx

namespace effects {
class Scene;
class TextureCache;
} // namespace effects

namespace app {

class DiskApp : public effects::DiskState {
  public:
    // Starts the file-system library and sets its buffered channels up.
    explicit DiskApp(host::window::HINSTANCE instance);
    // Clears running, joins a render thread still running, frees the title, stops the library.
    ~DiskApp();

    // Opens "<program>.mdp" (in the working directory, else beside the program's own file, with
    // the songs beside it, else the archive appended to the program's own file), reads "musicdisk.cfg" and builds the window, device, songs, textures
    // and scenes. False after a fatal error has been shown (box and standard error):
    // the caller tears down and ends with exit code 1.
    [[nodiscard]] bool LoadContent();
    // Loads the disk archive at `archivePath` (from its first byte, else appended to other bytes),
    // its songs from `musicFolder` (the player's: "music" in the working directory, beside the
    // archive), else from the archive's "music/" entries. With `offscreen` the device draws into an
    // off-screen back buffer of that size (0 x 0: the disk's windowed size) and no window is made
    // (tests, previews); failures are then only kept in loadError(), not shown. The audio engine
    // is started unless the caller started it already (a manual clock, say).
    struct OffscreenDisplay {
        host::gfx::UINT width = 0; // pixels of the back buffer
        host::gfx::UINT height = 0;
    };
    [[nodiscard]] bool LoadArchive(const char* archivePath, const OffscreenDisplay* offscreen,
                                   const char* musicFolder = content::kMusicFolder);
    // What stopped the last load; empty after a successful one.
    [[nodiscard]] const char* loadError() const { return loadError_; }
    // Shows the window, starts the render thread, plays song 0, runs the message loop and tears
    // down; the exit code (WM_QUIT's wParam).
    int Run();
    // Posts a quit (no frame that starts after it draws) and WM_QUIT with 0. The teardown joins
    // the render thread, so a frame being drawn finishes first.
    void RequestQuit();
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
    // Carried out by the render thread when a toggle has been requested.
    void ToggleDisplayMode();
    // Rescales every effect when the aspect changed since the effects were laid out.
    void ApplyAspectChange();

    // ---- Input and frames (renderLoop.cpp) -----------------------------------------------------
    // Where any thread posts input for the render thread.
    [[nodiscard]] InputQueue& input() { return input_; }
    // Drains the input queue into the pointer state, the toggle request and quitting; player
    // commands run here. The render thread calls it at the top of each frame.
    void ApplyInput();
    // A display-mode toggle waits for the next frame; a quit was applied (no frame draws any more).
    [[nodiscard]] bool toggleRequested() const { return toggleRequested_; }
    [[nodiscard]] bool quitting() const { return quitting_; }

    void RenderFrame();
    // The drawing part of a frame, without the window checks: clear, draw the scenes of the moment,
    // present. Used by RenderFrame and by off-screen callers (tests, previews).
    void DrawFrame();
    // Picks and draws the scenes for the song position in `frames`.
    void DrawScenes(std::int32_t frames);

    // The scene phase, song position and main screen's clock of the frames drawn.
    [[nodiscard]] FrameTimeline& timeline() { return timeline_; }
    [[nodiscard]] const FrameTimeline& timeline() const { return timeline_; }
    // Replaces the clock that times the main screen (tests); before the render thread starts.
    void setClock(Clock clock) { timeline_.setClock(std::move(clock)); }

    // ---- The desktop's media controls (mediaControls.cpp) -------------------------------------
    // Describes the disk to the controls and starts serving them; the window is shown and the
    // render thread not started yet. Without a session bus nothing happens, silently.
    void StartMediaControls();
    // The bus thread's requests: player requests through the input queue, raising and quitting
    // through the window's messages (kRaiseMessage, kQuitMessage).
    void CarryOutMediaRequest(host::media::Request request, double value);
    // The render thread, each frame while the controls are served: the song, status, volume and
    // position they report. Allocates nothing.
    void PublishMediaState();

    // The aspect ratio the effects were last laid out for.
    [[nodiscard]] float previousAspect() const { return previousAspect_; }

    // ---- Fields others reach (the design's, in its order) ---------------------------------------
    // The device and the scenes and textures drawn with it: tests and benchmarks build and draw
    // frames with them.
    platform::ReleasePtr<host::gfx::Device> device;
    platform::OwningPtrArray<effects::Scene> scenes; // 0 intro, 1 main, 2 + k song k
    // A display setting of the content, as windowed, aspect and windowHeight are.
    bool allowModeToggle = false;
    std::unique_ptr<effects::TextureCache> textureCache;

  private:
    // The window procedure and the render thread's body are the application's own.
    friend host::window::LRESULT WindowProc(host::window::HWND, host::window::UINT, host::window::WPARAM,
                                            host::window::LPARAM);
    friend void RenderThreadMain(DiskApp& app);

    void startRenderThread();
    void joinRenderThread();

    // The design's fields keep their names; one with an accessor ends in '_'.
    host::window::HINSTANCE instance;
    platform::ReleasePtr<host::gfx::Direct3D> direct3d;
    host::gfx::D3DPRESENT_PARAMETERS presentParams{};
    float previousAspect_ = effects::kDefaultAspect;
    float windowedAspect = effects::kDefaultAspect;
    host::window::HWND window = nullptr;
    std::atomic<std::int32_t> running{1};
    host::window::RECT desktopRect{};
    platform::BlockPtr<char> title; // tag 0x30

    std::thread renderThread_;
    InputQueue input_;
    FrameTimeline timeline_;       // render thread only
    bool toggleRequested_ = false; // render thread only
    bool quitting_ = false;        // render thread only
    ListenerControls listener_;    // render thread only
    host::media::MediaBus mediaBus_; // started by Run, stopped by TearDown
    std::string archivePath_;        // the disk archive last loaded, as given
    bool tornDown_ = false;
    char loadError_[768] = {};
};

// Messages of the application's own, posted to its window from other threads: bring the window to
// the front; quit as Escape does.
inline constexpr host::window::UINT kRaiseMessage = host::window::WM_APP + 1;
inline constexpr host::window::UINT kQuitMessage = host::window::WM_APP + 2;

// The window procedure of the class "vrem"; finds its DiskApp in GWL_USERDATA.
host::window::LRESULT WindowProc(host::window::HWND window, host::window::UINT message,
                                 host::window::WPARAM wParam, host::window::LPARAM lParam);

// The render thread's body: RenderFrame and a 1 ms sleep while running is nonzero.
void RenderThreadMain(DiskApp& app);

} // namespace app
