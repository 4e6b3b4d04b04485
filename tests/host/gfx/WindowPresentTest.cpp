// Present into a real window on an X server, checked through the X server's copy of the window.
// The test starts its own Xvfb; it is skipped only when no X server can be had at all.

#include "gfxTestSupport.h"

#include "host/window/user.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace gfxtest;
namespace win = host::window;

// Windows of a class whose procedure does what Windows does by default.
constexpr win::WCHAR kClassName[] = u"gfx present test";

win::HWND createWindow(const win::WCHAR* title, win::DWORD style, int x, int y, int width, int height) {
    win::WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = win::DefWindowProcW;
    windowClass.lpszClassName = kClassName;
    if (win::RegisterClassExW(&windowClass) == 0)
        return nullptr;
    return win::CreateWindowExW(0, kClassName, title, style, x, y, width, height, nullptr, nullptr, nullptr,
                                nullptr);
}

// An X server for this process alone: an Xvfb started here, so that no other window (another
// test's, a desktop's) can cover the one read back. Only without Xvfb is the display DISPLAY
// names used instead.
class XServer {
  public:
    static XServer& instance() {
        static XServer server;
        return server;
    }
    [[nodiscard]] bool available() const { return available_; }
    [[nodiscard]] const std::string& problem() const { return problem_; }

    ~XServer() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

  private:
    XServer() {
        if (startXvfb())
            return;
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            available_ = true;
            problem_.clear();
        }
    }

    // Xvfb picks a free display itself (-displayfd) and ends with this process's last
    // connection (-terminate), should the process die before stopping it.
    bool startXvfb() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            problem_ = "no pipe for Xvfb";
            return false;
        }
        const char* arguments[] = {"Xvfb",         "-displayfd", "3",   "-screen",    "0",
                                   "1280x1024x24", "-nolisten",  "tcp", "-terminate", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]); // before it can be descriptor 3
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0) {
            xvfb_ = 0;
            close(pipeEnds[0]);
            problem_ = "Xvfb cannot be started and there is no DISPLAY";
            return false;
        }
        // The display number arrives as a line once the server accepts connections.
        std::string number;
        pollfd waiting{pipeEnds[0], POLLIN, 0};
        char c = 0;
        while (poll(&waiting, 1, 10'000) == 1 && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        if (c != '\n' || number.empty()) {
            problem_ = "Xvfb started but gave no display, and there is no DISPLAY";
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        available_ = true;
        return true;
    }

    pid_t xvfb_ = 0;
    bool available_ = false;
    std::string problem_;
};

// Runs before the window tests when all tests share one process: they leave SDL video running.
TEST(WindowPresentWithoutVideo, Direct3DObjectNeedsSdlVideo) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "SDL video is running in this process";
    EXPECT_EQ(direct3DCreate9(D3D_SDK_VERSION), nullptr);
}

class WindowPresent : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XServer::instance().available())
            GTEST_SKIP() << "no X server: " << XServer::instance().problem();
        // SDL's video stays up until the process ends: quitting it unloads the OpenGL driver,
        // whose blocks would then look leaked to the leak checker.
        static const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!started)
            GTEST_SKIP() << "no X server: SDL cannot open the display: " << SDL_GetError();
    }
    void TearDown() override {
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
        if (window)
            win::DestroyWindow(window);
    }

    void pumpEvents(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            win::MSG message;
            while (win::PeekMessageW(&message, nullptr, 0, 0, win::PM_REMOVE))
                win::DispatchMessageW(&message);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The window's pixels as the X server holds them, 0xFFRRGGBB, top row first.
    std::vector<std::uint32_t> windowPixels(int width, int height) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(win::sdlWindow(window), &info) || info.subsystem != SDL_SYSWM_X11) {
            ADD_FAILURE() << "not an X11 window";
            return {};
        }
        const std::string path = ::testing::TempDir() + "gfx_window_" + std::to_string(getpid()) + ".rgb";
        const std::string command =
            "import -window " + std::to_string(info.info.x11.window) + " -depth 8 rgb:" + path;
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot capture the window: " << command;
            return {};
        }
        std::ifstream file(path, std::ios::binary);
        std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        if (rgb.size() != std::size_t(width) * std::size_t(height) * 3) {
            ADD_FAILURE() << "captured " << rgb.size() << " bytes for a " << width << "x" << height
                          << " window";
            return {};
        }
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = argb(255, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
        return pixels;
    }

    win::HWND window = nullptr;
    Direct3D* direct3d = nullptr;
    Device* device = nullptr;
};

TEST_F(WindowPresent, WindowShowsTheBackBufferScaledWithLinearFiltering) {
    constexpr int kWindowWidth = 320;
    constexpr int kWindowHeight = 180;
    window = createWindow(u"gfx present test", win::WS_VISIBLE, 40, 40, kWindowWidth, kWindowHeight);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    direct3d = direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = 160; // the window's size halved: present doubles it
    parameters.BackBufferHeight = 90;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
    parameters.Windowed = 1;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, 0x44, &parameters, &device),
              D3D_OK);
    EXPECT_TRUE(device->onScreen());

    // Four quadrants: red, green / blue, white.
    const D3DRECT quadrants[4] = {{0, 0, 80, 45}, {80, 0, 160, 45}, {0, 45, 80, 90}, {80, 45, 160, 90}};
    const std::uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // As the application runs: the main thread handles the window's events while a render
    // thread, holding the context, draws and presents a few frames (the window may map late).
    device->releaseCurrent();
    std::atomic<bool> done{false};
    std::thread renderThread([&] {
        if (device->makeCurrent()) {
            for (int frame = 0; frame < 4; ++frame) {
                EXPECT_EQ(device->BeginScene(), D3D_OK);
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(device->Clear(1, &quadrants[i], D3DCLEAR_TARGET, colours[i], 1, 0), D3D_OK);
                EXPECT_EQ(device->EndScene(), D3D_OK);
                EXPECT_EQ(device->Present(), D3D_OK);
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
            }
            device->releaseCurrent();
        } else {
            ADD_FAILURE() << "the render thread cannot take the context";
        }
        done = true;
    });
    while (!done)
        pumpEvents(10);
    renderThread.join();
    pumpEvents(50);
    ASSERT_TRUE(device->makeCurrent()); // for the teardown
    EXPECT_EQ(device->presentCount(), 4u);
    const auto pixels = windowPixels(kWindowWidth, kWindowHeight);
    ASSERT_FALSE(pixels.empty());
    const auto at = [&](int x, int y) { return pixels[std::size_t(y) * kWindowWidth + std::size_t(x)]; };
    // Away from the edges every quadrant shows its colour, twice the back buffer's size.
    EXPECT_EQ(at(40, 20), colours[0]);
    EXPECT_EQ(at(280, 20), colours[1]);
    EXPECT_EQ(at(40, 160), colours[2]);
    EXPECT_EQ(at(280, 160), colours[3]);
    EXPECT_EQ(at(158, 88), colours[0]);
    EXPECT_EQ(at(161, 91), colours[3]);
    // On the red–green border, linear filtering mixes the two neighbouring pixels.
    const std::uint32_t border = at(159, 20);
    const int red = int((border >> 16) & 0xFF);
    const int green = int((border >> 8) & 0xFF);
    EXPECT_GT(red, 0x20) << std::hex << border;
    EXPECT_GT(green, 0x20) << std::hex << border;
    EXPECT_LT(red, 0xFF) << std::hex << border;
}

TEST_F(WindowPresent, DeviceCreationReportsWindowsItCannotDrawInto) {
    Direct3D* offered = direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(offered, nullptr);
    direct3d = offered;
    D3DPRESENT_PARAMETERS parameters;
    parameters.Windowed = 1;
    Device* refused = nullptr;
    EXPECT_EQ(
        direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0x44, &parameters, &refused),
        D3DERR_INVALIDCALL);                                                        // no window
    // Every window of the window module takes a context; a handle that is no live window does not,
    // whether its window has been destroyed or it never was one.
    win::HWND destroyed = createWindow(u"gfx closed window", 0, 0, 0, 64, 64);
    ASSERT_NE(destroyed, nullptr) << SDL_GetError();
    ASSERT_TRUE(win::DestroyWindow(destroyed));
    EXPECT_EQ(
        direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, destroyed, 0x44, &parameters, &refused),
        D3DERR_NOTAVAILABLE);
    EXPECT_EQ(refused, nullptr);
    int notAWindow = 0;
    EXPECT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                     reinterpret_cast<win::HWND>(&notAWindow), 0x44, &parameters, &refused),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(refused, nullptr);
}

} // namespace
