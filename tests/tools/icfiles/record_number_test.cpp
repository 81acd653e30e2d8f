/*
 * Tests the two record-number parsers. The option parser accepts decimal digits only, refuses
 * signs, spaces, prefixes and empty text, and clamps overflow to the largest long long. The
 * command parser reads a leading number: it skips leading blanks, takes an optional sign, stops at
 * the first non-digit, gives 0 when no digits follow, and clamps overflow to plus or minus the
 * largest long long.
 */
#include "record_number.h"

#include <gtest/gtest.h>

#include <limits>

TEST(RecordNumbers, OptionArgumentsAreDigitsOnly) {
    EXPECT_EQ(parse_option_record_number("0"), 0);
    EXPECT_EQ(parse_option_record_number("0042"), 42);
    // 4294967296 is 2^32, so this value would come out wrong if the parser kept only 32 bits.
    EXPECT_EQ(parse_option_record_number("4294967296"), 4294967296LL);
    EXPECT_EQ(parse_option_record_number("99999999999999999999999"),
              std::numeric_limits<long long>::max());
    for (const char* bad : {"", "1a", "-1", "+1", " 1", "1 ", "0x1"})
        EXPECT_FALSE(parse_option_record_number(bad)) << bad;
}

TEST(RecordNumbers, CommandArgumentsReadLikeALeadingNumber) {
    const std::vector<std::pair<std::string, long long>> cases = {
        {"", 0},
        {"abc", 0},
        {"7", 7},
        {"  12x", 12},
        {"\t3", 3},
        {"+5", 5},
        {"-5", -5},
        {"- 5", 0},
        {"3 4", 3},
        {"99999999999999999999999", std::numeric_limits<long long>::max()},
        {"-99999999999999999999999", -std::numeric_limits<long long>::max()},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parse_command_record_number(text), value) << text;
}
