// The process queries that need Linux: /proc/self and the auxiliary vector.

#include "host/os/process.h"

#include "host/os/FileOwner.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace host::os {

std::string argumentBlock() noexcept {
    const FileOwner file(::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
    if (!file)
        return {};
    try {
        std::string block;
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return {};
            if (got == 0)
                return block;
            block.append(chunk, std::size_t(got));
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::size_t executablePath(char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0)
        return 0;
    // readlink does not terminate and silently cuts at the buffer's end: read into a buffer of
    // the largest path size and cut ourselves.
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0) {
        buffer[0] = '\0';
        return 0;
    }
    const std::size_t copied = std::min(std::size_t(length), capacity - 1);
    std::memcpy(buffer, path, copied);
    buffer[copied] = '\0';
    return copied;
}

void* executableBase() {
    // The entry point lies in the executable, whichever shared object this code is linked into.
    const unsigned long entry = ::getauxval(AT_ENTRY);
    if (entry == 0)
        return nullptr;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(entry), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

} // namespace host::os
