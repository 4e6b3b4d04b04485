#pragma once
// Paths as UTF-8 text and back. The project's text is UTF-8 on every system, but
// std::filesystem::path holds UTF-16 on Windows and converts narrow strings byte by byte there,
// not as UTF-8: text becomes a path, and a path text, only through these two.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Text that is not UTF-8 (a disk's own names are Windows-1252 bytes) converts as the narrow
// constructor and string() do, byte by byte, where UTF-8 would have no answer: the conversion
// never fails.
[[nodiscard]] inline std::string pathText(const std::filesystem::path& path) {
    try {
        const std::u8string text = path.u8string();
        return {text.begin(), text.end()};
    } catch (const std::exception&) {
        return path.string();
    }
}

[[nodiscard]] inline std::filesystem::path pathFromText(std::string_view text) {
    try {
        return std::filesystem::path(std::u8string(text.begin(), text.end()));
    } catch (const std::exception&) {
        return std::filesystem::path(std::string(text));
    }
}

} // namespace platform
