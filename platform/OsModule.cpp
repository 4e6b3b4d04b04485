#include "platform/OsModule.h"

#include "host/os/AlertQueue.h"
#include "host/os/clock.h"
#include "host/os/process.h"
#include "platform/commandLine.h"
#include "platform/memory.h"

#include <cstring>
#include <string>

namespace platform {

namespace {

// The process's module lives in constant-initialised storage: it exists before any static
// constructor runs, and it is never destroyed, so its place in the exit order cannot matter.
union OsModuleStorage {
    constexpr OsModuleStorage() : module() {}
    ~OsModuleStorage() {}
    OsModule module;
};
constinit OsModuleStorage gOsModuleStorage;

} // namespace

OsModule& OsModule::instance() {
    return gOsModuleStorage.module;
}

OsModule::~OsModule() {
    releaseRecord();
}

bool OsModule::start() {
    releaseRecord(); // a start without a stop in between must not lose the old blocks

    // Linux timers need no raising; the period is recorded as the finest one.
    timerPeriod_ = host::os::kTimerPeriodMilliseconds;

    clockFrequency_ = host::os::kClockTicksPerSecond;
    microsecondsPerTick_ = float(1'000'000.0 / double(clockFrequency_));
    millisecondsPerTick_ = float(1'000.0 / double(clockFrequency_));
    startCount_ = host::os::monotonicNanoseconds();

    record_ = ProcessArguments{};
    record_.moduleInstance = host::os::executableBase();
    record_.consoleWindow = host::os::consoleHandle();
    return true;
}

bool OsModule::stop() {
    releaseRecord();
    return true;
}

void OsModule::releaseRecord() {
    if (record_.arguments != fallbackArguments_)
        memFree(record_.arguments);
    if (record_.environment != emptyEnvironment_)
        memFree(record_.environment);
    memFree(commandLine_);
    memFree(environmentBlock_);
    commandLine_ = nullptr;
    environmentBlock_ = nullptr;
    record_.arguments = nullptr;
    record_.environment = nullptr;
    record_.argumentCount = 0;
    record_.environmentCount = 0;
}

// A record built on blocks of an allocator that has since shut down points into a released heap:
// forget it (memFree ignores such blocks), so that the next call builds a fresh one.
void OsModule::dropRecordOfShutDownAllocator() {
    if (record_.environment && !memIsRunning())
        releaseRecord();
}

std::uint64_t OsModule::microseconds() const {
    if (clockFrequency_ == 0)
        return 0;
    // In double: the clock ticks in nanoseconds, and a float product would lose whole
    // microseconds after 16 ms of running.
    const std::uint64_t ticks = host::os::monotonicNanoseconds() - startCount_;
    return std::uint64_t(double(ticks) * double(microsecondsPerTick_));
}

const ProcessArguments& OsModule::processArguments() {
    dropRecordOfShutDownAllocator();
    if (record_.environment)
        return record_;
    const std::string block = host::os::argumentBlock();
    if (copyCommandLine(block.data(), block.size())) {
        // Each argument ends with a zero byte; a last one without (the process rewrote its
        // argument area) ends at the copy's terminator.
        std::uint32_t count = 0;
        for (char c : block)
            count += c == '\0';
        if (!block.empty() && block.back() != '\0')
            ++count;
        if (char** arguments = allocateArguments(count)) {
            char* at = commandLine_;
            for (std::uint32_t i = 0; i < count; ++i) {
                arguments[i] = at;
                at += std::strlen(at) + 1;
            }
        }
    }
    completeArguments();
    takeEnvironment();
    return record_;
}

const ProcessArguments& OsModule::processArguments(const char* commandLine) {
    dropRecordOfShutDownAllocator();
    if (record_.environment)
        return record_;
    const char* text = commandLine ? commandLine : "";
    if (copyCommandLine(text, std::strlen(text))) {
        const std::uint32_t count = countCommandLineArguments(commandLine_);
        if (char** arguments = allocateArguments(count))
            splitCommandLine(commandLine_, arguments, count);
    }
    completeArguments();
    takeEnvironment();
    return record_;
}

bool OsModule::copyCommandLine(const char* text, std::uint64_t bytes) {
    if (bytes >= UINT32_MAX)
        return false;
    commandLine_ = static_cast<char*>(memAlloc(std::uint32_t(bytes + 1), kTagRaw));
    if (!commandLine_)
        return false;
    std::memcpy(commandLine_, text, bytes);
    commandLine_[bytes] = '\0';
    return true;
}

// A zeroed vector for `count` arguments and the terminator, with room for argument 0 even when
// there is none; null when it cannot be allocated.
char** OsModule::allocateArguments(std::uint32_t count) {
    const std::uint64_t bytes = (std::uint64_t(count == 0 ? 1 : count) + 1) * sizeof(char*);
    if (bytes > UINT32_MAX)
        return nullptr;
    auto* arguments = static_cast<char**>(memAlloc(std::uint32_t(bytes), kTagRaw));
    if (!arguments)
        return nullptr;
    std::memset(arguments, 0, bytes);
    record_.arguments = arguments;
    record_.argumentCount = count;
    return arguments;
}

// Supplies argument 0 where it is missing or empty, and the fallback vector where none could be
// allocated.
void OsModule::completeArguments() {
    if (!record_.arguments) {
        memFree(commandLine_);
        commandLine_ = nullptr;
        fallbackArguments_[0] = nullptr;
        fallbackArguments_[1] = nullptr;
        record_.arguments = fallbackArguments_;
        record_.argumentCount = 0;
    }
    if (record_.argumentCount == 0 || record_.arguments[0][0] == '\0') {
        // At most 255 characters and the terminator.
        host::os::executablePath(moduleFileName_, sizeof moduleFileName_);
        record_.arguments[0] = moduleFileName_;
        if (record_.argumentCount == 0)
            record_.argumentCount = 1;
    }
}

// Copies the environment as it is now into one block, so that later setenv calls neither change
// nor invalidate the record.
void OsModule::takeEnvironment() {
    char** variables = host::os::environmentVector();
    std::uint64_t bytes = 1; // the block's closing empty string
    std::uint32_t count = 0;
    for (char** variable = variables; variable && *variable; ++variable) {
        bytes += std::strlen(*variable) + 1;
        ++count;
    }
    const std::uint64_t vectorBytes = (std::uint64_t(count) + 1) * sizeof(char*);
    char* block = nullptr;
    char** vector = nullptr;
    if (bytes <= UINT32_MAX && vectorBytes <= UINT32_MAX) {
        block = static_cast<char*>(memAlloc(std::uint32_t(bytes), kTagRaw));
        vector = static_cast<char**>(memAlloc(std::uint32_t(vectorBytes), kTagRaw));
    }
    if (!block || !vector) {
        memFree(block);
        memFree(vector);
        emptyEnvironment_[0] = nullptr;
        record_.environment = emptyEnvironment_;
        record_.environmentCount = 0;
        return;
    }
    char* at = block;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t length = std::strlen(variables[i]) + 1;
        std::memcpy(at, variables[i], length);
        vector[i] = at;
        at += length;
    }
    *at = '\0';
    vector[count] = nullptr;
    environmentBlock_ = block;
    record_.environment = vector;
    record_.environmentCount = count;
}

const ProcessArguments& getProcessArguments() {
    return OsModule::instance().processArguments();
}

std::uint64_t libraryMicroseconds() {
    return OsModule::instance().microseconds();
}

std::uint32_t yieldAlertable() {
    const std::uint64_t before = libraryMicroseconds();
    host::os::runAlertable();
    const std::uint64_t after = libraryMicroseconds();
    return std::uint32_t(after - before);
}

} // namespace platform
