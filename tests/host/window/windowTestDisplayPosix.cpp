// The display of the window tests on POSIX systems: the X server DISPLAY names, or else an Xvfb
// started on first use and ended with the test program.

#include "windowTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace wintest {

namespace {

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

} // namespace

bool displayAvailable() {
    return XServer::instance().available();
}

} // namespace wintest
