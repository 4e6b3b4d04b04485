#include "app/DiskApp.h"

#include "effects/Scene.h"
#include "effects/TextureCache.h"
#include "host/gfx/Device.h"
#include "host/gfx/Direct3D.h"
#include "host/window/user.h"
#include "platform/memory.h"
#include "vfs/librarySetup.h"

#include <chrono>
#include <thread>

namespace app {

using namespace host::window;

DiskApp::DiskApp(HINSTANCE instance) {
    vfs::startLibrary();
    this->instance = instance;
    title.reset(platform::memCopyString("vrem"));
    // desktopRect is read when the window is made (CreateWindowAndDevice): asking for the desktop
    // starts the video driver, which an off-screen disk (previews, mdtool render) must not need.
}

DiskApp::~DiskApp() {
    running.store(0, std::memory_order_relaxed);
    joinRenderThread();
    TearDown();
    title.reset();
    vfs::stopLibrary();
}

int DiskApp::Run() {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    // Before the render thread, which publishes what plays once the controls are served.
    StartMediaControls();
    startRenderThread();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    player.StartFirstSong();

    MSG message;
    for (;;) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        running.store(result, std::memory_order_relaxed);
        if (!result)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The render thread leaves its loop after its current frame; the teardown waits for it.
    joinRenderThread();
    TearDown();
    return int(message.wParam);
}

void DiskApp::RequestQuit() {
    // The frame being drawn when the quit is posted may finish; the teardown joins the render
    // thread before it releases anything, so no timed wait is needed.
    (void)input_.postQuit(); // never refused: the queue keeps a slot for it
    PostQuitMessage(0);
}

void DiskApp::TearDown() {
    if (tornDown_)
        return;
    tornDown_ = true;
    // The bus thread posts to the window and the input queue: it ends before either goes.
    mediaBus_.stop();
    // Device objects are released on this thread: the context comes back from the render thread.
    if (device)
        (void)device->makeCurrent();
    // Each owner is emptied here rather than left to the fields' destruction: the order matters
    // (the effects release their device objects before the device goes, the device before the
    // Direct3D object) and the window and the audio output come after them.
    scenes.clear();
    player.FreeSongs();
    textureCache.reset();
    device.reset();
    direct3d.reset();
    audioEngine.free();
    if (window) {
        // Detached first, so that its WM_DESTROY asks for no quit.
        SetWindowLongPtrW(window, GWL_USERDATA, 0);
        DestroyWindow(window);
        window = nullptr;
    }
}

void DiskApp::startRenderThread() {
    if (device)
        device->releaseCurrent(); // the render thread holds the context from now on
    renderThread_ = std::thread(RenderThreadMain, std::ref(*this));
}

void DiskApp::joinRenderThread() {
    if (renderThread_.joinable())
        renderThread_.join();
}

void RenderThreadMain(DiskApp& app) {
    const bool holdsContext = app.device && app.device->makeCurrent();
    while (app.running.load(std::memory_order_relaxed) != 0) {
        app.RenderFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (holdsContext)
        app.device->releaseCurrent();
}

} // namespace app
