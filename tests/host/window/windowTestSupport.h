#pragma once
// Shared by the window tests: an X server (the one DISPLAY names, or an Xvfb started here), a
// recording window procedure, and helpers that pump the loop and ask the X server directly.

#include "host/window/user.h"

#include <gtest/gtest.h> // before the X11 headers, whose macros clash with it

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace wintest {

using namespace host::window;

class XServer {
  public:
    static XServer& instance() {
        static XServer server;
        return server;
    }
    [[nodiscard]] bool available() const { return available_; }
    ~XServer() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

  private:
    XServer() {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            available_ = true;
            return;
        }
        const int number = 700 + int(getpid() % 200); // unlikely to collide with parallel runs
        const std::string name = ":" + std::to_string(number);
        // -noreset: an X server resets when its last client leaves, and drops whoever connects
        // during the reset.
        const char* arguments[] = {"Xvfb", name.c_str(), "-screen", "0",         "1920x1080x24",
                                   "-nolisten", "tcp",   "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            xvfb_ = 0;
            return;
        }
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int attempt = 0; attempt < 100; ++attempt) {
            struct stat status {};
            if (stat(socket.c_str(), &status) == 0) {
                setenv("DISPLAY", name.c_str(), 1);
                available_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    pid_t xvfb_ = 0;
    bool available_ = false;
};

// Every message the test windows' procedure saw, in order (main thread only).
inline std::vector<MSG>& seen() {
    static std::vector<MSG> messages;
    return messages;
}

inline LRESULT recordMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen().push_back(MSG{window, message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

inline const WCHAR* kClass = u"vrem";

inline void registerTestClass() {
    WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = recordMessages;
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCE(101));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClass;
    RegisterClassExW(&windowClass);
}

// Pumps the loop (PeekMessageW + DispatchMessageW) until `done` holds or `seconds` pass.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 3.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

inline bool sawMessage(UINT message) {
    for (const MSG& m : seen())
        if (m.message == message)
            return true;
    return false;
}

inline unsigned long xWindowId(HWND window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow(window), &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

// Runs a command and returns what it printed on standard output.
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        std::size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

// The number after `label` in xwininfo's output for the window, -1 if absent.
inline int xwininfoValue(HWND window, const std::string& label) {
    const std::string out = run("xwininfo -id " + std::to_string(xWindowId(window)) + " 2>/dev/null");
    const auto at = out.find(label);
    if (at == std::string::npos)
        return -1;
    return std::atoi(out.c_str() + at + label.size());
}

} // namespace wintest
