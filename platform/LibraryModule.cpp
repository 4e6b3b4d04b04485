#include "platform/LibraryModule.h"

#include "platform/PtrArray.h"
#include "platform/memory.h"

#include <new>

namespace platform {

namespace {

constexpr std::uint32_t kRegistryGrowthStep = 32;

// The registry is used from static initialisation on, so it cannot be an ordinary static whose
// construction and destruction order would depend on the link. Its storage is constant-
// initialised, the array is constructed on first use and never destroyed: releaseModuleRegistry
// frees what it holds at exit, before the allocator shuts down.
union RegistryStorage {
    constexpr RegistryStorage() : none(0) {}
    ~RegistryStorage() {}
    char none;
    PtrArray array;
};
constinit RegistryStorage gRegistryStorage;
constinit bool gRegistryConstructed = false;

PtrArray& registry() {
    if (!gRegistryConstructed) {
        new (&gRegistryStorage.array) PtrArray(kRegistryGrowthStep);
        gRegistryConstructed = true;
    }
    PtrArray& modules = gRegistryStorage.array;
    // Storage from an allocator that has shut down went with its heap: forget it unread (memFree
    // ignores blocks of a shut-down allocator).
    if (!memIsRunning())
        modules.clear();
    return modules;
}

} // namespace

bool registerModule(LibraryModule* module) {
    if (!module)
        return false;
    PtrArray& modules = registry();
    void* const element = module;
    if (modules.contains(element))
        return false;
    std::uint32_t index = 0;
    while (index < modules.count() && modules.get<LibraryModule>(index)->priority <= module->priority)
        ++index;
    return modules.insert(index, element);
}

bool unregisterModule(LibraryModule* module) {
    if (!module || !gRegistryConstructed)
        return false;
    void* const element = module;
    return registry().remove(element);
}

void startModules() {
    if (!gRegistryConstructed)
        return;
    PtrArray& modules = registry();
    // The count is read each time round: a module's start may register or unregister others.
    for (std::uint32_t i = 0; i < modules.count(); ++i) {
        LibraryModule* module = modules.get<LibraryModule>(i);
        // A started module is left alone: starting it twice would lose what its first start set up.
        if (module->flags & LibraryModule::kStarted)
            continue;
        if (module->start())
            module->flags |= LibraryModule::kStarted;
    }
}

void stopModules() {
    if (!gRegistryConstructed)
        return;
    PtrArray& modules = registry();
    for (std::uint32_t i = modules.count(); i-- > 0;) {
        if (i >= modules.count())
            continue; // a module's stop unregistered others
        LibraryModule* module = modules.get<LibraryModule>(i);
        if ((module->flags & LibraryModule::kStarted) && module->stop())
            module->flags &= std::uint8_t(~LibraryModule::kStarted);
    }
}

void releaseModuleRegistry() {
    if (gRegistryConstructed)
        registry().clear();
}

} // namespace platform
