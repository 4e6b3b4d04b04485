// File size limits on POSIX systems: a scoped limit makes a long write fail like a full disk and
// is lifted at the end; a limit for good ends a runaway writer with SIGXFSZ.

#include "tests/support/fileSizeLimit.h"
#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Writes `bytes` zero bytes to a new file at `path`; true when every one was written.
bool writeZeros(const std::string& path, std::size_t bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const std::string zeros(bytes, '\0');
    const bool written = std::fwrite(zeros.data(), 1, bytes, file) == bytes;
    return std::fclose(file) == 0 && written;
}

TEST(FileSizeLimit, AScopedLimitFailsLongWritesUntilItEnds) {
    const std::string dir = testsupport::makeTemporaryDirectory("support-test");
    ASSERT_FALSE(dir.empty());
    {
        testsupport::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isValid());
        EXPECT_TRUE(writeZeros(dir + "/small", 4096));
        EXPECT_FALSE(writeZeros(dir + "/large", 4097)) << "past the limit: a failure, not a signal";
    }
    EXPECT_TRUE(writeZeros(dir + "/large", 65536)) << "the limit ends with its scope";
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST(FileSizeLimit, ALimitForGoodEndsAWriterThatCrossesIt) {
    const std::string dir = testsupport::makeTemporaryDirectory("support-test");
    ASSERT_FALSE(dir.empty());
    EXPECT_EXIT(
        {
            if (!testsupport::limitFileSizeForGood(4096) || !writeZeros(dir + "/small", 4096))
                std::exit(1);
            (void)writeZeros(dir + "/large", 65536);
            std::exit(2);
        },
        ::testing::KilledBySignal(SIGXFSZ), "");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

} // namespace
