#include "platform/formatText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

namespace {

using platform::formatText;

using Argument = std::variant<std::monostate, int, long long, std::uint64_t, double, const char*>;

struct Row {
    const char* format;
    Argument argument;
    const char* expected;
};

// Formats one row into a buffer of `capacity` bytes (or only counts when `buffer` is null).
std::uint32_t formatRow(char* buffer, std::uint32_t capacity, const char* format, const Argument& argument) {
    return std::visit(
        [&](auto value) {
            if constexpr (std::is_same_v<decltype(value), std::monostate>)
                return formatText(buffer, capacity, format);
            else
                return formatText(buffer, capacity, format, value);
        },
        argument);
}

TEST(FormatText, ConvertsEveryDirective) {
    const Row rows[] = {
        // Plain text, '%' and unknown directive characters.
        {"plain text", {}, "plain text"},
        {"100%%", {}, "100%"},
        {"%5%|", {}, "%|"},
        {"%ld", 3, "d"}, // 'l' ends the directive and is dropped; the argument stays unread
        {"%ld%d", 3, "d3"},
        {"ab%", {}, "ab"}, // a directive cut by the end of the format
        // Hexadecimal and binary: unsigned, never grouped.
        {"%08X", 0x1A2B, "00001A2B"},
        {"%08x", 0x1A2B, "00001a2b"},
        {"%X", static_cast<int>(0xDEADBEEF), "DEADBEEF"},
        {"%x", -1, "ffffffff"},
        {"%,X", 0x12345, "12345"},
        // 64-bit hexadecimal, upper-case.
        {"%H", std::uint64_t{0}, "0"},
        {"%H", std::uint64_t{0xDEADBEEF}, "DEADBEEF"},
        {"%H", ~std::uint64_t{0}, "FFFFFFFFFFFFFFFF"},
        {"%016H", std::uint64_t{0x7F12345678A0}, "00007F12345678A0"},
        {"%16H", std::uint64_t{0xABC}, "             ABC"},
        {"%-6H|", std::uint64_t{0x1F}, "1F    |"},
        {"%,H", std::uint64_t{0x123456789}, "123456789"},
        {"%b", 5, "101"},
        {"%b", 0, "0"},
        {"%b", -1, "11111111111111111111111111111111"},
        // 32-bit decimal.
        {"%d", -5, "-5"},
        {"%d", 0, "0"},
        {"%d", INT_MIN, "-2147483648"},
        {"%ud", -1, "4294967295"},
        {"%,d", 1234567, "1,234,567"},
        {"%,d", 123456, "123,456"},
        {"%,d", 123, "123"},
        {"%,d", -1234, "-1,234"},
        {"%,ud", -1, "4,294,967,295"},
        // 64-bit decimal.
        {"%h", 5000000000LL, "5000000000"},
        {"%h", LLONG_MIN, "-9223372036854775808"},
        {"%,h", LLONG_MIN, "-9,223,372,036,854,775,808"},
        {"%,uh", -1LL, "18,446,744,073,709,551,615"},
        // Width, justification and padding.
        {"%4d|", 7, "   7|"},
        {"%-4d|", 7, "7   |"},
        {"%-05d|", 7, "7    |"},
        {"%05d", -5, "000-5"}, // zero padding goes before the sign
        {"%010d", 5, "0000000005"},
        {"%2d", 12345, "12345"},
        // Characters: low byte, never padded.
        {"%c", 'A', "A"},
        {"%5c|", 'A', "A|"},
        {"%c", 0x141, "A"},
        // Strings; precision does not cut them.
        {"%s", "abc", "abc"},
        {"%5s", "abc", "  abc"},
        {"%-5s|", "abc", "abc  |"},
        {"%.1s", "abc", "abc"},
        {"[%s]", static_cast<const char*>(nullptr), "[]"},
        {"[%2s]", static_cast<const char*>(nullptr), "[  ]"},
        // Fixed point: 8 truncated digits of the float value, cut by the precision.
        {"%f", 1.5, "1.50000000"},
        {"%g", 1.5, "1.50000000"},
        {"%.2f", 1.5, "1.50"},
        {"%.12f", 1.5, "1.50000000"},
        {"%f", 2.9, "2.90000009"},
        {"%f", 3.14159, "3.14159011"},
        {"%.0f", 2.9, "2"},
        {"%8.0f", 2.9, "00000002"}, // the '0' after '.' sets zero padding
        {"%3.1.f", 1.5, "1.5"},     // only the first '.' counts
        {"%f", -2.25, "-2.25000000"},
        {"%.3f", -0.75, "-0.750"},
        {"%.0f", 16777217.0, "16777216"}, // rounded to float before formatting
        {"%.0f", 2.5e9, "2500000000"},
        {"%.0f", 1e10, "1410065408"}, // low 32 bits of the integer part
        {"%.0f", 4294967808.0, "512"},
        {"%f", INFINITY, "inf"},
        {"%f", -1e300, "-inf"},
        {"%5f", NAN, "  nan"},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        char buffer[128];
        const std::uint32_t produced = formatRow(buffer, sizeof buffer, row.format, row.argument);
        EXPECT_STREQ(buffer, row.expected);
        EXPECT_EQ(produced, std::strlen(row.expected));
        EXPECT_EQ(formatRow(nullptr, 0, row.format, row.argument), produced);
    }
}

struct CutRow {
    std::uint32_t capacity;
    const char* format;
    Argument argument;
    const char* expected;
};

TEST(FormatText, CutsOutputToTheCapacityAndAlwaysTerminates) {
    const CutRow rows[] = {
        {4, "abcdef", {}, "abc"},  {1, "abcdef", {}, ""}, {5, "x%6d", 42, "x   "}, // cut inside the padding
        {5, "%05d", -5, "000-"},   // cut inside the converted text
        {6, "%05d", -5, "000-5"},  // exactly fits
        {4, "%-6s|", "ab", "ab "}, // cut inside the trailing padding
        {3, "%,d", 1234567, "1,"}, {2, "a%c", 'b', "a"},
    };

    for (const CutRow& row : rows) {
        SCOPED_TRACE(std::string(row.format) + " capacity " + std::to_string(row.capacity));
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        const std::uint32_t produced = formatRow(buffer, row.capacity, row.format, row.argument);
        EXPECT_STREQ(buffer, row.expected);
        EXPECT_EQ(produced, std::strlen(row.expected));
        for (std::size_t i = row.capacity; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], '#') << "byte " << i << " written beyond the capacity";
    }
}

TEST(FormatText, FormatsAMemoryUrlWithTheFullAddress) {
    char buffer[64];
    const std::uint64_t address = 0x00007FFF12345678;
    const std::uint32_t produced = formatText(buffer, sizeof buffer, "qvmem://0x%016H:%d", address, 4096);
    EXPECT_STREQ(buffer, "qvmem://0x00007FFF12345678:4096");
    EXPECT_EQ(produced, std::strlen(buffer));
}

TEST(FormatText, WritesNothingIntoABufferOfNoCapacity) {
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(formatText(buffer, 0, "abcdef"), 0u);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "####");
}

TEST(FormatText, CountsWithoutLimitWhenGivenNoBuffer) {
    EXPECT_EQ(formatText(nullptr, 0, "abcdef"), 6u);
    EXPECT_EQ(formatText(nullptr, 4, "abcdef"), 6u);
    // Width keeps its first 7 digits: 1234567 characters of padding and text.
    EXPECT_EQ(formatText(nullptr, 0, "%123456789d", 1), 1234567u);
}

} // namespace
