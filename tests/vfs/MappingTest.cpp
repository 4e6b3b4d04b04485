/*
 * Checks NativeFile's read-only mapped views. mapView takes an offset, which must be a multiple of
 * host::os::viewAlignment, and a length, where 0 means up to the end of the file; it returns null
 * when the range does not fit. unmapView releases a view. While a view is live, opening the same
 * file with mode 'c' fails, and once no view is left that open succeeds with an empty file.
 */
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

TEST(Mapping, RefusesUnalignedOffsetsAndRangesOutsideTheFile) {
    TempDir dir;
    const std::uint64_t page = host::os::viewAlignment();
    writeFile(dir.file("r.dat"), pattern(2 * page));
    writeFile(dir.file("empty.dat"), "");
    NativeFile file;
    ASSERT_TRUE(file.open(dir.file("r.dat").c_str(), 'r', 0));
    EXPECT_EQ(file.mapView(100, 10), nullptr);
    // Half a page is an unaligned offset, refused even with length 0.
    EXPECT_EQ(file.mapView(page / 2, 0), nullptr);
    EXPECT_EQ(file.mapView(0, 2 * page + 1), nullptr) << "past the end";
    EXPECT_EQ(file.mapView(2 * page, 0), nullptr) << "nothing left to map";
    // page is aligned and inside the file, so this view shows the bytes from offset page onward.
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
