// Present into a real window on an X server, checked through the X server's copy of the window.
// The test starts its own Xvfb; it is skipped only when no X server can be had at all.

#include "windowPresent.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace gfxtest;

// The window's pixels as the X server holds them, 0xFFRRGGBB, top row first.
std::vector<std::uint32_t> windowPixels(win::HWND window, int width, int height) {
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
    const auto pixels = windowPixels(window, kWindowWidth, kWindowHeight);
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

} // namespace
