// What mdtool prints for file names on POSIX systems, whose names are bytes: names that are not
// UTF-8 and names with control characters.

#include "messageText.h"

#include <gtest/gtest.h>

namespace {

using namespace tooltest;

TEST_F(MessageText, FileNamesInEitherEncodingAndControlCharactersAreShownReadably) {
    write("\xe9t\xe9.mod", "not a song");
    write("jos\u00e9.mod", "not a song either");
    write("bell\x07\x1b[2J.mod", "nor this");
    const Result probe = mdtool({"probe", "\xe9t\xe9.mod", "jos\u00e9.mod", "bell\x07\x1b[2J.mod"});
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_TRUE(contains(probe.err, "mdtool: \u00e9t\u00e9.mod: not a module")) << probe.err;
    EXPECT_TRUE(contains(probe.err, "mdtool: jos\u00e9.mod: not a module")) << probe.err;
    EXPECT_TRUE(contains(probe.err, "mdtool: bell\\x07\\x1B[2J.mod: not a module")) << probe.err;
}

} // namespace
