#pragma once
// The arguments of a subcommand split into options with a value ("-o DIR") and the rest.

#include "tools/commands.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace tools {

class CommandOptions {
  public:
    // Every argument that starts with '-' takes the next argument as its value, except the
    // `flags`, which stand alone.
    explicit CommandOptions(Arguments arguments, std::initializer_list<const char*> flags = {});

    // The value of `name`, when given (the last one when given more than once).
    [[nodiscard]] std::optional<std::string> value(const std::string& name);
    // True when the flag `name` (one of the constructor's) was given.
    [[nodiscard]] bool flag(const std::string& name) const;
    [[nodiscard]] const std::vector<std::string>& positional() const { return positional_; }
    // False when an option lacks its value or one was given that no value() call asked for.
    [[nodiscard]] bool ok() const;

  private:
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> asked_;
    std::vector<std::string> positional_;
    std::vector<std::string> flags_; // given
    bool missingValue_ = false;
};

} // namespace tools
