// The Windows channel's CRC-16 is the one implementation both drivers share.
#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include "win_lpc_io.h"
}

namespace {

TEST(ChannelCrc, CheckValueAndInitialValueKeptForNoBytes) {
    const char* check = "123456789";
    const auto* bytes = reinterpret_cast<const UCHAR*>(check);
    EXPECT_EQ(win_crc16(0, bytes, std::strlen(check)), 0x31C3);
    EXPECT_EQ(win_crc16(0x1234, bytes, 0), 0x1234);
}

} // namespace
