// Environment variables set and removed by tests, as this process and its children see them.

#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// This reads a fresh copy on each call, so it sees every change made since; entries match whole,
// as "NAME=value".
bool listed(const std::string& entry) {
    const std::vector<std::string> variables = testsupport::currentEnvironment();
    return std::find(variables.begin(), variables.end(), entry) != variables.end();
}

TEST(Environment, SetReplacesAndRemoveForgetsAVariable) {
    ASSERT_TRUE(testsupport::setVariable("MD_SUPPORT_TEST", "one"));
    // Setting the same name twice must replace the value, not add a second entry: the list then
    // holds the second value and not the first.
    ASSERT_TRUE(testsupport::setVariable("MD_SUPPORT_TEST", "two"));
    ASSERT_NE(std::getenv("MD_SUPPORT_TEST"), nullptr);
    EXPECT_STREQ(std::getenv("MD_SUPPORT_TEST"), "two");
    EXPECT_TRUE(listed("MD_SUPPORT_TEST=two"));
    EXPECT_FALSE(listed("MD_SUPPORT_TEST=one"));

    EXPECT_TRUE(testsupport::removeVariable("MD_SUPPORT_TEST"));
    // A null from getenv shows that the C runtime's copy forgot the variable too, not just the
    // listed environment.
    EXPECT_EQ(std::getenv("MD_SUPPORT_TEST"), nullptr);
    EXPECT_FALSE(listed("MD_SUPPORT_TEST=two"));
    EXPECT_TRUE(testsupport::removeVariable("MD_SUPPORT_TEST")) << "removing what is not there is no failure";
}

} // namespace
