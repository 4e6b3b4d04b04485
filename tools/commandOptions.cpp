#include "tools/commandOptions.h"

#include "tools/messages.h"

#include <algorithm>

namespace tools {

CommandOptions::CommandOptions(Arguments arguments, std::initializer_list<const char*> flags) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-') {
            positional_.push_back(argument);
            continue;
        }
        if (std::find(flags.begin(), flags.end(), argument) != flags.end()) {
            flags_.push_back(argument);
            continue;
        }
        if (i + 1 == arguments.size()) {
            fail("option %s needs a value", argument.c_str());
            missingValue_ = true;
            continue;
        }
        options_.emplace_back(argument, arguments[++i]);
    }
}

std::optional<std::string> CommandOptions::value(const std::string& name) {
    asked_.push_back(name);
    std::optional<std::string> found;
    for (const auto& [option, value] : options_)
        if (option == name)
            found = value;
    return found;
}

bool CommandOptions::flag(const std::string& name) const {
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

bool CommandOptions::ok() const {
    bool ok = !missingValue_;
    for (const auto& [option, value] : options_)
        if (std::find(asked_.begin(), asked_.end(), option) == asked_.end()) {
            fail("unknown option %s", option.c_str());
            ok = false;
        }
    return ok;
}

} // namespace tools
