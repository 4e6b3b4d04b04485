#include "platform/OsModule.h"

#include "host/os/AlertQueue.h"
#include "platform/LibraryModule.h"
#include "platform/memory.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::OsModule;
using platform::ProcessArguments;

std::vector<std::string> argumentsOf(const ProcessArguments& record) {
    std::vector<std::string> arguments;
    for (char** argument = record.arguments; *argument; ++argument)
        arguments.emplace_back(*argument);
    EXPECT_EQ(arguments.size(), record.argumentCount);
    return arguments;
}

const char* findVariable(const ProcessArguments& record, const char* name) {
    const std::size_t length = std::strlen(name);
    for (char** variable = record.environment; *variable; ++variable)
        if (std::strncmp(*variable, name, length) == 0 && (*variable)[length] == '=')
            return *variable + length + 1;
    return nullptr;
}

// The kernel's own answer, read here rather than through the module under test.
std::string executablePath() {
    return testsupport::programPath().substr(0, 255);
}

TEST(OsModule, StartSetsTheClockAndTheTimerPeriod) {
    OsModule os;
    EXPECT_EQ(os.microseconds(), 0u); // not started
    ASSERT_TRUE(os.start());
    EXPECT_EQ(os.timerPeriod(), 1u);
    EXPECT_EQ(os.clockFrequency(), 1'000'000'000u);
    EXPECT_FLOAT_EQ(os.microsecondsPerTick(), 0.001f);
    EXPECT_FLOAT_EQ(os.millisecondsPerTick(), 0.000001f);
    std::this_thread::sleep_for(std::chrono::microseconds(3000));
    const std::uint64_t elapsed = os.microseconds();
    EXPECT_GE(elapsed, 3000u);
    EXPECT_LT(elapsed, 10'000'000u);
    EXPECT_NE(os.processArguments().moduleInstance, nullptr);
    EXPECT_TRUE(os.stop());
}

TEST(OsModule, ProcessArgumentsAreThoseOfThisProcess) {
    platform::startModules();
    const ProcessArguments& record = platform::getProcessArguments();
    ASSERT_NE(record.arguments, nullptr);
    ASSERT_GE(record.argumentCount, 1u);
    EXPECT_STREQ(record.arguments[0], testsupport::programName());
    EXPECT_EQ(platform::memBlockTag(record.arguments), 0u);
    const std::vector<std::string> arguments = argumentsOf(record);

    const auto variables = std::uint32_t(testsupport::currentEnvironment().size());
    EXPECT_EQ(record.environmentCount, variables);
    EXPECT_EQ(record.environment[record.environmentCount], nullptr);
    EXPECT_EQ(record.reserved, 0u);
    // Parsed once: the same record comes back.
    EXPECT_EQ(platform::getProcessArguments().arguments, record.arguments);
    platform::stopModules();
}

TEST(OsModule, EnvironmentIsASnapshotTakenAtTheFirstCall) {
    ASSERT_TRUE(testsupport::setVariable("MD_OS_MODULE_TEST", "before"));
    OsModule os;
    ASSERT_TRUE(os.start());
    const ProcessArguments& record = os.processArguments();
    EXPECT_STREQ(findVariable(record, "MD_OS_MODULE_TEST"), "before");
    ASSERT_TRUE(testsupport::setVariable("MD_OS_MODULE_TEST", "after"));
    EXPECT_STREQ(findVariable(os.processArguments(), "MD_OS_MODULE_TEST"), "before");
    // A stop forgets the record; the next call takes the environment anew.
    ASSERT_TRUE(os.stop());
    EXPECT_STREQ(findVariable(os.processArguments(), "MD_OS_MODULE_TEST"), "after");
    testsupport::removeVariable("MD_OS_MODULE_TEST");
    os.stop();
}

struct CommandLineCase {
    const char* line;
    std::vector<std::string> expected; // "*" stands for the executable's path
};

TEST(OsModule, ArgumentsFromACommandLineText) {
    const std::string self = executablePath();
    ASSERT_FALSE(self.empty());
    const CommandLineCase cases[] = {
        {R"("C:\Program Files\d\player.exe" -x)", {R"(C:\Program Files\d\player.exe)", "-x"}},
        {"player.exe   a    b", {"player.exe", "a", "b"}},
        {R"("" a)", {"*", "a"}}, // empty argument 0: the executable's path
        {"   ", {"*"}},          // no argument at all: the path alone
        {"", {"*"}},
        {R"(p "x  y)", {"p", "x  y"}}, // unclosed quote
    };
    const std::uint32_t liveBefore = platform::memStatistics().liveBlocks;
    OsModule os;
    ASSERT_TRUE(os.start());
    for (const CommandLineCase& c : cases) {
        std::vector<std::string> expected = c.expected;
        for (std::string& argument : expected)
            if (argument == "*")
                argument = self;
        EXPECT_EQ(argumentsOf(os.processArguments(c.line)), expected) << "line: [" << c.line << "]";
        ASSERT_TRUE(os.stop());
        // Everything the record held went back to the allocator.
        EXPECT_EQ(platform::memStatistics().liveBlocks, liveBefore);
    }
}

// Remembers the thread it ran on and sleeps a little, so the yield has time to measure.
struct Probe {
    std::thread::id ranOn;
    int runs = 0;
};

void probe(void* context) {
    auto* self = static_cast<Probe*>(context);
    self->ranOn = std::this_thread::get_id();
    ++self->runs;
    std::this_thread::sleep_for(std::chrono::microseconds(2000));
}

TEST(OsModule, YieldRunsTheCallersCompletionRoutinesAndReportsTheTimeSpent) {
    platform::startModules();
    Probe result;
    const host::os::AlertQueueRef queue = host::os::currentAlertQueue();
    std::thread([&] { EXPECT_TRUE(host::os::post(queue, probe, &result)); }).join();
    EXPECT_EQ(result.runs, 0);
    const std::uint32_t spent = platform::yieldAlertable();
    EXPECT_EQ(result.runs, 1);
    EXPECT_EQ(result.ranOn, std::this_thread::get_id());
    EXPECT_GE(spent, 2000u);
    EXPECT_LT(spent, 5'000'000u);
    EXPECT_LT(platform::yieldAlertable(), 1'000'000u); // nothing queued; a wrapped difference would be huge
    platform::stopModules();
}

} // namespace

namespace {

class NullModule : public platform::LibraryModule {
  public:
    NullModule() : LibraryModule(5, "NULL") {}
    bool start() override { return true; }
    bool stop() override { return true; }
};

TEST(OsModule, RecordAndRegistryStaySafeOnceTheAllocatorHasShutDown) {
    // In a child process: the allocator shuts down early, then the process exits through the
    // library's own exit path, which unregisters and stops the OS module.
    EXPECT_EXIT(
        {
            NullModule extra;
            bool ok = platform::registerModule(&extra);
            platform::startModules();
            ok = ok && platform::getProcessArguments().environmentCount > 0;
            platform::memShutdown();
            // The old record lived in the released heap; a new one is built without the allocator.
            const ProcessArguments& late = platform::getProcessArguments();
            ok = ok && late.argumentCount == 1 && late.arguments[0] == executablePath() &&
                 late.arguments[1] == nullptr && late.environmentCount == 0 && late.environment[0] == nullptr;
            ok = ok && !platform::unregisterModule(&extra); // the registry went with the heap
            platform::stopModules();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
