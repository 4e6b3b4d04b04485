/*
 * Copies each entry of host::os::environmentVector, up to its null terminator, into a string; a
 * null vector gives an empty list.
 */
#include "tests/support/environment.h"

#include "host/os/process.h"

namespace testsupport {

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> variables;
    if (char** vector = host::os::environmentVector())
        for (char** variable = vector; *variable; ++variable)
            variables.emplace_back(*variable);
    return variables;
}

} // namespace testsupport
