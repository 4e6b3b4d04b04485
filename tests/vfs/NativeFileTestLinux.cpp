// The native file on Linux: unbuffered opens against the page cache and tmpfs, which refuses
// O_DIRECT.

#include "vfs/NativeFile.h"

#include "testFiles.h"

#include <gtest/gtest.h>

#include <sys/vfs.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vfs;
using namespace vfs::testing;

// Reads 4096 bytes at offset 4096 into a buffer aligned to 4096 through an unbuffered open, and
// compares them with the second half of the pattern.
TEST(NativeFile, UnbufferedOpensBypassTheCacheOrFallBackWhereRefused) {
    TempDir dir;
    const std::string name = dir.file("u.dat");
    writeFile(name, pattern(8192));
    NativeFile file;
    ASSERT_TRUE(file.open(name.c_str(), 'r', kFileUnbuffered));
    void* aligned = nullptr;
    ASSERT_EQ(::posix_memalign(&aligned, 4096, 4096), 0);
    ASSERT_TRUE(file.seek(4096, 's'));
    EXPECT_EQ(file.rawRead(aligned, 4096), 4096u);
    EXPECT_EQ(std::memcmp(aligned, pattern(8192).data() + 4096, 4096), 0);
    std::free(aligned);

    struct statfs info;
    // The fallback half runs only where /dev/shm is a tmpfs; otherwise the test is skipped.
    if (::statfs("/dev/shm", &info) != 0 || info.f_type != 0x01021994 /* tmpfs */)
        GTEST_SKIP() << "no tmpfs to try the fallback on";
    TempDir shm("/dev/shm");
    ASSERT_TRUE(shm.isValid());
    ASSERT_TRUE(file.create(shm.file("u.dat").c_str(), kFileUnbuffered)) << "tmpfs refuses O_DIRECT";
    // A 3-byte write from an unaligned literal succeeds, which shows that the open on tmpfs
    // behaves as a buffered one.
    EXPECT_EQ(file.rawWrite("abc", 3), 3u) << "buffered: no alignment needed";
}
