#pragma once
// Archive entry names as the player treats them: looked up ignoring the case of ASCII letters,
// '\' the same as '/'; frame lists split into names as the player reads them.

#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The form two names share when the player takes them for the same entry.
[[nodiscard]] std::string foldEntryName(std::string_view name);

// The entry names of a frame list: lines ended by CR, LF or CR LF, empty lines skipped, a line
// longer than 79 bytes taken in pieces of 79 (the player reads lines into an 80-byte buffer).
[[nodiscard]] std::vector<std::string> frameListNames(std::string_view text);

// The relative path, with '/' separators, under which a named entry or song file can be written
// into a folder; empty when the name would leave the folder (absolute, a ".." component) or has
// an empty component.
[[nodiscard]] std::string safeRelativePath(std::string_view name);

} // namespace tools
