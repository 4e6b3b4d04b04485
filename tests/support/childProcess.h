#pragma once
// Programs the tests and benchmarks start: the real player and tool, the shell, and outside
// programs to compare with. A child is started with its arguments, its working directory, its
// environment and its standard streams chosen; waited for, with a timeout or without; and killed
// when it outlives its test.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The system's number for a process (a process id on POSIX systems).
using ProcessId = std::int64_t;

// Where one of a child's standard streams goes.
struct StreamTarget {
    enum class Kind : std::uint8_t { Inherit, Discard, File };
    Kind kind = Kind::Inherit;
    std::string path; // for Kind::File: read from, or created (or cut) and written to

    [[nodiscard]] static StreamTarget inherit() { return {}; }
    [[nodiscard]] static StreamTarget discard() { return {Kind::Discard, {}}; }
    [[nodiscard]] static StreamTarget file(std::string path) { return {Kind::File, std::move(path)}; }
};

struct ChildOptions {
    std::string workingDirectory; // empty: this process's
    bool searchPath = false;      // a program named without a folder is looked up on PATH
    // The child's whole environment ("NAME=value" each); without it, this process's.
    std::optional<std::vector<std::string>> environment;
    StreamTarget input;
    StreamTarget output;
    StreamTarget error;
};

// How a child ended.
struct ChildExit {
    bool exited = false;   // it returned from main or called exit, with `code`
    int code = -1;         // the exit code when `exited`
    int signal = 0;        // what ended it otherwise (the system's signal number; 0 when none)
    double cpuSeconds = 0; // processor time the child spent, user and system, in seconds
};

// One started program, killed and waited for if it still runs when the object ends.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() { kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `arguments` (which follow argument 0, the program itself). False when
    // it could not be started (no such program, a working directory that does not exist, ...)
    // or when this object already holds a child.
    [[nodiscard]] bool start(const std::string& program, const std::vector<std::string>& arguments,
                             const ChildOptions& options = {});

    // Started and not yet waited for.
    [[nodiscard]] bool running() const { return id_ != 0 && !ended_; }
    // The child's process number; 0 before a start.
    [[nodiscard]] ProcessId id() const { return id_; }

    // Waits for the child's end; nothing when no child was started. Once ended, the same answer
    // comes back again.
    std::optional<ChildExit> wait();
    // Waits at most `timeout` for the child's end; nothing when it still runs then (it is left
    // running) or when no child was started.
    std::optional<ChildExit> waitFor(std::chrono::milliseconds timeout);
    // Ends a running child at once and waits for it.
    void kill();

  private:
    // Collects the child's end without blocking when `block` is false; true once it has ended.
    bool reap(bool block);

    ProcessId id_ = 0;
    void* handle_ = nullptr; // the child's process handle, on systems that have one
    bool ended_ = false;
    ChildExit exit_;
};

// Runs `command` with the system's shell and returns its exit code (-1 when the shell could not
// run or a signal ended it). Its standard output is collected into `output` when given, else it
// goes where this process's goes.
int runShell(const std::string& command, std::string* output = nullptr);

// True while a process of that number exists (one that has ended but not yet been waited for
// included).
[[nodiscard]] bool processExists(ProcessId id);

// Asks the process to end (SIGTERM on POSIX systems; on Windows, a close message to each of its
// top-level windows); false when the request was not delivered.
bool askToStop(ProcessId id);

} // namespace testsupport
