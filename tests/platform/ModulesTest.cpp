/*
 * Tests the module registry: LibraryModule subclasses with a priority and an id are registered,
 * startModules calls start on each in ascending priority, keeping registration order among equal
 * priorities, and stopModules calls stop in the reverse order. The kStarted flag records which
 * modules started: a failed start leaves it clear so the module is not stopped, and a failed stop
 * leaves it set so the module is not started again. The OS module, id QVOS with priority 1, is
 * registered at start-up, and Registration unregisters each test module when it goes out of scope
 * so later tests see only it.
 */
#include "platform/LibraryModule.h"
#include "platform/OsModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::LibraryModule;

// Appends "+id" on start and "-id" on stop to a shared log.
class TestModule : public LibraryModule {
  public:
    // startResult and stopResult let a test make start or stop report failure.
    TestModule(std::uint8_t priority, const char* id, std::vector<std::string>& log, bool startResult = true,
               bool stopResult = true)
        : LibraryModule(priority, id), log_(log), startResult_(startResult), stopResult_(stopResult) {}

    // The entry is logged before the result is returned, so a failed start or stop still appears
    // in the log.
    bool start() override {
        log_.push_back(std::string("+") + id);
        return startResult_;
    }
    bool stop() override {
        log_.push_back(std::string("-") + id);
        return stopResult_;
    }

  private:
    std::vector<std::string>& log_;
    bool startResult_;
    bool stopResult_;
};

// Keeps a module registered for its own lifetime, so that the process's registry (which holds
// the OS module) is as before for the next test. Declared after the module it registers.
class Registration {
  public:
    // Must be declared after the module, so that by reverse destruction order it unregisters
    // before the module is destroyed.
    explicit Registration(LibraryModule& module) : module_(module) {
        EXPECT_TRUE(platform::registerModule(&module));
    }
    ~Registration() { platform::unregisterModule(&module_); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

  private:
    LibraryModule& module_;
};

TEST(Modules, StartInPriorityOrderKeepingRegistrationOrderAndStopInReverse) {
    std::vector<std::string> log;
    // Priorities 2, 1, 1: both priority-1 modules start first in registration order, then TWO_,
    // and stopping runs exactly backwards.
    TestModule two(2, "TWO_", log), oneA(1, "ONEA", log), oneB(1, "ONEB", log);
    Registration registerTwo(two), registerOneA(oneA), registerOneB(oneB);
    platform::startModules();
    // The OS module (priority 1, registered at start-up) starts first; it does not log.
    EXPECT_EQ(log, (std::vector<std::string>{"+ONEA", "+ONEB", "+TWO_"}));
    EXPECT_TRUE(platform::OsModule::instance().flags & LibraryModule::kStarted);
    EXPECT_TRUE(two.flags & LibraryModule::kStarted);
    log.clear();
    platform::stopModules();
    EXPECT_EQ(log, (std::vector<std::string>{"-TWO_", "-ONEB", "-ONEA"}));
    EXPECT_EQ(two.flags & LibraryModule::kStarted, 0);
    EXPECT_EQ(platform::OsModule::instance().flags & LibraryModule::kStarted, 0);
}

TEST(Modules, AModuleWhoseStartFailsIsNotStopped) {
    std::vector<std::string> log;
    // BAD_ returns false from start, so its kStarted stays clear and only GOOD is stopped.
    TestModule good(3, "GOOD", log), bad(3, "BAD_", log, false);
    Registration registerGood(good), registerBad(bad);
    platform::startModules();
    EXPECT_EQ(bad.flags & LibraryModule::kStarted, 0);
    log.clear();
    platform::stopModules();
    EXPECT_EQ(log, (std::vector<std::string>{"-GOOD"}));
}

TEST(Modules, AModuleWhoseStopFailsStaysStartedAndIsNotStartedTwice) {
    std::vector<std::string> log;
    TestModule stubborn(3, "STUB", log, true, false);
    Registration registerStubborn(stubborn);
    // The failed stop leaves kStarted set, so the second startModules skips the module and the log
    // shows one start and one stop.
    platform::startModules();
    platform::stopModules();
    EXPECT_TRUE(stubborn.flags & LibraryModule::kStarted);
    platform::startModules();
    EXPECT_EQ(log, (std::vector<std::string>{"+STUB", "-STUB"}));
    platform::stopModules();
}

TEST(Modules, RegistryRefusesNullAndDuplicatesAndForgetsUnregisteredModules) {
    std::vector<std::string> log;
    TestModule once(3, "ONCE", log);
    ASSERT_TRUE(platform::registerModule(&once));
    // A module already registered and a null pointer are both refused; a second unregister returns
    // false, and an unregistered module is neither started nor stopped.
    EXPECT_FALSE(platform::registerModule(&once));
    EXPECT_FALSE(platform::registerModule(nullptr));
    EXPECT_TRUE(platform::unregisterModule(&once));
    EXPECT_FALSE(platform::unregisterModule(&once));
    platform::startModules();
    EXPECT_TRUE(log.empty());
    platform::stopModules();
}

TEST(OsModuleRegistration, IsRegisteredAtStartUpWithItsIdAndPriority) {
    platform::OsModule& os = platform::OsModule::instance();
    EXPECT_STREQ(os.id, "QVOS");
    EXPECT_EQ(os.priority, 1);
    // Registered already: a second registration is refused.
    EXPECT_FALSE(platform::registerModule(&os));
}

} // namespace
