// File URLs on Windows: a drive letter after the slashes begins the path.

#include "vfs/UrlStream.h"

#include "testFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace vfs;
using namespace vfs::testing;

namespace {

TEST(UrlStream, FileUrlsNameTheDriveWithForwardSlashes) {
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.file("a.dat"), "native bytes");
    std::string path = dir.file("a.dat");
    std::replace(path.begin(), path.end(), '\\', '/');
    ASSERT_EQ(path[1], ':') << path;
    const std::string url = "file:///" + path; // file:///C:/...
    UrlStream stream;
    ASSERT_TRUE(openUrl(url.c_str(), stream, 'r')) << url;
    std::string bytes(64, '\0');
    bytes.resize(stream.channel().read(bytes.data(), 64));
    EXPECT_EQ(bytes, "native bytes");
}

} // namespace
