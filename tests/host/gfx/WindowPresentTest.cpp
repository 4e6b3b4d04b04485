// Present: Direct3D objects need SDL's video, and devices need a live window to draw into.

#include "windowPresent.h"

#include <SDL.h>

namespace {

using namespace gfxtest;

// Runs before the window tests when all tests share one process: they leave SDL video running.
TEST(WindowPresentWithoutVideo, Direct3DObjectNeedsSdlVideo) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "SDL video is running in this process";
    EXPECT_EQ(direct3DCreate9(D3D_SDK_VERSION), nullptr);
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
