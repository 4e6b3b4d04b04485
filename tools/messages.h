#pragma once
// Messages of mdtool on standard error, each prefixed "mdtool: ".

#include "platform/pathText.h"
#include "platform/printfFormat.h"

#include <string>
#include <string_view>

namespace tools {

// Prints the message (printf format) and answers the failure exit code, 1.
int fail(const char* format, ...) MD_PRINTF_FORMAT(1, 2);

// Prints "mdtool: warning: " and the message.
void warn(const char* format, ...) MD_PRINTF_FORMAT(1, 2);

// `text` as a UTF-8 terminal shows it: messages quote file names (UTF-8) and the disk's own names
// and titles (Windows-1252 bytes) side by side, so well-formed UTF-8 is kept and every other byte
// is converted from the code page. Control characters other than tab and line feed, which a
// terminal would obey, come out as "\xNN".
[[nodiscard]] std::string readable(std::string_view text);

// Paths as UTF-8 text and back (see there).
using platform::pathFromText;
using platform::pathText;

} // namespace tools
