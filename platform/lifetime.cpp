// The library's static lifetime: the first static object constructed and the last destroyed.
// Start-up: the allocator starts, then the library's modules register. Exit: the modules are
// unregistered and the registry's storage is freed, then the allocator shuts down, releasing
// whatever is still allocated. Everything here runs in this one fixed order.

#include "platform/LibraryModule.h"
#include "platform/OsModule.h"
#include "platform/memory.h"

namespace platform {

// Referenced by memory.cpp so that this file is linked wherever the allocator is.
extern const int kLibraryLifetime = 1;

namespace {

struct LibraryLifetime {
    LibraryLifetime() {
        memStartup();
        // Fails only when the allocator has no memory for the registry; the module then never
        // starts, and getProcessArguments still answers.
        (void)registerModule(&OsModule::instance());
    }

    ~LibraryLifetime() {
        OsModule& os = OsModule::instance();
        // Out of the registry first, so that no start or stop reaches it from here on.
        (void)unregisterModule(&os);
        // Its record points into allocator blocks that the shutdown releases: drop it now, so
        // that a late reader gets a fresh record (built without the allocator) instead of
        // dangling pointers.
        (void)os.stop();
        os.flags &= std::uint8_t(~LibraryModule::kStarted);
        releaseModuleRegistry();
        memShutdown();
    }
};

// Priority 101 runs before every static object of ordinary priority and is destroyed after them.
[[gnu::init_priority(101)]] LibraryLifetime gLibraryLifetime;

} // namespace

} // namespace platform
