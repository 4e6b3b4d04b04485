// Environment variables on Windows: _wputenv_s, which changes the C runtime's copies (the one
// getenv reads and the one host::os::environmentVector hands out) and the process's own, which the
// children inherit. Names and values are UTF-8. The program's name is the C runtime's __argv[0],
// its path GetModuleFileNameW's.

#include "tests/support/environment.h"

#include "host/os/windowsText.h"

#include "host/os/windowsApi.h"

#include <cstdlib>
#include <string>

namespace testsupport {

bool setVariable(const std::string& name, const std::string& value) {
    std::wstring wideName;
    std::wstring wideValue;
    // An empty value would remove the variable here: Windows has no empty variables.
    return !name.empty() && !value.empty() && host::os::widenUtf8(name.c_str(), wideName) &&
           host::os::widenUtf8(value.c_str(), wideValue) &&
           ::_wputenv_s(wideName.c_str(), wideValue.c_str()) == 0;
}

bool removeVariable(const std::string& name) {
    std::wstring wideName;
    return !name.empty() && host::os::widenUtf8(name.c_str(), wideName) &&
           ::_wputenv_s(wideName.c_str(), L"") == 0;
}

const char* programName() {
    return __argv && __argv[0] ? __argv[0] : "";
}

std::string programPath() {
    std::wstring path(32768, L'\0');
    const DWORD units = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    return units == 0 || units >= path.size() ? std::string() : host::os::narrowToUtf8(path.data(), units);
}

} // namespace testsupport
