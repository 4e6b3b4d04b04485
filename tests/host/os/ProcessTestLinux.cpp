// The process queries on Linux, checked against /proc, the C library and the dynamic linker.

#include "host/os/process.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace {

TEST(Process, ArgumentBlockStartsWithTheNameTheProgramWasStartedBy) {
    const std::string block = host::os::argumentBlock();
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block.back(), '\0');
    // The first string in the block must equal program_invocation_name, the name the process was
    // started by.
    EXPECT_STREQ(block.c_str(), program_invocation_name);
}

TEST(Process, ExecutablePathIsTheKernelsPathCutToTheBuffer) {
    char expected[4096];
    // One byte is held back because readlink writes no terminator; the next line adds it.
    const ssize_t length = readlink("/proc/self/exe", expected, sizeof expected - 1);
    ASSERT_GT(length, 8);
    expected[length] = '\0';

    char path[4096];
    EXPECT_EQ(host::os::executablePath(path, sizeof path), std::size_t(length));
    EXPECT_STREQ(path, expected);

    // With 9 bytes the call copies 8 characters plus a terminator and returns 8. The 'x' fill
    // proves a terminator was written, since std::string(cut) stops there.
    char cut[9];
    std::memset(cut, 'x', sizeof cut);
    EXPECT_EQ(host::os::executablePath(cut, sizeof cut), 8u);
    EXPECT_EQ(std::string(cut), std::string(expected, 8));
}

TEST(Process, EnvironmentVectorIsTheLiveOne) {
    // A variable set after startup is found through environmentVector, showing it reads the
    // current environment rather than an earlier copy.
    ASSERT_EQ(setenv("MD_PROCESS_TEST", "1", 1), 0);
    EXPECT_EQ(host::os::environmentVector(), environ);
    bool found = false;
    for (char** variable = host::os::environmentVector(); *variable; ++variable)
        found = found || std::strcmp(*variable, "MD_PROCESS_TEST=1") == 0;
    EXPECT_TRUE(found);
    unsetenv("MD_PROCESS_TEST");
}

TEST(Process, ExecutableBaseIsTheImageHoldingTheTestCode) {
    // The host library is linked statically into this test program.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&host::os::executableBase), &info), 0);
    EXPECT_NE(host::os::executableBase(), nullptr);
    // dladdr gives the base of the image that contains executableBase itself, and executableBase
    // must return that same address.
    EXPECT_EQ(host::os::executableBase(), info.dli_fbase);
}

TEST(Process, ConsoleMarkerFollowsTheTerminals) {
    const bool terminal = isatty(STDIN_FILENO) || isatty(STDERR_FILENO);
    EXPECT_EQ(host::os::consoleHandle() != nullptr, terminal);
}

} // namespace
