#include "platform/commandLine.h"

namespace platform {

namespace {

// One pass over the text. Without `arguments` it only counts and never writes to `text`.
std::uint32_t scan(char* text, char** arguments, std::uint32_t capacity) {
    std::uint32_t found = 0;
    if (!text)
        return 0;
    char* at = text;
    while (!arguments || found < capacity) {
        while (*at == ' ')
            ++at;
        if (*at == '\0')
            break;
        const char end = *at == '"' ? '"' : ' ';
        if (end == '"')
            ++at;
        char* const start = at;
        while (*at != '\0' && *at != end)
            ++at;
        if (arguments)
            arguments[found] = start;
        ++found;
        if (*at == '\0')
            break;
        if (arguments)
            *at = '\0';
        ++at;
    }
    return found;
}

} // namespace

std::uint32_t countCommandLineArguments(const char* text) {
    // scan writes only when given an argument vector.
    return scan(const_cast<char*>(text), nullptr, 0);
}

std::uint32_t splitCommandLine(char* text, char** arguments, std::uint32_t capacity) {
    if (!arguments)
        return 0;
    return scan(text, arguments, capacity);
}

} // namespace platform
