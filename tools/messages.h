#pragma once
// Messages of mdtool on standard error, each prefixed "mdtool: ".

#include <string>
#include <string_view>

namespace tools {

// Prints the message (printf format) and answers the failure exit code, 1.
[[gnu::format(printf, 1, 2)]] int fail(const char* format, ...);

// Prints "mdtool: warning: " and the message.
[[gnu::format(printf, 1, 2)]] void warn(const char* format, ...);

// `text` as a UTF-8 terminal shows it: messages quote file names (UTF-8) and the disk's own names
// and titles (Windows-1252 bytes) side by side, so well-formed UTF-8 is kept and every other byte
// is converted from the code page. Control characters other than tab and line feed, which a
// terminal would obey, come out as "\xNN".
[[nodiscard]] std::string readable(std::string_view text);

} // namespace tools
