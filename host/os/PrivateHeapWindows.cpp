// The private heap's questions to the C runtime and the kernel: the real size of a block, the
// return of free memory, and the machine's memory.

#include "host/os/PrivateHeap.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX // the C++ library may have defined it already
#define NOMINMAX
#endif
#include <windows.h>

#include <malloc.h>

namespace host::os {

std::size_t PrivateHeap::usableBytes(void* allocation) {
    return _msize(allocation);
}

void PrivateHeap::trimAllocator() {
    _heapmin();
}

MemoryStatus queryMemoryStatus() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return {};
    // The commit limit: physical memory plus the paging files, as RAM plus swap elsewhere.
    return {status.ullTotalPageFile, status.ullAvailPageFile};
}

} // namespace host::os
