#pragma once
// Shared by the application's tests that drive the X server (POSIX systems): the shell, the
// player's X window, the screen's pixels, keys and clicks, message boxes, and an X server of a
// test's own.

#include "appTestSupport.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

// Runs a shell command; its standard output, and its exit code in `exitCode` when given.
inline std::string shell(const std::string& command, int* exitCode = nullptr) {
    std::string out;
    const int code = testsupport::runShell(command, &out);
    if (exitCode)
        *exitCode = code;
    return out;
}

// The X window of a process, found by its process id; 0 when none appears within the timeout.
inline unsigned long waitForWindow(testsupport::ProcessId pid, int timeoutSeconds = 15) {
    for (int attempt = 0; attempt < timeoutSeconds * 10; ++attempt) {
        const std::string found =
            shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1");
        if (!found.empty())
            return std::stoul(found);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The client area of an X window, in root coordinates.
inline WindowGeometry windowGeometry(unsigned long window) {
    const std::string info = shell("xwininfo -id " + std::to_string(window) + " 2>/dev/null");
    WindowGeometry geometry;
    auto field = [&](const char* label) {
        const std::size_t at = info.find(label);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::string(label).size());
    };
    geometry.x = field("Absolute upper-left X:");
    geometry.y = field("Absolute upper-left Y:");
    geometry.width = field("Width:");
    geometry.height = field("Height:");
    return geometry;
}

inline std::string windowName(unsigned long window) {
    std::string name = shell("xdotool getwindowname " + std::to_string(window) + " 2>/dev/null");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// The colour (0xRRGGBB) of the screen at root pixel (x, y).
inline std::uint32_t screenPixel(int x, int y) {
    const std::string out = shell("import -silent -window root -crop 1x1+" + std::to_string(x) + "+" +
                                  std::to_string(y) + " -depth 8 rgb:- 2>/dev/null | od -An -tu1");
    std::istringstream values(out);
    unsigned r = 0, g = 0, b = 0;
    values >> r >> g >> b;
    return (r << 16) | (g << 8) | b;
}

// The screen's pixels in a rectangle of the root window: 3 bytes (red, green, blue) per pixel,
// top row first; empty when the screen could not be read.
inline std::vector<std::uint8_t> screenRegion(int x, int y, int width, int height) {
    const std::string out = shell("import -silent -window root -crop " + std::to_string(width) + "x" +
                                  std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                  " -depth 8 rgb:- 2>/dev/null");
    if (out.size() != std::size_t(width) * std::size_t(height) * 3)
        return {};
    return {out.begin(), out.end()};
}

// True when an X server (DISPLAY) and the tools that drive it are there.
inline bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display && !shell("command -v xdotool xwininfo import").empty();
}

inline void pressKeys(unsigned long window, const std::string& keys) {
    shell("xdotool windowfocus --sync " + std::to_string(window) + " key " + keys + " 2>/dev/null");
}

// Moves the pointer to root pixel (x, y) and clicks the left button there.
inline void clickAt(int x, int y) {
    shell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1 2>/dev/null");
}

// ---- Message boxes ----------------------------------------------------------------------------

// `command` run against the X display `display` (empty: the inherited DISPLAY).
inline std::string onDisplay(const std::string& display, const std::string& command) {
    return shell((display.empty() ? std::string() : "DISPLAY=" + display + " ") + command);
}

// The mapped X window named exactly `name`, found through the window tree (xdotool's name search
// does not see SDL's message box); 0 when there is none.
inline unsigned long viewableWindowNamed(const std::string& name, const std::string& display = "") {
    const std::string tree = onDisplay(display, "xwininfo -root -tree 2>/dev/null");
    const std::string quoted = " \"" + name + "\":";
    for (std::size_t at = tree.find(quoted); at != std::string::npos; at = tree.find(quoted, at + 1)) {
        const std::size_t lineStart = tree.rfind('\n', at) + 1; // npos + 1 is 0
        const unsigned long id = std::strtoul(tree.c_str() + lineStart, nullptr, 16);
        if (id != 0 &&
            onDisplay(display, "xwininfo -id " + std::to_string(id) + " 2>/dev/null").find("IsViewable") !=
                std::string::npos)
            return id;
    }
    return 0;
}

// Presses `key` in the box captioned `caption` until `done` holds (the box's owner has gone on);
// false when no such box appeared within the timeout.
template <typename Done>
bool pressInBox(const std::string& caption, const std::string& key, Done done,
                const std::string& display = "", int timeoutSeconds = 15) {
    bool found = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (const unsigned long box = viewableWindowNamed(caption, display)) {
            found = true;
            onDisplay(display, "timeout 5 xdotool windowfocus --sync " + std::to_string(box) + " key " + key +
                                   " 2>/dev/null");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return found;
}

// An X server of the test's own with only the server's built-in fonts, as on a fresh system
// without the X core font packages; stopped at the end.
class BareXServer {
  public:
    BareXServer() {
        numberFile_ = testsupport::makeTemporaryFile("musicdisk-xvfb");
        if (numberFile_.empty())
            return;
        const std::string pid = shell("Xvfb -displayfd 3 -fp built-ins -screen 0 1280x1024x24 -nolisten tcp "
                                      "-noreset 3>" +
                                      numberFile_ + " >/dev/null 2>&1 & echo $!");
        pid_ = std::atoll(pid.c_str());
        for (int attempt = 0; attempt < 100 && pid_ > 0; ++attempt) {
            std::ifstream in(numberFile_);
            std::string number;
            if (std::getline(in, number) && !number.empty()) {
                display_ = ":" + number;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (int attempt = 0; attempt < 50 && !display_.empty(); ++attempt) {
            int code = -1;
            shell("DISPLAY=" + display_ + " xdpyinfo >/dev/null 2>&1", &code);
            if (code == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~BareXServer() {
        if (pid_ > 0)
            testsupport::askToStop(pid_);
        if (!numberFile_.empty())
            std::remove(numberFile_.c_str());
    }
    BareXServer(const BareXServer&) = delete;
    BareXServer& operator=(const BareXServer&) = delete;

    // ":N", empty when the server did not start.
    [[nodiscard]] const std::string& display() const { return display_; }

  private:
    std::string numberFile_;
    std::string display_;
    testsupport::ProcessId pid_ = 0;
};

#ifdef MD_DEMO_DISK_DIR
// A temporary folder holding links to the finished demo disk: its player, archive and music.
class DemoFolder : public DiskFolder {
  public:
    DemoFolder() : DiskFolder("musicdisk") {
        std::filesystem::remove(path("musicdisk"));
        std::filesystem::remove(path("music"));
        for (const char* name : {"musicdisk", "musicdisk.mdp", "music"})
            std::filesystem::create_symlink(std::string(MD_DEMO_DISK_DIR) + "/" + name, path(name));
    }
};
#endif

} // namespace apptest
