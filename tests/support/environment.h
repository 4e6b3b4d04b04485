#pragma once
// The process's environment variables, as the tests change them for themselves and for the
// programs they start.

#include <string>
#include <vector>

namespace testsupport {

// Sets `name` to `value`, replacing what it held; false when the system refuses.
[[nodiscard]] bool setVariable(const std::string& name, const std::string& value);

// Removes `name` from the environment (nothing when it is not there); false when the system refuses.
bool removeVariable(const std::string& name);

// Every variable as "NAME=value", in the environment's order.
[[nodiscard]] std::vector<std::string> currentEnvironment();

} // namespace testsupport
