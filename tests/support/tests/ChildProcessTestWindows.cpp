// Child processes on Windows: arguments that come through the command line's quoting whole,
// working directories, environments, redirected streams, exit codes, timeouts and kills.

#include "tests/support/childProcess.h"
#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// A folder of the test's own, removed at the end.
class ChildProcessTest : public ::testing::Test {
  protected:
    // The tests stop here if makeTemporaryDirectory failed, since each one writes under dir_.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    [[nodiscard]] std::string path(const std::string& name) const { return dir_ + "/" + name; }
    [[nodiscard]] std::string read(const std::string& name) const {
        // Binary mode keeps the child's CR LF line endings, which the expectations below spell
        // out.
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string dir_ = makeTemporaryDirectory("support-test");
};

TEST_F(ChildProcessTest, ArgumentsArriveWholeThroughTheQuoting) {
    // Each case tests the command-line quoting: an empty argument, spaces, a tab, inner quotes, a
    // trailing backslash, doubled backslashes, and backslashes before a quote.
    const std::vector<std::string> arguments{
        "7", "", "two words", "tab\there", "say \"hi\"", "C:\\folder\\", "a\\\\b", "end\\\"", "\\\\\"x"};
    ChildOptions options;
    options.output = StreamTarget::file(path("out.txt"));
    ChildProcess child;
    // The echoArguments child prints each argument in brackets and exits with the number in its
    // first one, here 7.
    ASSERT_TRUE(child.start(ECHO_ARGUMENTS_PATH, arguments, options));
    const std::optional<ChildExit> end = child.wait();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 7);
    EXPECT_EQ(end->signal, 0);
    std::string expected;
    for (const std::string& argument : arguments)
        expected += "[" + argument + "]\r\n"; // the child writes text: CR LF
    // Only the prefix is compared: after the arguments, the child also writes its folder and
    // MD_CHILD.
    EXPECT_EQ(read("out.txt").substr(0, expected.size()), expected);
}

TEST_F(ChildProcessTest, RunsInItsFolderWithItsEnvironmentAndStreams) {
    ChildOptions options;
    options.workingDirectory = dir_;
    // Only these two variables reach the child, because the environment given replaces the
    // inherited one.
    options.environment = std::vector<std::string>{"MD_CHILD=given", "SystemRoot=C:\\windows"};
    options.input = StreamTarget::discard();
    options.output = StreamTarget::file(path("out.txt"));
    options.error = StreamTarget::file(path("err.txt"));
    ChildProcess child;
    // The argument "3" is both printed and taken by the child as its exit code.
    ASSERT_TRUE(child.start(ECHO_ARGUMENTS_PATH, {"3"}, options));
    EXPECT_TRUE(child.running());
    EXPECT_NE(child.id(), 0);
    const std::optional<ChildExit> end = child.wait();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 3);
    EXPECT_FALSE(child.running());
    // The child writes its folder as current_path gives it; canonical(dir_) makes the two
    // comparable.
    EXPECT_EQ(read("out.txt"),
              "[3]\r\ndir=" + std::filesystem::canonical(dir_).string() + "\r\nMD_CHILD=given\r\n");
    EXPECT_EQ(read("err.txt"), "");
    EXPECT_EQ(child.wait()->code, 3) << "an ended child answers again";
}

TEST_F(ChildProcessTest, ARelativeProgramIsFoundInTheChildsFolder) {
    // The copy's name has a space, so the program path itself must be quoted on the command line.
    std::filesystem::copy_file(ECHO_ARGUMENTS_PATH, path("echo copy.exe"));
    ChildOptions options;
    options.workingDirectory = dir_;
    options.output = StreamTarget::file(path("out.txt"));
    ChildProcess child;
    // "./" names a path relative to the working folder given, not to this test's own folder.
    ASSERT_TRUE(child.start("./echo copy.exe", {"4"}, options));
    const std::optional<ChildExit> end = child.wait();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 4);
    EXPECT_EQ(read("out.txt").substr(0, 5), "[4]\r\n");
}

TEST_F(ChildProcessTest, TheShellOfTheSystemIsSearchedForAndWritesTheErrorStream) {
    ChildOptions options;
    options.searchPath = true;
    options.output = StreamTarget::file(path("out.txt"));
    options.error = StreamTarget::file(path("err.txt"));
    ChildProcess child;
    // "1>&2" sends echo to the error stream and "&" chains exit 5, so both the code and err.txt
    // come from cmd.
    ASSERT_TRUE(child.start("cmd", {"/c", "echo oops 1>&2 & exit 5"}, options));
    const std::optional<ChildExit> end = child.waitFor(30s);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 5);
    // Only the first four bytes are compared, since echo's output also holds what follows the
    // word, such as its line ending.
    EXPECT_EQ(read("err.txt").substr(0, 4), "oops");
}

TEST_F(ChildProcessTest, AWaitWithATimeoutLeavesItRunningAndAKillEndsIt) {
    ChildOptions options;
    options.searchPath = true;
    options.input = StreamTarget::discard();
    options.output = StreamTarget::discard();
    ChildProcess child;
    // ping -n 30 runs for about half a minute, long enough to still be running when it is killed.
    ASSERT_TRUE(child.start("cmd", {"/c", "ping -n 30 127.0.0.1"}, options));
    EXPECT_FALSE(child.waitFor(100ms).has_value()) << "still running";
    EXPECT_TRUE(child.running());
    EXPECT_TRUE(processExists(child.id()));
    child.kill();
    EXPECT_FALSE(child.running());
    const std::optional<ChildExit> end = child.waitFor(0ms);
    ASSERT_TRUE(end.has_value());
    // A kill is reported as no exit, with some nonzero signal value; the exact value is not
    // checked.
    EXPECT_FALSE(end->exited);
    EXPECT_NE(end->signal, 0);
    EXPECT_GE(end->cpuSeconds, 0.0);
}

TEST_F(ChildProcessTest, WhatCannotStartIsAFailure) {
    ChildProcess child;
    EXPECT_FALSE(child.start(path("no-such-program.exe"), {}));
    EXPECT_EQ(child.id(), 0);
    EXPECT_FALSE(child.wait().has_value()) << "nothing to wait for";
    ChildOptions options;
    options.workingDirectory = path("missing");
    EXPECT_FALSE(child.start(ECHO_ARGUMENTS_PATH, {}, options));
    // processExists(0) is false, which matches the id 0 that a child that failed to start reports.
    EXPECT_FALSE(processExists(0));
}

TEST(Shell, GivesTheExitCodeAndCollectsTheOutput) {
    std::string output;
    EXPECT_EQ(runShell("echo a& exit 4", &output), 4);
    // cmd's echo keeps no space before "&" and ends its line with CR LF.
    EXPECT_EQ(output, "a\r\n");
    EXPECT_EQ(runShell("exit 0"), 0);
}

} // namespace
