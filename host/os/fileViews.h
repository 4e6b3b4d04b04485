#pragma once
// host/os: the live views of files in the whole process, shared by the platform files of
// fileSystem. A file is never cut below a live view (on Windows SetEndOfFile refuses that; on
// other systems a reader would fault), and a view is given back by its address alone. Internal to
// host/os.

#include "host/os/pathStatus.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace host::os::fileViews {

// The table's lock, held across map, unmap and every cut of a file, so that a cut cannot slip
// between the check and a new view. The calls below marked "locked" need it held.
[[nodiscard]] std::unique_lock<std::mutex> lock();

// Locked: whether a live view of `file` reaches past `bytes`; errno is EBUSY when one does.
[[nodiscard]] bool reachesPast(const FileIdentity& file, std::uint64_t bytes);
// Locked: records a view of `length` bytes of `file` from `offset`; false when memory runs out.
[[nodiscard]] bool add(const void* address, std::size_t length, const FileIdentity& file,
                       std::uint64_t offset);
// Locked: forgets the view at `address` and gives its length; false for any other address.
[[nodiscard]] bool remove(const void* address, std::size_t& length);

// Views recorded and not yet removed (takes the lock).
[[nodiscard]] std::size_t count();

// The platform's unmapping of a view of `length` bytes at `address` (fileSystem's platform file).
void unmapSystemView(const void* address, std::size_t length);

} // namespace host::os::fileViews
