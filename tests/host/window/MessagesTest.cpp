// The message loop: posted messages, SDL input translated into window messages, key state,
// and requests from another thread served by the loop.

#include "messagesTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using namespace wintest;

TEST_F(MessagesTest, PostedMessagesArriveInOrderAndQuitEndsTheLoop) {
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(PostMessageW(window_, WM_USER + UINT(i), WPARAM(i), LPARAM(-i)));
    PostQuitMessage(7);
    MSG message;
    std::vector<UINT> order;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (message.message >= WM_USER)
            order.push_back(message.message - WM_USER);
    }
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(order, (std::vector<UINT>{0, 1, 2, 3, 4}));
    EXPECT_EQ(only(WM_USER + 2).at(0).lParam, -2);
}

TEST_F(MessagesTest, KeysBecomeKeyDownOrSystemKeyDownWithTheAltBit) {
    pushKey(SDLK_ESCAPE, KMOD_NONE, true);
    pushKey(SDLK_ESCAPE, KMOD_NONE, false);
    pushKey(SDLK_LALT, KMOD_NONE, true);
    pushKey(SDLK_RETURN, KMOD_LALT, true);
    ASSERT_TRUE(pumpUntil([] { return only(WM_SYSKEYDOWN).size() == 2; }));
    const auto keys = only(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, WPARAM(VK_ESCAPE));
    EXPECT_EQ(keys[0].lParam & KF_ALTDOWN_BIT, 0);
    const auto system = only(WM_SYSKEYDOWN);
    EXPECT_EQ(system[0].wParam, WPARAM(VK_MENU));
    EXPECT_EQ(system[1].wParam, WPARAM(VK_RETURN));
    EXPECT_NE(system[1].lParam & KF_ALTDOWN_BIT, 0);
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    pushKey(SDLK_LALT, KMOD_NONE, false);
    ASSERT_TRUE(pumpUntil([] { return !only(WM_SYSKEYUP).empty(); }));
    EXPECT_EQ(GetKeyState(VK_MENU), 0);
}

// GetKeyState answers as of the message being handled, not as of the newest event: Alt+Enter
// pressed and released before the loop runs still shows Alt held while Enter is handled.
TEST_F(MessagesTest, KeyStateFollowsTheMessageBeingHandled) {
    pushKey(SDLK_LALT, KMOD_NONE, true);
    pushKey(SDLK_RETURN, KMOD_LALT, true);
    pushKey(SDLK_RETURN, KMOD_LALT, false);
    pushKey(SDLK_LALT, KMOD_NONE, false);
    SDL_PumpEvents();
    bool altWhileEnter = false, done = false;
    MSG message;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done && std::chrono::steady_clock::now() < end) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_SYSKEYDOWN && message.wParam == WPARAM(VK_RETURN))
                altWhileEnter = GetKeyState(VK_MENU) < 0;
            if (message.message == WM_SYSKEYUP && message.wParam == WPARAM(VK_MENU))
                done = true;
        }
    }
    EXPECT_TRUE(altWhileEnter);
    EXPECT_EQ(GetKeyState(VK_MENU), 0);
}

TEST(MessageParameters, PackSignedClientCoordinates) {
    const LPARAM lParam = MAKELPARAM(-5, 700);
    EXPECT_EQ(GET_X_LPARAM(lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(lParam), 700);
}

TEST_F(MessagesTest, AnotherThreadsStyleChangeIsAppliedByTheLoopAndWaitedFor) {
    std::atomic<bool> returned{false};
    auto result = std::async(std::launch::async, [&] {
        const LONG_PTR previous = SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR(WS_POPUP));
        const BOOL moved =
            SetWindowPos(window_, HWND_TOPMOST, 0, 0, 640, 400, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        RECT client{};
        GetClientRect(window_, &client);
        returned = true;
        return previous == LONG_PTR(0x00CB0000) && moved && client.right == 640 && client.bottom == 400;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned); // nothing runs until the loop serves it
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    EXPECT_TRUE(result.get());
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow(window_)) & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(IsWindowVisible(window_));
}

TEST_F(MessagesTest, RequestsFailOnceTheLoopHasEnded) {
    int ran = 0;
    PostQuitMessage(0);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0))
        DispatchMessageW(&message);
    // Requests made now return false at once instead of waiting forever.
    auto late = std::async(std::launch::async, [&] { return runOnMainThread([&] { ++ran; }); });
    ASSERT_EQ(late.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(late.get());
    auto style = std::async(std::launch::async, [&] { return SetWindowLongPtrW(window_, GWL_STYLE, 0); });
    ASSERT_EQ(style.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(style.get(), 0);
    EXPECT_EQ(ran, 0);
    // A new loop serves requests again.
    PeekMessageW(nullptr, nullptr, 0, 0, PM_NOREMOVE);
    auto again = std::async(std::launch::async, [&] { return runOnMainThread([&] { ++ran; }); });
    ASSERT_TRUE(
        pumpUntil([&] { return again.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(again.get());
    EXPECT_EQ(ran, 1);
}

TEST_F(MessagesTest, ARequestWaitingWhenTheLoopEndsIsRefused) {
    std::atomic<int> ran{0};
    auto waiting = std::async(std::launch::async, [&] { return runOnMainThread([&] { ++ran; }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let it queue up
    // Ending the loop without serving: WM_QUIT taken first by a loop that serves nothing else.
    PostQuitMessage(0);
    MSG message;
    BOOL result;
    do
        result = GetMessageW(&message, nullptr, 0, 0);
    while (result);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Served before WM_QUIT or refused by the loop's end; never left waiting.
    EXPECT_EQ(waiting.get(), ran.load() == 1);
}

TEST(RunOnMainThread, RunsAtOnceOnTheMainThread) {
    int ran = 0;
    EXPECT_TRUE(runOnMainThread([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
}

} // namespace
