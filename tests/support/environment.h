#pragma once
// The process's environment variables, as the tests change them for themselves and for the
// programs they start, and the name the process was started by.

#include <string>
#include <vector>

namespace testsupport {

// Sets `name` to `value`, replacing what it held; false when the system refuses.
[[nodiscard]] bool setVariable(const std::string& name, const std::string& value);

// Removes `name` from the environment (nothing when it is not there); false when the system refuses.
bool removeVariable(const std::string& name);

// The name this program was started by: argument 0 as the C runtime handed it to main.
[[nodiscard]] const char* programName();

// The full path of this program's executable file as the system knows it (links resolved);
// empty when it cannot be known.
[[nodiscard]] std::string programPath();

// Every variable as "NAME=value", in the environment's order.
[[nodiscard]] std::vector<std::string> currentEnvironment();

} // namespace testsupport
