// Views of files on Linux, checked against the kernel's own list of this process's mappings.

#include "vfs/NativeFile.h"

#include "host/os/fileSystem.h"
#include "testFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

// The protection and size of the mapping that starts at `view`, from /proc/self/maps.
bool mappingOf(const void* view, std::string& permissions, std::uint64_t& bytes) {
    // Each line of /proc/self/maps starts with a hex range written as begin-end, then a permission
    // string; only a mapping that starts exactly at view counts as a match.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        fields >> range >> permissions;
        const std::uint64_t begin = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const std::uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        // Comparing begin against the view's address means a view inside a larger mapping would
        // not be found.
        if (begin == reinterpret_cast<std::uintptr_t>(view)) {
            bytes = end - begin;
            return true;
        }
    }
    return false;
}

} // namespace

// The file is opened with 'w', which allows the truncate attempted below, yet its views must still
// be read-only.
TEST(Mapping, MapsReadOnlyViewsThatOutliveTheFile) {
    TempDir dir;
    const std::uint64_t page = host::os::viewAlignment();
    const std::string data = pattern(3 * page + 100);
    writeFile(dir.file("m.dat"), data);
    // Views left over from earlier tests are counted first, so the final check compares against
    // this number.
    const std::size_t liveBefore = host::os::liveViewCount();

    NativeFile file;
    EXPECT_EQ(file.mapView(0, 0), nullptr) << "closed";
    ASSERT_TRUE(file.open(dir.file("m.dat").c_str(), 'w', 0));
    const void* whole = file.mapView(0, 0);
    // A view from offset 2*page to the end covers page+100 bytes.
    const void* tail = file.mapView(2 * page, 0);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_NE(whole, tail) << "two independent views";
    EXPECT_EQ(std::memcmp(whole, data.data(), data.size()), 0) << "length 0 maps to the end";
    EXPECT_EQ(std::memcmp(tail, data.data() + 2 * page, page + 100), 0);

    std::string permissions;
    std::uint64_t bytes = 0;
    ASSERT_TRUE(mappingOf(whole, permissions, bytes));
    EXPECT_EQ(permissions.substr(0, 3), "r--") << "writing through a view is not allowed";
    // Data of 3 pages plus 100 bytes is mapped as 4 whole pages.
    EXPECT_EQ(bytes, 4 * page) << "whole pages up to the end";

    // Seeking to page with 's' and truncating must fail while views are live, so size stays at
    // 3*page+100.
    EXPECT_FALSE(file.seek(page, 's') && file.truncate()) << "a cut into a live view would fault its readers";
    EXPECT_EQ(file.size(), data.size());

    file.close();
    EXPECT_EQ(std::memcmp(tail, data.data() + 2 * page, 100), 0) << "views outlive close";
    file.unmapView(whole);
    // Unmapping one view leaves the other's mapping listed by the kernel.
    EXPECT_TRUE(mappingOf(tail, permissions, bytes)) << "the other view stays";
    file.unmapView(tail);
    file.unmapView(data.data()); // not a view: nothing happens
    // Every view this test made has been released, so the live count returns to its starting
    // value.
    EXPECT_EQ(host::os::liveViewCount(), liveBefore);

    ASSERT_TRUE(file.open(dir.file("m.dat").c_str(), 'w', 0));
    ASSERT_TRUE(file.seek(page, 's'));
    EXPECT_TRUE(file.truncate()) << "no view left";
}
