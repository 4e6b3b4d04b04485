#pragma once
// Messages of mdtool on standard error, each prefixed "mdtool: ".

namespace tools {

// Prints the message (printf format) and answers the failure exit code, 1.
[[gnu::format(printf, 1, 2)]] int fail(const char* format, ...);

// Prints "mdtool: warning: " and the message.
[[gnu::format(printf, 1, 2)]] void warn(const char* format, ...);

} // namespace tools
