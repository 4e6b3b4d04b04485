// The private heap's questions to the C runtime and the kernel: the real size of a block, the
// return of free memory, and the machine's memory.

#include "host/os/PrivateHeap.h"

#include "host/os/windowsApi.h"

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
