#pragma once
// Start/stop modules: the library's process-wide services. Modules register during static
// initialisation; the application starts them all once it runs and stops them before it ends.

#include <cstdint>

namespace platform {

class LibraryModule {
  public:
    static constexpr std::uint8_t kStarted = 0x01; // bit of `flags`

    constexpr LibraryModule(std::uint8_t priority, const char* id) : priority(priority), id(id) {}
    virtual ~LibraryModule() = default;
    LibraryModule(const LibraryModule&) = delete;
    LibraryModule& operator=(const LibraryModule&) = delete;

    // True when the module's service is ready; only then is stop() called later.
    virtual bool start() = 0;
    // True when the service is down; the started bit is cleared only then.
    virtual bool stop() = 0;

    std::uint8_t flags = 0;
    std::uint8_t priority; // lower starts first
    const char* id;        // four characters naming the module
};

// Adds `module` before the first registered module of greater priority (after those of equal
// priority). False when it is null, already registered, or no memory is left.
bool registerModule(LibraryModule* module);
// Removes `module` from the registry without stopping it; false when it is not registered.
bool unregisterModule(LibraryModule* module);

// Starts, in registry order, every module not started yet; sets the started bit of each whose
// start() succeeds.
void startModules();
// Stops, in reverse registry order, every started module; clears the bit of each whose stop()
// succeeds.
void stopModules();

// Frees the registry's storage, forgetting every module; called at process exit before the
// allocator shuts down.
void releaseModuleRegistry();

} // namespace platform
