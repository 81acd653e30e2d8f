/*
 * Checks tvrl_crc16 on the nine-digit check text, on every split of one text into two chained
 * calls, on empty input, and against reference_crc16.
 */
#include "fake_link.h"
#include "tvrl_crc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Crc16, CheckValueOfTheStandardText) {
    const char* text = "123456789";
    EXPECT_EQ(tvrl_crc16(0, text, std::strlen(text)), 0x31C3);
}

TEST(Crc16, ChainedCallsEqualOneCall) {
    const char* text = "Hello, dear Device! 123456789";
    const size_t len = std::strlen(text);
    const uint16_t whole = tvrl_crc16(0, text, len);
    for (size_t cut = 0; cut <= len; ++cut)
        EXPECT_EQ(tvrl_crc16(tvrl_crc16(0, text, cut), text + cut, len - cut), whole) << cut;
}

TEST(Crc16, EmptyInputReturnsTheInitialValue) {
    EXPECT_EQ(tvrl_crc16(0xBEEF, "", 0), 0xBEEF);
}

TEST(Crc16, AgreesWithABitwiseReferenceOnEveryByteValue) {
    std::vector<uint8_t> bytes;
    // 7 is odd, so i * 7 reaches every byte value in each run of 256, and every value appears
    // twice.
    for (int i = 0; i < 512; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 7 + (i >> 8)));
    EXPECT_EQ(tvrl_crc16(0, bytes.data(), bytes.size()), reference_crc16(bytes));
}

} // namespace
