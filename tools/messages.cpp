#include "tools/messages.h"

#include <cstdarg>
#include <cstdio>

namespace tools {

int fail(const char* format, ...) {
    std::fflush(stdout); // keep the order of what went out before, when both go to one place
    std::fputs("mdtool: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    return 1;
}

void warn(const char* format, ...) {
    std::fflush(stdout);
    std::fputs("mdtool: warning: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

} // namespace tools
