// Child processes on POSIX systems: posix_spawn(3) with file actions for the working directory
// and the standard streams, wait4(2) for the exit status and the processor time, popen(3) and
// system(3) for the shell, kill(2).

#include "tests/support/childProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

// The parent's environment, passed to the spawn when the options give none.
extern char** environ;

namespace testsupport {

namespace {

// How often waitFor looks whether the child has ended.
constexpr std::chrono::milliseconds kPollInterval{20};

// Whole seconds plus microseconds; for example 1 s and 500000 µs give 1.5.
double seconds(const timeval& time) {
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// Adds the file action that points descriptor `slot` where `target` says.
void redirect(posix_spawn_file_actions_t& actions, int slot, const StreamTarget& target) {
    // Slot 0 is only read. The output slots create the file or truncate it.
    const int flags = slot == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    switch (target.kind) {
    case StreamTarget::Kind::Inherit:
        break;
    case StreamTarget::Kind::Discard:
        // /dev/null already exists, so plain read or write access is enough.
        posix_spawn_file_actions_addopen(&actions, slot, "/dev/null", slot == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
    case StreamTarget::Kind::File:
        // Mode 0644 takes effect only when the file is created.
        posix_spawn_file_actions_addopen(&actions, slot, target.path.c_str(), flags, 0644);
        break;
    }
}

// system and pclose return -1 when they fail. A status is decoded only for a normal exit, so a
// signal also gives -1.
int exitCodeOf(int status) {
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         const ChildOptions& options) {
    // One child per object: `id_` is never cleared, so a second start fails even after the first
    // child has ended.
    if (id_ != 0)
        return false;
    // argv[0] is the program itself. The const_casts only match the spawn functions' signature,
    // and the strings must outlive the call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // An empty vector yields an array holding only the null terminator, which is an empty
    // environment.
    if (options.environment) {
        for (const std::string& variable : *options.environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    redirect(actions, 0, options.input);
    redirect(actions, 1, options.output);
    redirect(actions, 2, options.error);
    pid_t pid = 0;
    char** environment = options.environment ? envp.data() : environ;
    // posix_spawnp looks a name without a slash up on PATH.
    const int failed = options.searchPath
                           ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environment)
                           : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return an error number instead of setting errno; any nonzero result is a
    // failure.
    if (failed != 0 || pid <= 0)
        return false;
    id_ = pid;
    ended_ = false;
    exit_ = {};
    return true;
}

bool ChildProcess::reap(bool block) {
    if (ended_)
        return true;
    int status = 0;
    rusage usage{};
    pid_t done;
    do
        done = ::wait4(pid_t(id_), &status, block ? 0 : WNOHANG, &usage);
    while (done < 0 && errno == EINTR);
    // With WNOHANG, 0 means the child is still running.
    if (done == 0)
        return false; // still running
    // Any other outcome, even an error such as ECHILD, counts as ended, so later waits never block
    // on a pid that cannot be waited for.
    ended_ = true;
    if (done == pid_t(id_)) {
        exit_.exited = WIFEXITED(status);
        exit_.code = exit_.exited ? WEXITSTATUS(status) : -1;
        exit_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // Processor time comes from the rusage that wait4 fills, user and system added together.
        exit_.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    } // else not our child any more: nothing to learn of its end
    return true;
}

std::optional<ChildExit> ChildProcess::wait() {
    if (id_ == 0)
        return std::nullopt;
    reap(true);
    return exit_;
}

std::optional<ChildExit> ChildProcess::waitFor(std::chrono::milliseconds timeout) {
    if (id_ == 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls every 20 ms and can overrun by one interval. With 50 ms, checks fall at 0, 20, 40 and
    // 60 ms, and the last one gives up.
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
    return exit_;
}

void ChildProcess::kill() {
    if (!running())
        return;
    ::kill(pid_t(id_), SIGKILL);
    reap(true);
}

int runShell(const std::string& command, std::string* output) {
    if (!output)
        return exitCodeOf(std::system(command.c_str()));
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t got;
    // Reads in chunks of up to 4096 bytes until end of file.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output->append(buffer, got);
    // pclose waits for the shell and returns its wait status.
    return exitCodeOf(::pclose(pipe));
}

bool processExists(ProcessId id) {
    // Signal 0 sends nothing and only checks the target. kill also fails for a process this one
    // may not signal, which yields false.
    return id > 0 && ::kill(pid_t(id), 0) == 0;
}

bool askToStop(ProcessId id) {
    return id > 0 && ::kill(pid_t(id), SIGTERM) == 0;
}

} // namespace testsupport
