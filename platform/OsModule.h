#pragma once
// The operating-system module "QVOS": the library's clock, the process's arguments and
// environment, and the alertable yield that lets completion routines of file requests run.

#include "platform/LibraryModule.h"

#include <cstdint>

namespace platform {

// The process's arguments and environment. The vectors end with a null pointer; the strings
// belong to the OS module and stay valid until it stops.
struct ProcessArguments {
    std::uint32_t argumentCount = 0;
    std::uint32_t environmentCount = 0;
    char** arguments = nullptr;   // argument 0 names the program
    char** environment = nullptr; // "NAME=value" strings
    std::uint32_t reserved = 0;
    void* moduleInstance = nullptr; // the address the executable is loaded at
    void* consoleWindow = nullptr;  // non-null when a terminal is attached; never dereferenced
};

class OsModule : public LibraryModule {
  public:
    constexpr OsModule() : LibraryModule(1, "QVOS") {}
    // Frees what the record holds, as stop() does.
    ~OsModule() override;

    // Starts the clock and records the module instance and the console; the record is empty
    // until the first processArguments. Always true.
    bool start() override;
    // Frees the record's strings and vectors; the next processArguments takes them anew. Always
    // true.
    bool stop() override;

    // The record, filled on the first call after start or stop with the kernel's argument vector
    // and a snapshot of the environment. Argument 0 is never missing: when the process has no
    // arguments or argument 0 is empty, it is the executable's path (at most 255 characters).
    // When memory runs out, the arguments fall back to that path alone and the environment is
    // empty; the record is never left with null vectors.
    const ProcessArguments& processArguments();
    // As above, but the arguments are split from the command-line text `commandLine` (see
    // splitCommandLine). A record already filled is returned as it is.
    const ProcessArguments& processArguments(const char* commandLine);

    // Microseconds since start; 0 before the first start.
    [[nodiscard]] std::uint64_t microseconds() const;

    [[nodiscard]] std::uint32_t timerPeriod() const { return timerPeriod_; }       // milliseconds
    [[nodiscard]] std::uint64_t clockFrequency() const { return clockFrequency_; } // ticks per second
    [[nodiscard]] float microsecondsPerTick() const { return microsecondsPerTick_; }
    [[nodiscard]] float millisecondsPerTick() const { return millisecondsPerTick_; }

    // The process's instance: registered by the library's static lifetime before any other static
    // object is constructed, and never destroyed.
    [[nodiscard]] static OsModule& instance();

  private:
    bool copyCommandLine(const char* text, std::uint64_t bytes);
    char** allocateArguments(std::uint32_t count);
    void completeArguments();
    void takeEnvironment();
    void releaseRecord();
    void dropRecordOfShutDownAllocator();

    std::uint32_t timerPeriod_ = 0;
    std::uint64_t clockFrequency_ = 0;
    float microsecondsPerTick_ = 0.0f;
    float millisecondsPerTick_ = 0.0f;
    std::uint64_t startCount_ = 0;

    ProcessArguments record_;
    char* commandLine_ = nullptr;      // the arguments' text, tag 0
    char* environmentBlock_ = nullptr; // the environment's strings, tag 0
    char moduleFileName_[256] = {};
    // Used when the vectors cannot be allocated, so that readers never meet a null vector.
    char* fallbackArguments_[2] = {};
    char* emptyEnvironment_[1] = {};
};

// The process's arguments and environment (OsModule::processArguments of the process's module).
[[nodiscard]] const ProcessArguments& getProcessArguments();

// Runs the completion routines queued for the calling thread; returns the microseconds spent.
std::uint32_t yieldAlertable();

// Microseconds since the OS module started.
[[nodiscard]] std::uint64_t libraryMicroseconds();

} // namespace platform
