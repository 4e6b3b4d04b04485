// Environment variables on POSIX systems: setenv(3) and unsetenv(3).

#include "tests/support/environment.h"

#include <cstdlib>

namespace testsupport {

bool setVariable(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool removeVariable(const std::string& name) {
    return ::unsetenv(name.c_str()) == 0;
}

} // namespace testsupport
