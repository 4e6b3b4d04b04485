/*
 * Supplies the base answers for archive operations: each unsupported operation answers false,
 * close does nothing, and the progress query answers true so that a long operation goes on.
 */
#include "vfs/Archive.h"

namespace vfs {

bool Archive::canOpenMemory(const void*, std::size_t) {
    return false;
}

bool Archive::canOpen(const char*) {
    return false;
}

bool Archive::create(const char*) {
    return false;
}

bool Archive::attach(Stream&) {
    return false;
}

bool Archive::openMemory(void*, std::size_t, char) {
    return false;
}

bool Archive::open(const char*, char) {
    return false;
}

void Archive::close() {}

bool Archive::addMemory(const void*, std::size_t, const char*, std::int32_t, std::uint32_t) {
    return false;
}

bool Archive::reportProgress(const ZipEntry*, std::uint32_t, std::uint32_t, std::uint64_t, std::uint64_t,
                             std::uint32_t, void*) {
    return true;
}

} // namespace vfs
