/*
 * Keeps the process-wide record of live file views in one mutex-guarded vector of address, length,
 * file identity and offset. Platform code takes lock() and holds it across reachesPast, add and
 * remove, so no new view can appear between a check and a cut. count and unmapFileView take the
 * lock themselves, and unmapFileView drops the record before unmapping, so the address alone
 * yields the length the system call needs.
 */
#include "host/os/fileViews.h"

#include "host/os/fileSystem.h"

#include <cerrno>
#include <new>
#include <vector>

namespace host::os::fileViews {

namespace {

struct View {
    const void* address;
    std::size_t length;
    FileIdentity file;
    std::uint64_t offset; // in the file, bytes
};

struct Table {
    std::mutex mutex;
    std::vector<View> views;
};

Table& table() {
    // A function-local static, so the table is built on first use whatever the order of static
    // initialisation.
    static Table views;
    return views;
}

} // namespace

std::unique_lock<std::mutex> lock() {
    return std::unique_lock<std::mutex>(table().mutex);
}

bool reachesPast(const FileIdentity& file, std::uint64_t bytes) {
    for (const View& view : table().views) {
        // Example: a view at offset 4096 with length 8192 ends at 12288, so a cut to 10000 is
        // refused with EBUSY while a cut to 12288 is not.
        if (view.file == file && view.offset + view.length > bytes) {
            errno = EBUSY;
            return true;
        }
    }
    return false;
}

bool add(const void* address, std::size_t length, const FileIdentity& file, std::uint64_t offset) {
    try {
        table().views.push_back(View{address, length, file, offset});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool remove(const void* address, std::size_t& length) {
    std::vector<View>& views = table().views;
    for (auto entry = views.begin(); entry != views.end(); ++entry) {
        if (entry->address == address) {
            length = entry->length;
            views.erase(entry);
            return true;
        }
    }
    return false;
}

std::size_t count() {
    const auto hold = lock();
    return table().views.size();
}

} // namespace host::os::fileViews

namespace host::os {

bool unmapFileView(const void* view) {
    if (!view)
        return false;
    const auto hold = fileViews::lock();
    std::size_t length = 0;
    if (!fileViews::remove(view, length))
        return false;
    fileViews::unmapSystemView(view, length);
    return true;
}

std::size_t liveViewCount() {
    return fileViews::count();
}

} // namespace host::os
