// Values the card's registers give the driver: capacity from the CSD, and the command argument
// of a transfer with its range check.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" {
#include "tvrl_sd_card.h"
#include "tvrl_sd_master.h"
#include "tvrl_sd_values.h"
}

namespace {

// A CSD of version 1 from its size fields.
std::vector<uint32_t> csd_v1(uint32_t c_size, uint32_t mult, uint32_t bl_len) {
    return {0, bl_len << 16 | c_size >> 2, (c_size & 3) << 30 | mult << 15, 0};
}

// A CSD of version 2 from its 22-bit C_SIZE.
std::vector<uint32_t> csd_v2(uint32_t c_size) {
    return {0x400E0032, c_size >> 16, (c_size & 0xFFFF) << 16, 0};
}

TEST(SdCardValues, CapacityFromTheCsd) {
    struct Case {
        uint8_t type;
        std::vector<uint32_t> csd;
        uint64_t bytes;
    };
    const std::vector<Case> cases = {
        {SD_CARD_SD, csd_v1(4095, 7, 11), 4096ull * 512 * 2048}, // 4 GiB: past 32 bits
        {SD_CARD_SD, csd_v1(0, 0, 9), 4ull * 512},
        {SD_CARD_MMC, csd_v1(1023, 5, 9), 1024ull * 128 * 512},
        {SD_CARD_SDHC, csd_v2(0), 512 * 1024},
        {SD_CARD_SDHC, csd_v2(0xFFFF), 32ull << 30},
        {SD_CARD_SDHC, csd_v2(0x10000), (0x10001ull) * 512 * 1024}, // above 32 GiB
    };
    for (const Case& c : cases)
        EXPECT_EQ(tvrl_sd_capacity(c.type, c.csd.data()), c.bytes) << int(c.type);
}

TEST(SdCardValues, TransfersStayOnTheCardAndAddressWithoutWrapping) {
    struct Case {
        uint8_t type;
        uint64_t capacity;
        uint32_t sector, count;
        int result;
        uint32_t arg;
    };
    const uint64_t four_gib = 4ull << 30;
    const uint32_t last_4g = uint32_t(four_gib / 512 - 1);
    const std::vector<Case> cases = {
        {SD_CARD_SD, 1 << 20, 0, 1, 0, 0},
        {SD_CARD_SD, 1 << 20, 2047, 1, 0, 2047u * 512},
        {SD_CARD_SD, 1 << 20, 2048, 1, -1, 0}, // at the sector count
        {SD_CARD_SD, 1 << 20, 2000, 48, 0, 2000u * 512},
        {SD_CARD_SD, 1 << 20, 2000, 49, -1, 0}, // runs past the end
        {SD_CARD_SD, 1 << 20, 5, 0xFFFFFFFF, -1, 0},
        {SD_CARD_SD, four_gib, last_4g, 1, 0, 0xFFFFFE00},
        {SD_CARD_MMC, 1 << 20, 100, 2, 0, 100u * 512},
        {SD_CARD_SDHC, 64ull << 20, 131071, 1, 0, 131071},
        {SD_CARD_SDHC, 64ull << 20, 131072, 1, -1, 0},
    };
    for (const Case& c : cases) {
        tvrl_sd_master_dev.card_type = c.type;
        tvrl_sd_master_dev.capacity = c.capacity;
        uint32_t arg = 0;
        EXPECT_EQ(sd_sector_arg(c.sector, c.count, &arg), c.result) << c.sector << "+" << c.count;
        EXPECT_EQ(arg, c.arg) << c.sector;
    }
    tvrl_sd_master_dev = {};
}

} // namespace
