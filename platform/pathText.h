#pragma once
// Paths as UTF-8 text and back. The project's text is UTF-8 on every system, but
// std::filesystem::path holds UTF-16 on Windows and converts narrow strings byte by byte there,
// not as UTF-8: text becomes a path, and a path text, only through these two.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

[[nodiscard]] inline std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

[[nodiscard]] inline std::filesystem::path pathFromText(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace platform
