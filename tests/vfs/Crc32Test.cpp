/*
 * Checks Crc32 against the standard CRC-32 that zlib's crc32 computes. The pattern is reset,
 * update over any split of the data, then finish, whose result value also returns. format writes
 * the value as lowercase hex with leading zeros, cut to fit the buffer and terminated.
 */
#include "vfs/Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

using vfs::Crc32;

namespace {

TEST(Crc32, FinishesAbcAsTheStandardCrc) {
    Crc32 crc;
    crc.reset();
    crc.update("abc", 3);
    EXPECT_EQ(crc.finish(), 0x352441C2u);
    EXPECT_EQ(crc.value(), 0x352441C2u);

    char text[12];
    // Filling with '#' first shows that format writes the terminator itself.
    std::memset(text, '#', sizeof text);
    crc.format(text, sizeof text);
    EXPECT_STREQ(text, "352441c2");
}

TEST(Crc32, AgreesWithZlibOverPiecesAndRestartsOnReset) {
    std::string data;
    for (int i = 0; i < 5000; ++i)
        data += char(i * 31 + (i >> 3));
    const auto expected =
        std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));

    Crc32 crc;
    crc.reset();
    crc.update("something else", 14);
    crc.reset();
    // Piece sizes follow piece*3%1000+1 starting at 1, giving 1, 4, 13, 40, 121 and so on, so
    // updates of many lengths must add up to zlib's one-shot result.
    for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 % 1000 + 1)
        crc.update(data.data() + at, std::uint32_t(std::min(piece, data.size() - at)));
    EXPECT_EQ(crc.finish(), expected);
}

TEST(Crc32, OfNothingIsZero) {
    Crc32 crc;
    crc.reset();
    crc.update(nullptr, 0);
    EXPECT_EQ(crc.finish(), 0u);
}

TEST(Crc32, FormatsAStoredValueWithLeadingZerosAndCutsToTheBuffer) {
    Crc32 crc;
    crc.setValue(0x00ABCDEF);
    char text[9];
    crc.format(text, sizeof text);
    EXPECT_STREQ(text, "00abcdef");
    char small[4];
    crc.format(small, sizeof small);
    // A 4-byte buffer holds three digits and the terminator.
    EXPECT_STREQ(small, "00a");
}

} // namespace
