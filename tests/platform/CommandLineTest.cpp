/*
 * Checks the in-place command-line splitter against a table of lines. Spaces separate tokens and
 * tabs do not. A quote that opens a token runs to the next quote or to the end of the line, and
 * quotes inside a token are kept. split counts first, checks that counting left the text alone,
 * then splits into count + 1 null-initialised slots and keeps the first count.
 */
#include "platform/commandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string& line) {
    std::string text = line;
    const std::uint32_t count = platform::countCommandLineArguments(text.c_str());
    EXPECT_EQ(text, line) << "counting must not change the text";
    // The extra slot, past the last argument, is never handed to the comparison.
    std::vector<char*> arguments(count + 1, nullptr);
    EXPECT_EQ(platform::splitCommandLine(text.data(), arguments.data(), count), count);
    return std::vector<std::string>(arguments.begin(), arguments.begin() + count);
}

using Tokens = std::vector<std::string>;

struct Case {
    const char* line;
    Tokens expected;
};

TEST(CommandLine, SplitsLikeTheProcessCommandLine) {
    const Case cases[] = {
        {R"("C:\Program Files\d\player.exe" -x)", {R"(C:\Program Files\d\player.exe)", "-x"}},
        {"player.exe   a    b", {"player.exe", "a", "b"}},
        {R"("" a)", {"", "a"}},
        {R"(player.exe "rest of  the line)", {"player.exe", "rest of  the line"}},
        {"  leading and trailing  ", {"leading", "and", "trailing"}},
        {R"(a"b c" d)", {R"(a"b)", R"(c")", "d"}}, // quotes inside a token are ordinary
        {R"("a"b)", {"a", "b"}},                   // the closing quote ends the token
        {"tab\tis not a separator", {"tab\tis", "not", "a", "separator"}},
        {R"(a "")", {"a", ""}},
        {"\"", {""}},
        {"", {}},
        {"    ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.line), c.expected) << "line: [" << c.line << "]";
}

// With a capacity of 1, only "one" is cut off. The text from offset 4 is still "two three", and
// the second slot stays null.
TEST(CommandLine, StopsAtTheCapacityLeavingTheRestUntouched) {
    std::string text = "one two three";
    char* arguments[2] = {};
    EXPECT_EQ(platform::splitCommandLine(text.data(), arguments, 1), 1u);
    EXPECT_STREQ(arguments[0], "one");
    EXPECT_STREQ(text.c_str() + 4, "two three"); // nothing past the first argument was cut
    EXPECT_EQ(arguments[1], nullptr);
}

// A null line counts as zero arguments and splits into none.
TEST(CommandLine, TreatsNullAsEmpty) {
    EXPECT_EQ(platform::countCommandLineArguments(nullptr), 0u);
    char* arguments[1] = {};
    EXPECT_EQ(platform::splitCommandLine(nullptr, arguments, 1), 0u);
}

} // namespace
