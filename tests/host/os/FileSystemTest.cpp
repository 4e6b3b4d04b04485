/*
 * Tests openFile against a real scratch directory. A create-or-truncate open of a file that still
 * has a live mapFileView view fails with EBUSY and leaves the file whole, while opens that do not
 * cut, and truncating files without views, succeed. Failed opens are also checked for the errno
 * they leave behind. Each test gets its own ScratchDir, whose destructor removes it, and first
 * asserts the directory was made.
 */
#include "host/os/fileSystem.h"

#include "host/os/pathStatus.h"
#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

using host::os::FileAccess;
using host::os::FileCreation;
using host::os::FileOpenOptions;

// A fresh directory of the test's own, removed with everything in it at the end.
struct ScratchDir {
    ScratchDir() : path(testsupport::makeTemporaryDirectory("fstest")) {}
    // remove_all takes an error_code, so a cleanup failure is swallowed instead of throwing from a
    // destructor. An empty path means the directory was never made, and nothing is removed.
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// Returns UINT64_MAX for a missing path, so a vanished file can never pass a check against an
// expected size such as 0.
std::uint64_t sizeOnDisk(const std::string& path) {
    const host::os::PathStatus status = host::os::queryPath(path.c_str());
    return status.exists ? status.bytes : UINT64_MAX;
}

TEST(FileSystem, CreateOrTruncateIsRefusedWhileAViewOfTheFileLives) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.path + "/mapped.dat";
    // The file is two view alignments long, so view[bytes - 1] below reads its last byte through a
    // view of the whole file.
    const std::uint64_t bytes = 2 * host::os::viewAlignment();
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'm');

    FileOpenOptions readOnly;
    host::os::FileOwner reader = host::os::openFile(path.c_str(), readOnly);
    ASSERT_TRUE(reader);
    const auto* view = static_cast<const char*>(host::os::mapFileView(reader.get(), 0, 0));
    ASSERT_NE(view, nullptr);

    FileOpenOptions create;
    create.access = FileAccess::ReadWrite;
    create.creation = FileCreation::CreateOrTruncate;
    // errno is cleared first, so the EBUSY check can pass only if the refused open set it.
    errno = 0;
    EXPECT_FALSE(host::os::openFile(path.c_str(), create)) << "the cut would fault the view's readers";
    EXPECT_EQ(errno, EBUSY);
    ASSERT_EQ(sizeOnDisk(path), bytes) << "the file is left whole";
    EXPECT_EQ(view[bytes - 1], 'm') << "the view still reads";

    FileOpenOptions other = create;
    other.creation = FileCreation::OpenExisting;
    EXPECT_TRUE(host::os::openFile(path.c_str(), other)) << "an open that does not cut is fine";

    EXPECT_TRUE(host::os::unmapFileView(view));
    // Once the view is unmapped, the same create-or-truncate options succeed and cut the file to 0
    // bytes.
    EXPECT_TRUE(host::os::openFile(path.c_str(), create)) << "no view left";
    EXPECT_EQ(sizeOnDisk(path), 0u);
}

TEST(FileSystem, FailedOpensLeaveTheirReasonInErrno) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string file = dir.path + "/held";
    std::ofstream(file) << "x";
    FileOpenOptions exclusive;
    // holder keeps the exclusive open for the whole test, which is what makes the third case fail
    // with EWOULDBLOCK.
    exclusive.exclusive = true;
    const host::os::FileOwner holder = host::os::openFile(file.c_str(), exclusive);
    ASSERT_TRUE(holder);

    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir.path + "/missing", ENOENT}, // no such file
        {dir.path, EISDIR},              // a directory is no file to open
        {file, EWOULDBLOCK},             // held exclusively above
    };
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_FALSE(host::os::openFile(c.path.c_str(), FileOpenOptions{})) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
}

TEST(FileSystem, ViewsOfOtherFilesDoNotStopCreateOrTruncate) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string mapped = dir.path + "/mapped.dat";
    const std::string other = dir.path + "/other.dat";
    std::ofstream(mapped, std::ios::binary) << std::string(100, 'm');
    std::ofstream(other, std::ios::binary) << std::string(100, 'o');

    host::os::FileOwner reader = host::os::openFile(mapped.c_str(), FileOpenOptions{});
    ASSERT_TRUE(reader);
    const void* view = host::os::mapFileView(reader.get(), 0, 0);
    ASSERT_NE(view, nullptr);
    FileOpenOptions create;
    create.access = FileAccess::ReadWrite;
    create.creation = FileCreation::CreateOrTruncate;
    EXPECT_TRUE(host::os::openFile(other.c_str(), create));
    EXPECT_EQ(sizeOnDisk(other), 0u);
    EXPECT_TRUE(host::os::unmapFileView(view));
}

} // namespace
