// The library's static lifetime: the first static object constructed and the last destroyed.
// Start-up: the allocator starts, then the library's modules register. Exit: the modules are
// unregistered, then the allocator shuts down, releasing whatever is still allocated.

#include "platform/memory.h"

namespace platform {

// Referenced by memory.cpp so that this file is linked wherever the allocator is.
extern const int kLibraryLifetime = 1;

namespace {

struct LibraryLifetime {
    LibraryLifetime() { memStartup(); }
    ~LibraryLifetime() { memShutdown(); }
};

// Priority 101 runs before every static object of ordinary priority and is destroyed after them.
[[gnu::init_priority(101)]] LibraryLifetime gLibraryLifetime;

} // namespace

} // namespace platform
