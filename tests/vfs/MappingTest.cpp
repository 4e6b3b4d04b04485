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
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        fields >> range >> permissions;
        const std::uint64_t begin = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const std::uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        if (begin == reinterpret_cast<std::uintptr_t>(view)) {
            bytes = end - begin;
            return true;
        }
    }
    return false;
}

} // namespace

TEST(Mapping, MapsReadOnlyViewsThatOutliveTheFile) {
    TempDir dir;
    const std::uint64_t page = host::os::viewAlignment();
    const std::string data = pattern(3 * page + 100);
    writeFile(dir.file("m.dat"), data);
    const std::size_t liveBefore = host::os::liveViewCount();

    NativeFile file;
    EXPECT_EQ(file.mapView(0, 0), nullptr) << "closed";
    ASSERT_TRUE(file.open(dir.file("m.dat").c_str(), 'w', 0));
    const void* whole = file.mapView(0, 0);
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
    EXPECT_EQ(bytes, 4 * page) << "whole pages up to the end";

    EXPECT_FALSE(file.seek(page, 's') && file.truncate()) << "a cut into a live view would fault its readers";
    EXPECT_EQ(file.size(), data.size());

    file.close();
    EXPECT_EQ(std::memcmp(tail, data.data() + 2 * page, 100), 0) << "views outlive close";
    file.unmapView(whole);
    EXPECT_TRUE(mappingOf(tail, permissions, bytes)) << "the other view stays";
    file.unmapView(tail);
    file.unmapView(data.data()); // not a view: nothing happens
    EXPECT_EQ(host::os::liveViewCount(), liveBefore);

    ASSERT_TRUE(file.open(dir.file("m.dat").c_str(), 'w', 0));
    ASSERT_TRUE(file.seek(page, 's'));
    EXPECT_TRUE(file.truncate()) << "no view left";
}

TEST(Mapping, RefusesUnalignedOffsetsAndRangesOutsideTheFile) {
    TempDir dir;
    const std::uint64_t page = host::os::viewAlignment();
    writeFile(dir.file("r.dat"), pattern(2 * page));
    writeFile(dir.file("empty.dat"), "");
    NativeFile file;
    ASSERT_TRUE(file.open(dir.file("r.dat").c_str(), 'r', 0));
    EXPECT_EQ(file.mapView(100, 10), nullptr);
    EXPECT_EQ(file.mapView(page / 2, 0), nullptr);
    EXPECT_EQ(file.mapView(0, 2 * page + 1), nullptr) << "past the end";
    EXPECT_EQ(file.mapView(2 * page, 0), nullptr) << "nothing left to map";
    const void* view = file.mapView(page, 10);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::memcmp(view, pattern(2 * page).data() + page, 10), 0);
    file.unmapView(view);

    ASSERT_TRUE(file.open(dir.file("empty.dat").c_str(), 'r', 0));
    EXPECT_EQ(file.mapView(0, 0), nullptr) << "an empty file has nothing to map";
}

TEST(Mapping, CreatingAFileOverAMappedOneFailsAndLeavesItWhole) {
    TempDir dir;
    const std::uint64_t page = host::os::viewAlignment();
    const std::string data = pattern(2 * page);
    writeFile(dir.file("c.dat"), data);
    NativeFile reader;
    ASSERT_TRUE(reader.open(dir.file("c.dat").c_str(), 'r', 0));
    const void* view = reader.mapView(0, 0);
    ASSERT_NE(view, nullptr);

    NativeFile writer;
    EXPECT_FALSE(writer.open(dir.file("c.dat").c_str(), 'c', 0)) << "cutting it would fault the view";
    ASSERT_EQ(readFile(dir.file("c.dat")), data);
    EXPECT_EQ(std::memcmp(view, data.data(), data.size()), 0);
    reader.unmapView(view);
    EXPECT_TRUE(writer.open(dir.file("c.dat").c_str(), 'c', 0)) << "no view left";
    EXPECT_EQ(writer.size(), 0u);
}
