// The private heap's questions to the C library and the kernel: the real size of a block, the
// return of free memory, and the machine's memory.

#include "host/os/PrivateHeap.h"

#include <malloc.h>
#include <sys/sysinfo.h>

namespace host::os {

std::size_t PrivateHeap::usableBytes(void* allocation) {
    return malloc_usable_size(allocation);
}

void PrivateHeap::trimAllocator() {
    malloc_trim(0);
}

MemoryStatus queryMemoryStatus() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return {};
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    return {(std::uint64_t(info.totalram) + info.totalswap) * unit,
            (std::uint64_t(info.freeram) + info.bufferram + info.freeswap) * unit};
}

} // namespace host::os
