// The message queue and loop: SDL events translated into window messages, posted messages,
// key state, and the requests other threads hand to the main thread.

#include "host/window/Window.h"

#include "host/window/user.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace host::window {

namespace {

// Bounds each idle wait, so a request whose wake-up could not be signalled is still seen within 50
// ms. GetMessageW goes back to serveTasks and pumpEvents after every wait.
constexpr int kWaitMs = 50; // longest wait before the loop looks at its queues again

// A queued message and the key state it carries: GetKeyState answers as of the last message
// taken, so a key's state changes when its message is taken, not when the event arrives.
struct Queued {
    MSG msg;
    int key = 0; // virtual key whose state the message changes; 0 for none
    bool keyDown = false;
    // With -1, setState leaves the table's VK_MENU entry as it is; shift and control follow the
    // same rule.
    int alt = -1; // Alt (VK_MENU) held at the event: 1, 0, or -1 unknown
    int shift = -1;
    int control = -1;
};

// A cross-thread request that lives on the requesting thread's stack in runOnMainThread. done
// releases the requester and ran tells it whether the call was made; both are written and read
// under Queue::mutex.
struct Task {
    const std::function<void()>* call;
    bool done = false;
    bool ran = false;
};

// One queue for the process. mutex guards every member and the flags of queued Tasks; changed is
// notified by wake, serveTasks and endLoop.
struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Queued> messages;
    std::deque<Task*> tasks;
    bool loopEnded = false;
};

Queue& queue() {
    // A function-local static, so the queue is built on first use from whichever thread comes
    // first.
    static Queue instance;
    return instance;
}

// Indexed by virtual key 1 to 255. They are atomics so GetKeyState and GetAsyncKeyState can read
// them on any thread without the queue's mutex.
std::array<std::atomic<bool>, 256> keyState{};      // as of the last message taken
std::array<std::atomic<bool>, 256> asyncKeyState{}; // as of the last event read
// True while a wake event sits in SDL's queue, so at most one is pending; translate clears it when
// that event is read.
std::atomic<bool> wakePending{false};

void wake() {
    queue().changed.notify_all();
    // The condition variable wakes waitForWork when there is no video, and the SDL event ends
    // SDL_WaitEventTimeout. A type of 0 means no event can be pushed, which leaves only the
    // timeout.
    const unsigned type = detail::wakeEventType();
    if (type != 0 && !wakePending.exchange(true)) {
        SDL_Event event{};
        event.type = type;
        // A push that did not add the event clears the flag, so the next wake tries again instead
        // of counting on an event that never arrives.
        if (SDL_PushEvent(&event) != 1)
            wakePending = false;
    }
}

void post(const Queued& item) {
    {
        Queue& q = queue();
        std::lock_guard lock(q.mutex);
        q.messages.push_back(item);
    }
    // The waiter is woken only after the message is in the deque under the lock, so its recheck
    // finds it.
    wake();
}

// Applies a message's key change and its modifier snapshot to table. Keys outside 1..255 change
// nothing. Example: a left-button item (key VK_LBUTTON, modifiers all -1) changes only entry 1.
void setState(std::array<std::atomic<bool>, 256>& table, const Queued& item) {
    if (item.key > 0 && item.key < 256)
        table[std::size_t(item.key)] = item.keyDown;
    if (item.alt >= 0)
        table[VK_MENU] = item.alt != 0;
    if (item.shift >= 0)
        table[VK_SHIFT] = item.shift != 0;
    if (item.control >= 0)
        table[VK_CONTROL] = item.control != 0;
}

void serveTasks() {
    Queue& q = queue();
    std::deque<Task*> tasks;
    {
        std::lock_guard lock(q.mutex);
        // Takes every queued request under the lock, then runs them without it, so a task may
        // itself post messages. Requests queued while these run wait for the next call.
        tasks.swap(q.tasks);
    }
    if (tasks.empty())
        return;
    for (Task* task : tasks)
        (*task->call)();
    {
        // The flags are set under the lock that runOnMainThread's wait predicate reads, then every
        // waiter is notified.
        std::lock_guard lock(q.mutex);
        for (Task* task : tasks)
            task->done = task->ran = true;
    }
    q.changed.notify_all();
}

// WM_QUIT was taken: requests waiting now, and those made until the next GetMessageW or
// PeekMessageW, fail instead of waiting for a loop that no longer runs.
void endLoop() {
    Queue& q = queue();
    {
        std::lock_guard lock(q.mutex);
        // loopEnded makes runOnMainThread refuse new requests. Queued ones are marked done without
        // ran, so their callers get false.
        q.loopEnded = true;
        for (Task* task : q.tasks)
            task->done = true;
        q.tasks.clear();
    }
    q.changed.notify_all();
}

void startLoop() {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    // Each GetMessageW and PeekMessageW call reopens the loop, so requests are accepted again once
    // the thread pumps after a WM_QUIT.
    q.loopEnded = false;
}

bool take(MSG* message, bool remove) {
    Queue& q = queue();
    std::unique_lock lock(q.mutex);
    if (q.messages.empty())
        return false;
    // Copies the front message. With remove false it stays queued and key state is untouched, as
    // for PM_NOREMOVE. An empty queue returns false and leaves *message as it was.
    const Queued item = q.messages.front();
    if (remove)
        q.messages.pop_front();
    lock.unlock();
    // Key state is applied after unlocking, which the atomic tables allow.
    if (remove)
        setState(keyState, item);
    if (message)
        *message = item.msg;
    return true;
}

// Returns 0 for keys it does not map. SDL's letter and digit keycodes are their lower-case ASCII
// codes and F1 to F12 are consecutive, so offsets work: SDLK_c gives 'A' + 2 = 'C', and SDLK_F10
// gives VK_F1 + 9 = 0x79 = VK_F10.
int virtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_PLUS:
    case SDLK_EQUALS: // '+' is its shifted form on most layouts
        return VK_OEM_PLUS;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_AUDIOPLAY:
        return VK_MEDIA_PLAY_PAUSE;
    case SDLK_AUDIOSTOP:
        return VK_MEDIA_STOP;
    case SDLK_AUDIONEXT:
        return VK_MEDIA_NEXT_TRACK;
    case SDLK_AUDIOPREV:
        return VK_MEDIA_PREV_TRACK;
    case SDLK_AUDIOMUTE:
        return VK_VOLUME_MUTE;
    case SDLK_VOLUMEUP:
        return VK_VOLUME_UP;
    case SDLK_VOLUMEDOWN:
        return VK_VOLUME_DOWN;
    default:
        return 0;
    }
}

void translateKey(HWND window, const SDL_KeyboardEvent& event) {
    const int key = virtualKey(event.keysym.sym);
    // Unmapped keys produce neither a message nor a key-state change.
    if (key == 0)
        return;
    const bool down = event.type == SDL_KEYDOWN;
    const Uint16 mods = event.keysym.mod;
    bool alt = (mods & KMOD_ALT) != 0;
    if (key == VK_MENU)
        alt = down; // the modifier state of Alt's own event may lag behind it
    Queued item;
    item.key = key;
    item.keyDown = down;
    item.alt = alt ? 1 : 0;
    // Shift and Control events leave their own modifier at -1: key and keyDown already set that
    // entry, and the modifier bits may not reflect it yet.
    if (key != VK_SHIFT)
        item.shift = (mods & KMOD_SHIFT) ? 1 : 0;
    if (key != VK_CONTROL)
        item.control = (mods & KMOD_CTRL) ? 1 : 0;
    // Alt held (or Alt itself, or F10) makes it a system key, as on Windows.
    const bool system = alt || key == VK_MENU || key == VK_F10;
    item.msg.hwnd = window;
    item.msg.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    item.msg.wParam = WPARAM(key);
    // Bits 0-15 hold a repeat count of 1 and bits 16-23 the low byte of SDL's scancode. Example:
    // Alt+F4 pressed gives WM_SYSKEYDOWN with bit 29 set; any release adds bits 30 and 31.
    LPARAM lParam = 1 | (LPARAM(event.keysym.scancode & 0xFF) << 16);
    if (alt && key != VK_MENU)
        lParam |= KF_ALTDOWN_BIT;
    if (key == VK_MENU && down)
        lParam |= KF_ALTDOWN_BIT;
    if (!down || event.repeat)
        lParam |= KF_REPEAT_BIT;
    if (!down)
        lParam |= LPARAM(1) << 31;
    item.msg.lParam = lParam;
    // The async table changes now, when the event is read; keyState changes only when take removes
    // the message.
    setState(asyncKeyState, item);
    post(item);
}

// Buttons come from SDL's mask. Shift and Control come from keyState, as of the last message
// taken, not from the event's modifiers.
WPARAM mouseKeys(Uint32 buttons) {
    WPARAM keys = 0;
    if (buttons & SDL_BUTTON_LMASK)
        keys |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        keys |= MK_RBUTTON;
    if (keyState[VK_SHIFT])
        keys |= MK_SHIFT;
    if (keyState[VK_CONTROL])
        keys |= MK_CONTROL;
    return keys;
}

void translateWindowEvent(HWND window, const SDL_WindowEvent& event) {
    Queued item;
    item.msg.hwnd = window;
    int width = 0, height = 0;
    // The size is read for every event, though only the WM_SIZE cases use it. MAKELPARAM keeps 16
    // bits of each value: width 1920 and height 1080 give 0x04380780.
    SDL_GetWindowSize(window->sdl, &width, &height);
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
        // Showing and hiding change only the window's flag; no message is queued.
        window->visible = true;
        return;
    case SDL_WINDOWEVENT_HIDDEN:
        window->visible = false;
        return;
    case SDL_WINDOWEVENT_EXPOSED:
        item.msg.message = WM_PAINT;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        item.msg = MSG{window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(width, height)};
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        item.msg = MSG{window, WM_SIZE, SIZE_MINIMIZED, 0};
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Never SIZE_MAXIMIZED here: maximizing is reported once, by its own event.
        item.msg = MSG{window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height)};
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        item.msg = MSG{window, WM_ACTIVATE, WA_ACTIVE, 0};
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        item.msg = MSG{window, WM_ACTIVATE, WA_INACTIVE, 0};
        break;
    case SDL_WINDOWEVENT_CLOSE:
        item.msg.message = WM_CLOSE;
        break;
    default:
        return;
    }
    post(item);
}

void translate(const SDL_Event& event) {
    // The wake event only lets wake() push again; it carries no message.
    if (event.type == detail::wakeEventType()) {
        wakePending = false;
        return;
    }
    switch (event.type) {
    case SDL_WINDOWEVENT:
        // Events for an SDL window id with no matching window are dropped.
        if (HWND window = detail::windowFromSdlId(event.window.windowID))
            translateWindowEvent(window, event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (HWND window = detail::windowFromSdlId(event.key.windowID))
            translateKey(window, event.key);
        break;
    case SDL_MOUSEMOTION:
        if (HWND window = detail::windowFromSdlId(event.motion.windowID)) {
            Queued item;
            item.msg = MSG{window, WM_MOUSEMOVE, mouseKeys(event.motion.state),
                           MAKELPARAM(event.motion.x, event.motion.y)};
            post(item);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (HWND window = detail::windowFromSdlId(event.button.windowID)) {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            Queued item;
            if (event.button.button == SDL_BUTTON_LEFT) {
                item.msg.message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                item.key = VK_LBUTTON;
            } else if (event.button.button == SDL_BUTTON_RIGHT) {
                item.msg.message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                item.key = VK_RBUTTON;
            } else {
                // Only the left and right buttons are reported; for any other button this break
                // leaves the switch without posting.
                break;
            }
            item.keyDown = down;
            item.msg.hwnd = window;
            // wParam uses SDL's mouse state at translation time, which may be later than the event
            // itself.
            item.msg.wParam = mouseKeys(SDL_GetMouseState(nullptr, nullptr));
            item.msg.lParam = MAKELPARAM(event.button.x, event.button.y);
            // Mouse buttons share the key-state tables as VK_LBUTTON and VK_RBUTTON; the modifiers
            // stay -1 and are left alone.
            setState(asyncKeyState, item);
            post(item);
        }
        break;
    default: // SDL_QUIT among others: closing arrives as WM_CLOSE per window
        break;
    }
}

void pumpEvents() {
    // Without video there are no SDL events, but posted messages and tasks still flow.
    if (!detail::videoAvailable())
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1)
        translate(event);
}

bool hasWork() {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    return !q.messages.empty() || !q.tasks.empty();
}

void waitForWork() {
    if (detail::videoAvailable()) {
        SDL_Event event;
        // The SDL wait is skipped when work is already queued, so a post whose wake event could
        // not be pushed is not held back by the timeout. Only the one event returned here is
        // translated; the rest wait for the next pumpEvents.
        if (!hasWork() && SDL_WaitEventTimeout(&event, kWaitMs) == 1)
            translate(event);
        return;
    }
    Queue& q = queue();
    std::unique_lock lock(q.mutex);
    // The predicate covers spurious wake-ups and a notify that came before the wait. Either way
    // the call returns within kWaitMs and GetMessageW checks again.
    q.changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                       [&] { return !q.messages.empty() || !q.tasks.empty(); });
}

} // namespace

namespace detail {

void dropMessages(HWND window) {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    // Erases every queued message addressed to window, so take never returns one for it. With a
    // null window this also removes thread messages such as WM_QUIT.
    std::erase_if(q.messages, [window](const Queued& item) { return item.msg.hwnd == window; });
}

} // namespace detail

// ---- The loop -----------------------------------------------------------------------------

BOOL GetMessageW(MSG* message, HWND, UINT, UINT) {
    // The filters are ignored. A null message, or a call off the main thread, returns -1 without
    // touching the queue.
    if (!message || !detail::onMainThread())
        return -1;
    startLoop();
    for (;;) {
        // Requests are served on every pass, before events are pumped and a message is taken, so a
        // waiting thread is served even while messages keep arriving.
        serveTasks();
        pumpEvents();
        if (take(message, true)) {
            if (message->message != WM_QUIT)
                return 1;
            // WM_QUIT was taken with its exit code in message->wParam. Ending the loop releases
            // the threads waiting in runOnMainThread.
            endLoop();
            return 0;
        }
        waitForWork();
    }
}

BOOL PeekMessageW(MSG* message, HWND, UINT, UINT, UINT removeFlags) {
    // Off the main thread nothing is served or taken.
    if (!detail::onMainThread())
        return 0;
    startLoop();
    serveTasks();
    pumpEvents();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    MSG taken;
    if (!take(&taken, remove))
        return 0;
    if (message)
        *message = taken;
    // Only a removed WM_QUIT ends the loop; peeking with PM_NOREMOVE leaves it queued and the loop
    // open.
    if (remove && taken.message == WM_QUIT)
        endLoop();
    return 1;
}

BOOL TranslateMessage(const MSG* message) {
    // No character messages are produced; only a null message reports failure.
    return message != nullptr;
} // no character messages

LRESULT DispatchMessageW(const MSG* message) {
    // Messages with no window, such as WM_QUIT, and messages for a destroyed window are not
    // dispatched and return 0.
    if (!message || !message->hwnd || !IsWindow(message->hwnd))
        return 0;
    return message->hwnd->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window queues a thread message; a non-null one must still be a window.
    if (window && !IsWindow(window))
        return 0;
    Queued item;
    item.msg = MSG{window, message, wParam, lParam};
    post(item);
    return 1;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    const auto send = [&] {
        // IsWindow is checked inside the call, on the main thread, so a window destroyed before a
        // queued request is served yields 0 instead of a call.
        if (IsWindow(window))
            result = window->procedure(window, message, wParam, lParam);
    };
    if (detail::onMainThread())
        send();
    else if (!runOnMainThread(send))
        return 0;
    return result;
}

void PostQuitMessage(int exitCode) {
    // It is queued with a null window, so DispatchMessageW skips it and GetMessageW returns 0 with
    // exitCode in wParam.
    PostMessageW(nullptr, WM_QUIT, WPARAM(exitCode), 0);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off: 0xF062 & 0xFFF0 = 0xF060, which is SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // WM_CLOSE is sent rather than destroying at once, so the window procedure sees it and
            // may handle it before the default destroys the window.
            SendMessageW(window, WM_CLOSE, 0, 0);
            break;
        case SC_MAXIMIZE:
            ShowWindow(window, SW_MAXIMIZE);
            break;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

bool runOnMainThread(const std::function<void()>& task) {
    if (detail::onMainThread()) {
        task();
        return true;
    }
    Queue& q = queue();
    // request lives on this stack. The queue's pointer to it stays valid because this function
    // returns only after done is set.
    Task request{&task};
    {
        std::lock_guard lock(q.mutex);
        // loopEnded is checked under the same lock as the push, so either endLoop sees this
        // request and marks it done, or the request is refused here.
        if (q.loopEnded)
            return false;
        q.tasks.push_back(&request);
    }
    wake();
    std::unique_lock lock(q.mutex);
    q.changed.wait(lock, [&] { return request.done; });
    // ran is true only when serveTasks ran the task; endLoop sets done alone.
    return request.ran;
}

// ---- Key state ----------------------------------------------------------------------------

SHORT GetKeyState(int virtualKey) {
    // Only 1 to 255 index the table; -32768 is the 16-bit value with only the high bit set.
    if (virtualKey <= 0 || virtualKey >= 256)
        return 0;
    return keyState[std::size_t(virtualKey)] ? SHORT(-32768) : SHORT(0);
}

SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey <= 0 || virtualKey >= 256)
        return 0;
    // Reads the table that was updated when the event was read, ahead of its message being taken.
    return asyncKeyState[std::size_t(virtualKey)] ? SHORT(-32768) : SHORT(0);
}

} // namespace host::window
