// Windows, styles and positions, checked through SDL.

#include "windowTest.h"

#include <gtest/gtest.h>

namespace {

using namespace wintest;

// No class of that name was registered, so creation yields no handle.
TEST_F(WindowTest, UnknownClassGivesNoWindow) {
    EXPECT_EQ(
        CreateWindowExW(0, u"nosuchclass", u"", kWindowed, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

// kWindowed lacks the maximize-box bit, so SDL gets no resizable flag; kWindowedToggle adds it.
// Both style words, and the extended style, read back exactly as given.
TEST_F(WindowTest, MaximizeBoxOnlyWithTheToggleStyle) {
    ASSERT_NE(create(kWindowed), nullptr);
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow(window_)) & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(GetWindowLongPtrW(window_, GWL_STYLE), LONG_PTR(kWindowed));
    DestroyWindow(window_);
    ASSERT_NE(create(kWindowedToggle), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow(window_)) & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(GetWindowLongPtrW(window_, GWL_STYLE), LONG_PTR(kWindowedToggle));
    EXPECT_EQ(GetWindowLongPtrW(window_, GWL_EXSTYLE), LONG_PTR(WS_EX_WINDOWEDGE));
}

// A message is posted before destroying, to check that destruction drops what was queued for the
// handle.
TEST_F(WindowTest, DestroyingSendsWmDestroyAndInvalidatesTheHandle) {
    ASSERT_NE(create(kWindowed), nullptr);
    HWND window = window_;
    EXPECT_TRUE(IsWindow(window));
    PostMessageW(window, WM_USER, 1, 2);
    EXPECT_TRUE(DestroyWindow(window));
    // Clearing window_ keeps TearDown from destroying the handle a second time.
    window_ = nullptr;
    EXPECT_TRUE(sawMessage(WM_DESTROY));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(sdlWindow(window), nullptr);
    EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
    // The record is cleared and the loop pumped for 0.1 s with a predicate that never holds,
    // giving any surviving WM_USER a chance to be dispatched.
    seen().clear();
    pumpUntil([] { return false; }, 0.1);
    EXPECT_FALSE(sawMessage(WM_USER)); // the queued message went with the window
}

// WM_CLOSE reaches recordMessages, whose DefWindowProcW call destroys the window; pumping until
// the handle is invalid shows this happened.
TEST_F(WindowTest, ClosingDestroysTheWindowThroughTheDefaultHandling) {
    ASSERT_NE(create(kWindowed), nullptr);
    PostMessageW(window_, WM_CLOSE, 0, 0);
    HWND window = window_;
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(window); }));
    window_ = nullptr;
    EXPECT_TRUE(sawMessage(WM_DESTROY));
}

} // namespace
