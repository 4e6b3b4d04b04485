/*
 * Fixture for the message-loop tests. SetUp skips the test when there is no display, registers the
 * recording class and creates one hidden 853 x 480 window with style 0x00CB0000, the value the
 * style-change test expects back as the previous style. It then drains the queue and clears
 * seen(), so each test records only its own messages. TearDown destroys the window if it is still
 * held, then drains again.
 */
#pragma once
// The fixture of the message-loop tests: one shown-later test window, its messages recorded.

#include "windowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace wintest {

class MessagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!displayAvailable() || GetSystemMetrics(SM_CXSCREEN) == 0)
            GTEST_SKIP() << "no display: DISPLAY is unset and Xvfb cannot be started";
        registerTestClass();
        window_ = CreateWindowExW(WS_EX_WINDOWEDGE, kClass, u"Messages", 0x00CB0000, 100, 100, 853, 480,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        drain();
        seen().clear();
    }
    void TearDown() override {
        if (window_)
            DestroyWindow(window_);
        drain();
    }
    // Dispatches whatever is queued for 50 ms, with a predicate that never holds.
    static void drain() {
        pumpUntil([] { return false; }, 0.05);
    }

    // The messages seen of one kind, in order.
    static std::vector<MSG> only(UINT message) {
        std::vector<MSG> out;
        for (const MSG& m : seen())
            if (m.message == message)
                out.push_back(m);
        return out;
    }

    // The event only joins SDL's queue; the tests pump the loop afterwards to see it as a message.
    // A failed ASSERT here returns from pushKey only, not from the calling test.
    void pushKey(SDL_Keycode key, Uint16 mods, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(sdlWindow(window_));
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mods;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    HWND window_ = nullptr;
};

} // namespace wintest
