// Windows made on the Windows desktop: the client size, the title and the OpenGL flag.

#include "windowTest.h"

#include <gtest/gtest.h>

namespace {

using namespace wintest;

TEST_F(WindowTest, CreatesAnOpenGlWindowWithTheClientSizeAndTitleGiven) {
    ASSERT_NE(create(kWindowed, u"Disk \u00e9 (press alt+enter to toggle fullscreen)"), nullptr);
    EXPECT_TRUE(sawMessage(WM_CREATE));
    RECT client;
    ASSERT_TRUE(GetClientRect(window_, &client));
    EXPECT_EQ(client.right, 853);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow(window_)),
                 "Disk \xc3\xa9 (press alt+enter to toggle fullscreen)");
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow(window_)) & SDL_WINDOW_OPENGL);
    EXPECT_FALSE(IsWindowVisible(window_));
    ShowWindow(window_, SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(window_));
}

} // namespace
