// The process queries any POSIX system answers: the environment, the working directory and the
// terminal.

#include "host/os/process.h"

#include <unistd.h>

extern char** environ;

namespace host::os {

namespace {

// The terminal marker's address; its value is never read.
char gConsoleMarker;

} // namespace

char** environmentVector() {
    return environ;
}

bool currentDirectory(char* buffer, std::size_t capacity) {
    return buffer && capacity > 0 && ::getcwd(buffer, capacity) != nullptr;
}

void useBinaryStandardStreams() {}

void* consoleHandle() {
    if (::isatty(STDIN_FILENO) || ::isatty(STDERR_FILENO))
        return &gConsoleMarker;
    return nullptr;
}

} // namespace host::os
