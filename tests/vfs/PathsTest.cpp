/*
 * Table-driven tests of the path helpers getBaseName, getFileName and replaceExtension, and of the
 * decimal and hex parsers. Each table row gives an input, a size or capacity, and the expected
 * text and result. Output buffers are prefilled with 'x' or a known text, so writes past the given
 * size or on failure would show. One test chains getBaseName and replaceExtension to form an
 * archive name from a program path.
 */
#include "vfs/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vfs;

TEST(Paths, GetBaseNameTakesTheTextBetweenTheLastSeparatorAndTheLastDotAfterIt) {
    struct Case {
        const char* path;
        const char* name;
        bool result;
    };
    const Case cases[] = {
        {"C:\\disk\\player.exe", "player", true},
        {"/usr/local/bin/player.bin", "player", true},
        {"./a.b.c", "a.b", true},
        {"dir.v2/player", "", false}, // the only '.' lies before the last separator
        {"player.exe", "", false},    // no separator
        {"C:\\d\\player", "", false}, // no extension
        {"/dir/.hidden", "", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        char out[32];
        // The 'x' fill shows what each call writes: every failing case still expects an empty
        // string, and "/dir/.hidden" succeeds with an empty name because the dot directly follows
        // the separator.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(getBaseName(c.path, out, sizeof out), c.result) << c.path;
        EXPECT_STREQ(out, c.name) << c.path;
    }
}

TEST(Paths, GetBaseNameNeverWritesPastTheOutputSize) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    // Size 4 holds 3 characters and the terminator, so "abcdefghij" is cut to "abc", and out[4]
    // keeps its 'x'.
    EXPECT_TRUE(getBaseName("/p/abcdefghij.exe", out, 4));
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(out[4], 'x');

    EXPECT_FALSE(getBaseName("/p/a.exe", out, 0));
    EXPECT_EQ(out[0], 'a') << "size 0 writes nothing";
}

TEST(Paths, ReplaceExtensionReplacesAfterTheLastDotOrAppendsWithinTheCapacity) {
    struct Case {
        const char* path;
        std::uint32_t capacity;
        const char* result; // null: fails and leaves the path unchanged
    };
    const Case cases[] = {
        {"a.b.c", 8, "a.b.mdp"},
        {"a.b.c", 7, nullptr}, // needs the terminator after "a.b.mdp"
        {"abc", 9, "abc.mdp"},
        {"abc", 8, nullptr}, // appending asks for one byte more than the result needs
        {"", 6, ".mdp"},
        {"dir.v2/player", 16, "dir.mdp"}, // the last '.' of the whole string, directory included
        {"player.", 11, "player.mdp"},
    };
    for (const Case& c : cases) {
        char buffer[32] = {};
        std::strcpy(buffer, c.path);
        // A failing call must leave the buffer as it was, which the second check compares with the
        // original path.
        const bool ok = replaceExtension(buffer, c.capacity, "mdp");
        EXPECT_EQ(ok, c.result != nullptr) << c.path << " / " << c.capacity;
        EXPECT_STREQ(buffer, c.result ? c.result : c.path) << c.path << " / " << c.capacity;
    }
}

TEST(Paths, GetFileNameCopiesTheLastComponentEvenIntoItsOwnBuffer) {
    struct Case {
        const char* path;
        std::uint32_t outSize;
        const char* name;
    };
    const Case cases[] = {
        {"music\\song.mod", 32, "song.mod"},
        {"a/b\\c/d.txt", 32, "d.txt"},
        {"plain", 32, "plain"},
        {"dir/", 32, ""},
        {"dir/abcdef", 4, "abc"},
        {"dir/abcdef", 1, ""},
    };
    for (const Case& c : cases) {
        char out[32];
        // The name is the text after the last '/' or '\\', whichever comes later, cut to outSize -
        // 1 characters, so outSize 1 gives an empty name.
        EXPECT_TRUE(getFileName(c.path, out, c.outSize)) << c.path;
        EXPECT_STREQ(out, c.name) << c.path;
    }

    // The name lies inside the output buffer itself.
    char inPlace[] = "some/where/name.dat";
    // The source and the destination overlap here: the name is copied to the start of the buffer
    // it came from.
    EXPECT_TRUE(getFileName(inPlace, inPlace, sizeof inPlace));
    EXPECT_STREQ(inPlace, "name.dat");

    char untouched[4] = "abc";
    // Size 0 fails and leaves the buffer's "abc" untouched.
    EXPECT_FALSE(getFileName("x/y", untouched, 0));
    EXPECT_STREQ(untouched, "abc");
}

TEST(Paths, ArchiveNameIsFormedFromTheProgramPath) {
    const auto archiveName = [](const char* program) {
        char name[260];
        (void)getBaseName(program, name, sizeof name); // on failure the name stays empty
        EXPECT_TRUE(replaceExtension(name, sizeof name, "mdp"));
        return std::string(name);
    };
    EXPECT_EQ(archiveName("C:\\disk\\player.exe"), "player.mdp");
    EXPECT_EQ(archiveName("/opt/disk/player.bin"), "player.mdp");
    // getBaseName fails when there is no extension, so ".mdp" is appended to the empty name.
    EXPECT_EQ(archiveName("/opt/disk/player"), ".mdp") << "a program path without extension has no base";
}

TEST(Paths, NumberParsersStopAtTheFirstForeignCharacter) {
    EXPECT_EQ(parseDecimal("256"), 256);
    EXPECT_EQ(parseDecimal("-42xyz"), -42);
    EXPECT_EQ(parseDecimal("12:34"), 12);
    EXPECT_EQ(parseDecimal(""), 0);
    // 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1.
    EXPECT_EQ(parseDecimal("4294967297"), 1) << "the low 32 bits of a 64-bit accumulation";
    EXPECT_EQ(parseDecimal64("140737488355328"), 140737488355328ull);

    EXPECT_EQ(parseHex("0x1000"), 0x1000u);
    EXPECT_EQ(parseHex("0XfFaA"), 0xFFAAu);
    EXPECT_EQ(parseHex("7fffDEADbeef0123g"), 0x7FFFDEADBEEF0123ull) << "64 bits, stops at 'g'";
    EXPECT_EQ(parseHex("0"), 0u);
    // A bare "0x" prefix gives 0, and a leading 'x' without a '0' stops the parse at once.
    EXPECT_EQ(parseHex("0x"), 0u);
    EXPECT_EQ(parseHex("x12"), 0u);
}
