#pragma once
// The disk's texts are 8-bit Windows-1252 (the code page the player converts from); the YAML
// description is UTF-8. Conversions both ways, with the same byte-to-character table the player
// uses, so that every byte sequence survives a dump and a build unchanged.

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

// The UTF-8 form of Windows-1252 text. Every byte has a character (the five bytes the code page
// leaves undefined become the C1 control characters of the same value), so this never fails.
[[nodiscard]] std::string windows1252ToUtf8(std::string_view text);

struct Utf8Conversion {
    bool ok = true;
    std::string text;         // the Windows-1252 bytes, when ok
    std::size_t badAt = 0;    // when not ok: the character's index (in characters) within the text
    std::string badCharacter; // when not ok: the character (UTF-8) or a description of the bad bytes
};

// Windows-1252 bytes of UTF-8 text; fails on invalid UTF-8 or a character the code page lacks.
[[nodiscard]] Utf8Conversion utf8ToWindows1252(std::string_view text);

// True when `text` is well-formed UTF-8.
[[nodiscard]] bool isUtf8(std::string_view text);

} // namespace tools
