// Environment variables on POSIX systems: setenv(3) and unsetenv(3); the program's name from the
// C library (program_invocation_name), its path from /proc/self/exe.

#include "tests/support/environment.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testsupport {

bool setVariable(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool removeVariable(const std::string& name) {
    return ::unsetenv(name.c_str()) == 0;
}

const char* programName() {
    return program_invocation_name;
}

std::string programPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace testsupport
