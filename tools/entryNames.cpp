/*
 * Pure string functions with no shared state. They fold names for lookup, split frame-list text
 * into entry names, and vet names as relative paths before anything is written under a folder.
 */
#include "tools/entryNames.h"

namespace tools {

namespace {

// 79 bytes of name plus a terminator fill the 80-byte line buffer.
constexpr std::size_t kFrameLineBytes = 79;

} // namespace

// Only ASCII A–Z is lowered; every other byte passes unchanged.
std::string foldEntryName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return folded;
}

std::vector<std::string> frameListNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        // Example: a 200-byte line gives pieces of 79, 79 and 42. An empty line gives none,
        // because start equals end.
        for (std::size_t piece = start; piece < end; piece += kFrameLineBytes)
            names.emplace_back(text.substr(piece, std::min(kFrameLineBytes, end - piece)));
        // CR LF ends one line, not two; a lone CR or LF ends one too.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return names;
}

std::string safeRelativePath(std::string_view name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos)
        return {};
    std::size_t start = 0;
    // `<=` makes the loop check the component after the last '/'. A trailing '/', as in "a/",
    // leaves an empty final component, and the name is refused.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view component(path.data() + start, end - start);
        if (component.empty() || component == "..")
            return {};
        start = end + 1;
    }
    return path;
}

} // namespace tools
