/*
 * Tests the code page conversions against Windows-1252. MultiByteToWideChar with CP_THREAD_ACP
 * maps each byte to one UTF-16 unit, and windows1252ToUtf8 reads every byte through the code page.
 * mixedTextToUtf8 keeps well-formed UTF-8 sequences and reads every other byte as Windows-1252. In
 * every path, bytes the code page leaves undefined keep their value.
 */
#include "host/text/codePage.h"

#include <gtest/gtest.h>

#include <string>

using host::text::CP_THREAD_ACP;
using host::text::MultiByteToWideChar;
using host::text::WCHAR;

TEST(CodePage, MapsWindows1252BytesToUnicode) {
    struct Case {
        unsigned char byte;
        char16_t expected;
    };
    const Case cases[] = {
        {'A', u'A'},    {0x80, u'\u20AC'}, {0x85, u'\u2026'}, {0x8A, u'\u0160'}, {0x99, u'\u2122'},
        {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
        // The five bytes the code page leaves undefined keep their value.
        {0x81, u'\u0081'}, {0x8D, u'\u008D'}, {0x8F, u'\u008F'}, {0x90, u'\u0090'}, {0x9D, u'\u009D'},
    };
    for (const Case& c : cases) {
        const char text[2] = {char(c.byte), 0};
        WCHAR out[2] = {};
        // With length -1 the terminating NUL is converted too, so a single byte gives 2 units.
        ASSERT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, out, 2), 2) << int(c.byte);
        EXPECT_EQ(out[0], c.expected) << "byte 0x" << std::hex << int(c.byte);
        EXPECT_EQ(out[1], u'\0');
    }
}

TEST(CodePage, ReportsTheSizeNeededAndRefusesSmallBuffers) {
    // A null output with size 0 asks for the size needed. It is 6 for "title" at length -1, which
    // includes the NUL, and 3 for an explicit length of 3, where no NUL is added.
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, "title", -1, nullptr, 0), 6);
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, "title", 3, nullptr, 0), 3);
    WCHAR small[3];
    // A 3-unit buffer cannot hold the 6 units needed, so the call returns 0 rather than a cut
    // result.
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, "title", -1, small, 3), 0);
    WCHAR exact[3];
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, "title", 3, exact, 3), 3);
    EXPECT_EQ(std::u16string(exact, 3), u"tit");
}

TEST(CodePage, ReadsEveryByteOfWindows1252TextInTheCodePage) {
    struct Case {
        std::string in;
        std::string expected;
    };
    // Every byte is read through the code page, even where the bytes form valid UTF-8, as the
    // third case shows. This is what separates it from mixedTextToUtf8.
    const Case cases[] = {
        {"Night Drive", "Night Drive"},
        {"Caf\xe9 \x80 \x93Neon\x94", "Caf\u00e9 \u20ac \u201cNeon\u201d"},
        {"Caf\xc3\xa9", "Caf\u00c3\u00a9"}, // two code-page characters, as the window shows them
        {"\x81\x9d", "\u0081\u009d"},       // undefined: keep their value
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::text::windows1252ToUtf8(c.in), c.expected) << c.in;
}

TEST(CodePage, ReadsMixedTextAsUtf8WhereWellFormedAndWindows1252Elsewhere) {
    struct Case {
        std::string in;
        std::string expected;
    };
    // Ill-formed sequences, namely a cut-short lead byte, an overlong form and an encoded
    // surrogate, fall back to reading each byte as Windows-1252.
    const Case cases[] = {
        {"plain", "plain"},
        {"High Score \xe9t\xe9", "High Score \u00e9t\u00e9"},               // Windows-1252 only
        {"/home/jos\xc3\xa9/d.mdp", "/home/jos\u00e9/d.mdp"},               // UTF-8 only
        {"/home/jos\xc3\xa9: \x80 \x93", "/home/jos\u00e9: \u20ac \u201c"}, // both in one message
        {"\xc3", "\u00c3"},                                                 // a sequence cut short
        {"\xc0\xaf", "\u00c0\u00af"},                                       // an overlong form
        {"\xed\xa0\x80", "\u00ed\u00a0\u20ac"},                             // a surrogate
        {"\xf0\x9f\x8e\xb5", "\U0001F3B5"},                                 // four bytes
        {"\x81", "\u0081"},                                                 // undefined: keeps its value
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::text::mixedTextToUtf8(c.in), c.expected) << c.in;
}
