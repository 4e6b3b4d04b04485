// Child processes on Windows: CreateProcessW with a command line quoted the way the C runtime
// splits it again, the working directory, a UTF-16 environment block and inheritable handles for
// the standard streams; WaitForSingleObject, GetExitCodeProcess and GetProcessTimes for the end;
// TerminateProcess to kill, a close message to the windows to ask. The shell is cmd.exe (_popen).

#include "tests/support/childProcess.h"

#include "host/os/windowsText.h"

#include "host/os/windowsApi.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace testsupport {

namespace {

// The exit code TerminateProcess leaves on a child this object kills.
constexpr UINT kKilledExitCode = 0xDEAD;

// An owned handle, closed at the end of the scope.
class HandleOwner {
  public:
    explicit HandleOwner(HANDLE handle = nullptr) : handle_(handle) {}
    ~HandleOwner() {
        if (handle_ && handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    [[nodiscard]] HANDLE get() const { return handle_; }
    void reset(HANDLE handle) {
        this->~HandleOwner();
        handle_ = handle;
    }

  private:
    HANDLE handle_;
};

// `argument` as the C runtime's command-line splitter reads it back: quoted when empty or when it
// holds blanks or quotes, backslashes doubled only where a quote follows them.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, each backslash doubled and one more for the quote itself.
        line.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        line += unit;
        backslashes = 0;
    }
    line.append(backslashes * 2, L'\\'); // before the closing quote
    line += L'"';
}

// The program's name as argument 0: quoted whole, since the splitter takes it up to the next
// quote without escapes (a file name holds no quotes).
void appendProgram(std::wstring& line, const std::wstring& program) {
    line += L'"';
    line += program;
    line += L'"';
}

// An inheritable handle standing for one of the child's standard streams (`slot` 0, 1 or 2):
// this process's own stream, the null device, or a file. Null when it cannot be opened.
HANDLE openStream(int slot, const StreamTarget& target) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const bool input = slot == 0;
    switch (target.kind) {
    case StreamTarget::Kind::Inherit: {
        const HANDLE own = ::GetStdHandle(slot == 0   ? STD_INPUT_HANDLE
                                          : slot == 1 ? STD_OUTPUT_HANDLE
                                                      : STD_ERROR_HANDLE);
        HANDLE copy = nullptr;
        if (!own || own == INVALID_HANDLE_VALUE ||
            !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                               DUPLICATE_SAME_ACCESS))
            return INVALID_HANDLE_VALUE; // this process has none: neither has the child
        return copy;
    }
    case StreamTarget::Kind::Discard: {
        const HANDLE null = ::CreateFileW(L"NUL", input ? GENERIC_READ : GENERIC_WRITE, share, &inheritable,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return null == INVALID_HANDLE_VALUE ? nullptr : null;
    }
    case StreamTarget::Kind::File: {
        std::wstring path;
        if (!host::os::widenUtf8(target.path.c_str(), path))
            return nullptr;
        const HANDLE file =
            ::CreateFileW(path.c_str(), input ? GENERIC_READ : GENERIC_WRITE, share, &inheritable,
                          input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file == INVALID_HANDLE_VALUE ? nullptr : file;
    }
    }
    return nullptr;
}

// The environment block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT: each "NAME=value"
// ended by a NUL, and one more NUL after the last (two for an empty environment).
bool environmentBlock(const std::vector<std::string>& variables, std::wstring& block) {
    for (const std::string& variable : variables) {
        std::wstring wide;
        if (variable.empty() || !host::os::widenUtf8(variable.c_str(), wide))
            return false;
        block += wide;
        block += L'\0';
    }
    if (block.empty())
        block += L'\0';
    block += L'\0';
    return true;
}

// An exit code that is an exception's status (0xC...) means a crash, not an exit: the signal
// a POSIX system would have sent for it.
int signalOfStatus(DWORD status) {
    switch (status) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return SIGSEGV;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return SIGILL;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
        return SIGFPE;
    default:
        return (status & 0xF0000000u) == 0xC0000000u ? SIGABRT : 0;
    }
}

double seconds(const FILETIME& time) {
    // FILETIME counts 100-nanosecond intervals.
    const std::uint64_t ticks = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return double(ticks) / 1e7;
}

// Posts a close message to each visible top-level window of the process `lParam` points at.
BOOL CALLBACK closeWindowOf(HWND window, LPARAM lParam) {
    auto* request = reinterpret_cast<std::pair<DWORD, bool>*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == request->first && ::PostMessageW(window, WM_CLOSE, 0, 0))
        request->second = true;
    return TRUE;
}

} // namespace

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         const ChildOptions& options) {
    if (id_ != 0)
        return false;
    std::wstring wideProgram;
    if (program.empty() || !host::os::widenUtf8(program.c_str(), wideProgram))
        return false;
    std::wstring line;
    appendProgram(line, wideProgram);
    for (const std::string& argument : arguments) {
        std::wstring wide;
        if (!host::os::widenUtf8(argument.c_str(), wide))
            return false;
        line += L' ';
        appendQuoted(line, wide);
    }
    std::wstring directory;
    if (!options.workingDirectory.empty() &&
        !host::os::widenUtf8(options.workingDirectory.c_str(), directory))
        return false;
    std::wstring environment;
    if (options.environment && !environmentBlock(*options.environment, environment))
        return false;

    HandleOwner input(openStream(0, options.input));
    HandleOwner output(openStream(1, options.output));
    HandleOwner error(openStream(2, options.error));
    if (!input.get() || !output.get() || !error.get())
        return false;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();
    PROCESS_INFORMATION process{};
    // Without searchPath the program is the file named, nothing looked up: a relative name is
    // taken from the child's working directory, as where the POSIX systems change to it before
    // starting the program (CreateProcessW would take it from this process's). With searchPath
    // the system looks the first word of the command line up (".exe" added, PATH searched).
    std::wstring file = wideProgram;
    const std::filesystem::path named(wideProgram);
    if (!options.searchPath && !directory.empty() && !named.has_root_name() && !named.has_root_directory())
        file = (std::filesystem::path(directory) / named).wstring();
    if (!::CreateProcessW(options.searchPath ? nullptr : file.c_str(), line.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT, options.environment ? environment.data() : nullptr,
                          directory.empty() ? nullptr : directory.c_str(), &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    handle_ = process.hProcess;
    id_ = ProcessId(process.dwProcessId);
    ended_ = false;
    exit_ = {};
    return true;
}

bool ChildProcess::reap(bool block) {
    if (ended_)
        return true;
    const HANDLE process = static_cast<HANDLE>(handle_);
    if (::WaitForSingleObject(process, block ? INFINITE : 0) == WAIT_TIMEOUT)
        return false;
    ended_ = true;
    DWORD status = 0;
    if (::GetExitCodeProcess(process, &status)) {
        const int signal = status == kKilledExitCode ? SIGTERM : signalOfStatus(status);
        exit_.exited = signal == 0;
        exit_.code = exit_.exited ? int(status) : -1;
        exit_.signal = signal;
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    if (::GetProcessTimes(process, &created, &exited, &kernel, &user))
        exit_.cpuSeconds = seconds(kernel) + seconds(user);
    ::CloseHandle(process);
    handle_ = nullptr;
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
    if (!ended_) {
        const auto milliseconds = timeout.count() < 0 ? 0 : timeout.count();
        const DWORD wait = milliseconds >= INFINITE ? INFINITE - 1 : DWORD(milliseconds);
        if (::WaitForSingleObject(static_cast<HANDLE>(handle_), wait) == WAIT_TIMEOUT)
            return std::nullopt;
    }
    reap(true);
    return exit_;
}

void ChildProcess::kill() {
    if (!running())
        return;
    ::TerminateProcess(static_cast<HANDLE>(handle_), kKilledExitCode);
    reap(true);
}

int runShell(const std::string& command, std::string* output) {
    std::wstring wide;
    if (!host::os::widenUtf8(command.c_str(), wide))
        return -1;
    if (!output)
        return ::_wsystem(wide.c_str());
    FILE* pipe = ::_wpopen(wide.c_str(), L"rb");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output->append(buffer, got);
    return ::_pclose(pipe);
}

bool processExists(ProcessId id) {
    if (id <= 0)
        return false;
    // The process object lives on while a handle to it is open: an ended child that has not been
    // waited for still exists, as on POSIX systems.
    HandleOwner process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id)));
    return process.get() != nullptr;
}

bool askToStop(ProcessId id) {
    if (id <= 0)
        return false;
    std::pair<DWORD, bool> request{DWORD(id), false};
    ::EnumWindows(closeWindowOf, reinterpret_cast<LPARAM>(&request));
    return request.second;
}

} // namespace testsupport
