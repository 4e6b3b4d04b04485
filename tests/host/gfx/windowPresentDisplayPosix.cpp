// The display of the present tests on POSIX systems: an Xvfb of this test program's own.

#include "windowPresent.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

extern char** environ;

namespace gfxtest {

namespace {

// An X server for this process alone: an Xvfb started here, so that no other window (another
// test's, a desktop's) can cover the one read back. Only without Xvfb is the display DISPLAY
// names used instead.
class XServer {
  public:
    static XServer& instance() {
        static XServer server;
        return server;
    }
    [[nodiscard]] bool available() const { return available_; }
    [[nodiscard]] const std::string& problem() const { return problem_; }

    ~XServer() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

  private:
    XServer() {
        if (startXvfb())
            return;
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            available_ = true;
            problem_.clear();
        }
    }

    // Xvfb picks a free display itself (-displayfd) and ends with this process's last
    // connection (-terminate), should the process die before stopping it.
    bool startXvfb() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            problem_ = "no pipe for Xvfb";
            return false;
        }
        const char* arguments[] = {"Xvfb",         "-displayfd", "3",   "-screen",    "0",
                                   "1280x1024x24", "-nolisten",  "tcp", "-terminate", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]); // before it can be descriptor 3
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0) {
            xvfb_ = 0;
            close(pipeEnds[0]);
            problem_ = "Xvfb cannot be started and there is no DISPLAY";
            return false;
        }
        // The display number arrives as a line once the server accepts connections.
        std::string number;
        pollfd waiting{pipeEnds[0], POLLIN, 0};
        char c = 0;
        while (poll(&waiting, 1, 10'000) == 1 && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        if (c != '\n' || number.empty()) {
            problem_ = "Xvfb started but gave no display, and there is no DISPLAY";
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        available_ = true;
        return true;
    }

    pid_t xvfb_ = 0;
    bool available_ = false;
    std::string problem_;
};

} // namespace

bool presentDisplayAvailable(std::string& problem) {
    problem = XServer::instance().problem();
    return XServer::instance().available();
}

} // namespace gfxtest
