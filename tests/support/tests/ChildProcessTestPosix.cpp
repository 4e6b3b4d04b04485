// Child processes on POSIX systems, started through the shell: exit codes, signals, working
// directories, environments, redirected streams, timeouts and kills.

#include "tests/support/childProcess.h"
#include "tests/support/temporaryFiles.h"

#include <gtest/gtest.h>

#include <csignal>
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
    // An empty dir_ means makeTemporaryDirectory failed; every test writes under it, so none runs
    // without it.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    [[nodiscard]] std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // A missing file reads as empty text: the stream fails to open and the insertion copies
    // nothing.
    [[nodiscard]] std::string read(const std::string& name) const {
        std::ifstream in(path(name));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Starts "sh -c <script>".
    bool startShell(ChildProcess& child, const std::string& script, ChildOptions options = {}) {
        // "sh" is a bare name, so it has to be found by a search of PATH.
        options.searchPath = true;
        return child.start("sh", {"-c", script}, options);
    }

    // Each fixture instance gets its own folder under the system temporary folder; empty on
    // failure, which SetUp checks.
    std::string dir_ = makeTemporaryDirectory("support-test");
};

TEST_F(ChildProcessTest, RunsInItsFolderWithItsEnvironmentAndStreams) {
    ChildOptions options;
    options.workingDirectory = dir_;
    // This replaces the whole environment: HOME is absent, so the script's [$HOME] prints as empty
    // brackets.
    options.environment = std::vector<std::string>{"MD_CHILD=given", "PATH=/usr/bin:/bin"};
    options.input = StreamTarget::discard();
    options.output = StreamTarget::file(path("out.txt"));
    options.error = StreamTarget::file(path("err.txt"));
    ChildProcess child;
    // cat copies the discarded input, so it ends at once and adds nothing; exit 3 gives the code
    // checked below.
    ASSERT_TRUE(startShell(child, "pwd; echo \"[$MD_CHILD][$HOME]\"; cat; echo oops >&2; exit 3", options));
    EXPECT_TRUE(child.running());
    EXPECT_NE(child.id(), 0);
    const std::optional<ChildExit> end = child.wait();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 3);
    EXPECT_EQ(end->signal, 0);
    EXPECT_FALSE(child.running());
    // The expected folder is canonical(dir_), so a temporary folder reached through a symbolic
    // link still compares equal to what pwd prints.
    EXPECT_EQ(read("out.txt"), std::filesystem::canonical(dir_).string() + "\n[given][]\n")
        << "only the environment given, and no input";
    EXPECT_EQ(read("err.txt"), "oops\n");
    EXPECT_EQ(child.wait()->code, 3) << "an ended child answers again";
}

TEST_F(ChildProcessTest, ReportsTheSignalThatEndedIt) {
    ChildProcess child;
    // $$ is the shell itself, so it ends by SIGTERM and has no exit code.
    ASSERT_TRUE(startShell(child, "kill -TERM $$"));
    const std::optional<ChildExit> end = child.wait();
    ASSERT_TRUE(end.has_value());
    EXPECT_FALSE(end->exited);
    EXPECT_EQ(end->signal, SIGTERM);
}

TEST_F(ChildProcessTest, AWaitWithATimeoutLeavesItRunningAndAKillEndsIt) {
    ChildProcess child;
    // exec makes sleep the child itself, so the kill and its signal reach sleep and not a shell
    // above it.
    ASSERT_TRUE(startShell(child, "exec sleep 30"));
    EXPECT_FALSE(child.waitFor(100ms).has_value()) << "still running";
    EXPECT_TRUE(child.running());
    EXPECT_TRUE(processExists(child.id()));
    child.kill();
    EXPECT_FALSE(child.running());
    // running() is already false, so even a zero timeout must find the ended child.
    const std::optional<ChildExit> end = child.waitFor(0ms);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->signal, SIGKILL);
}

TEST_F(ChildProcessTest, AskingToStopEndsIt) {
    ChildProcess child;
    ASSERT_TRUE(startShell(child, "exec sleep 30"));
    // The end checked below is SIGTERM, so the request arrives as that signal.
    ASSERT_TRUE(askToStop(child.id()));
    const std::optional<ChildExit> end = child.waitFor(10s);
    ASSERT_TRUE(end.has_value()) << "it did not stop";
    EXPECT_EQ(end->signal, SIGTERM);
}

TEST_F(ChildProcessTest, WhatCannotStartIsAFailure) {
    ChildProcess child;
    EXPECT_FALSE(child.start(path("no-such-program"), {}));
    EXPECT_EQ(child.id(), 0);
    EXPECT_FALSE(child.wait().has_value()) << "nothing to wait for";
    ChildOptions options;
    // A missing working folder makes start fail even though sh itself exists.
    options.workingDirectory = path("missing");
    EXPECT_FALSE(startShell(child, "exit 0", options));
}

TEST(Shell, GivesTheExitCodeAndCollectsTheOutput) {
    std::string output;
    // printf has no trailing newline here: the output is collected byte for byte, with no line
    // ending added.
    EXPECT_EQ(runShell("printf 'a\\nb'; exit 4", &output), 4);
    EXPECT_EQ(output, "a\nb");
    EXPECT_EQ(runShell("exit 0"), 0);
    EXPECT_EQ(runShell("kill -KILL $$"), -1) << "a signal's end is no exit code";
}

} // namespace
