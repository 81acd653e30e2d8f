/*
 * Tests format_number, which writes value in the given base keeping only its last width digits,
 * modulo base^width. Without pad, leading zeros are dropped, with "0" left when nothing remains;
 * with pad, the result is filled to width. The call refuses bases outside 2 to 16, widths whose
 * base^width does not fit in 64 bits, a null buffer and a zero size, leaving the buffer untouched.
 * A buffer too small for the digits gets only what fits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_fragments.h"

namespace {

struct NumberCase {
    uint32_t value;
    unsigned width;
    unsigned base;
    bool pad;
    std::string expected;
};

} // namespace

TEST(FormatNumber, KeepsTheLastWidthDigits) {
    // 123456 keeps 123456 mod 10^5 = 23456; 100 with width 2 keeps "00", which unpadded becomes
    // "0"; 0xABC with width 2 keeps BC; width 0 keeps nothing and prints "0".
    const std::vector<NumberCase> cases = {
        {123456, 5, 10, false, "23456"},
        {7, 2, 16, true, "07"},
        {0, 5, 10, false, "0"},
        {0, 2, 10, true, "00"},
        {255, 2, 16, true, "FF"},
        {0xABC, 2, 16, false, "BC"},
        {5, 3, 2, false, "101"},
        {9, 4, 2, true, "1001"},
        {2010, 4, 10, true, "2010"},
        {5, 4, 10, true, "0005"},
        {100, 2, 10, false, "0"},
        {42, 0, 10, false, "0"},
        {UINT32_MAX, 10, 10, false, "4294967295"},
        {UINT32_MAX, 15, 16, true, "0000000FFFFFFFF"},
    };
    for (const NumberCase& c : cases) {
        char buffer[80] = "junk";
        EXPECT_TRUE(format_number(buffer, sizeof buffer, c.value, c.width, c.base, c.pad));
        EXPECT_EQ(std::string(buffer), c.expected) << c.value << " w" << c.width << " b" << c.base;
    }
}

TEST(FormatNumber, RefusesBadBasesWidthsAndBuffers) {
    char buffer[80] = "kept";
    EXPECT_FALSE(format_number(buffer, sizeof buffer, 5, 2, 17, false));
    EXPECT_FALSE(format_number(buffer, sizeof buffer, 5, 2, 1, false));
    EXPECT_FALSE(format_number(buffer, sizeof buffer, 5, 2, 0, false));
    EXPECT_FALSE(format_number(buffer, sizeof buffer, 5, 16, 16, true)); // 16^16 needs 65 bits
    // 2^64 also needs 65 bits, the same limit as 16^16, while 16^15 = 2^60 in the last case of the
    // table above fits.
    EXPECT_FALSE(format_number(buffer, sizeof buffer, 5, 64, 2, true));
    EXPECT_FALSE(format_number(buffer, 0, 5, 2, 10, false));
    EXPECT_FALSE(format_number(nullptr, 8, 5, 2, 10, false));
    EXPECT_STREQ(buffer, "kept");
}

TEST(FormatNumber, CutsToTheBufferSize) {
    char buffer[3];
    // A 3-byte buffer holds two digits and the terminator, so the leading "12" of the five digits
    // is kept; a 1-byte buffer holds only the terminator.
    EXPECT_TRUE(format_number(buffer, sizeof buffer, 12345, 5, 10, true));
    EXPECT_STREQ(buffer, "12");
    EXPECT_TRUE(format_number(buffer, 1, 9, 1, 10, true));
    EXPECT_STREQ(buffer, "");
}
