// The native file on POSIX systems: descriptors opened elsewhere and attached, and a pipe, which
// has no offset.

#include "vfs/NativeFile.h"

#include "testFiles.h"
#include "vfs/AsyncNativeFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

// Returns what a single rawRead of up to count bytes delivered.
std::string read(Stream& stream, std::uint32_t count) {
    std::string bytes(count, '\0');
    bytes.resize(stream.rawRead(bytes.data(), count));
    return bytes;
}

} // namespace

TEST(NativeFile, AttachedDescriptorsKeepTheirOwnOffsetAndStayOpen) {
    TempDir dir;
    writeFile(dir.file("a.dat"), "0123456789");
    const int descriptor = ::open(dir.file("a.dat").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    // The descriptor is left at offset 3 before attaching, so that the stream's starting position
    // can be checked against it.
    ASSERT_EQ(::lseek(descriptor, 3, SEEK_SET), 3);
    {
        NativeFile file;
        ASSERT_TRUE(file.attach(descriptor));
        EXPECT_TRUE(file.isExternal());
        EXPECT_EQ(file.tell(), 3u) << "starts at the descriptor's offset";
        EXPECT_EQ(read(file, 4), "3456");
        // The stream transfers at its own position and puts the descriptor's offset back
        // afterwards, for reads and writes alike, so the offset stays 3.
        EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 3) << "put back after the transfer";
        ASSERT_TRUE(file.seek(0, 'e'));
        EXPECT_EQ(file.rawWrite("AB", 2), 2u);
        EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 3);
        EXPECT_EQ(read(file, 1), "");
        EXPECT_TRUE(file.eof());

        // A clone starts at 0 and reads by offset, so the shared descriptor's offset stays 3;
        // deleting the clone closes only its own duplicate.
        Stream* copy = file.clone(0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->tell(), 0u);
        EXPECT_EQ(read(*copy, 3), "012");
        EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 3) << "the clone reads at offsets";
        delete copy; // closes its own duplicate
    }
    // Reading FD_CLOEXEC back shows that the descriptor is still open after the stream was
    // destroyed.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), FD_CLOEXEC) << "still open: it belongs to its owner";
    EXPECT_EQ(readFile(dir.file("a.dat")), "0123456789AB");

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    NativeFile file;
    // attach refuses a pipe and -1, and AsyncNativeFile refuses to attach even the regular file's
    // descriptor.
    EXPECT_FALSE(file.attach(ends[0])) << "a pipe has no offset";
    EXPECT_FALSE(file.attach(-1));
    AsyncNativeFile async;
    EXPECT_FALSE(async.attach(descriptor));
    ::close(ends[0]);
    ::close(ends[1]);
    ::close(descriptor);
}
