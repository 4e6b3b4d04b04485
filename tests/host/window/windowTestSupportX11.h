#pragma once
// Shared by the window tests that drive the X server (POSIX systems): the X window of a test
// window, and the X tools' view of it.

#include "windowTestSupport.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace wintest {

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
