// The SD-master controller as probe leaves it, and its clock and data time-outs.
#include "module_fixture.hpp"

extern "C" {
#include "tvrl_sd_master.h"
#include "tvrl_sdm_regs.h"
}

namespace {

// Every test starts with the module loaded over the card model, so probe has already run on `dev_`
// and the SD-master registers are read back from `card_`.
class SdMaster : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(load(), 0);
    }
};

TEST_F(SdMaster, ProbeStartsTheControllerAtTheIdentificationClock) {
    EXPECT_EQ(card_sd_read32(card_, SDM_REG_CONTROL), SDM_CTL_START | SDM_CTL_ENABLE);
    EXPECT_EQ(card_sd_read32(card_, SDM_REG_CLOCK), 123u | SDM_CLK_ON);
    EXPECT_EQ(card_sd_read32(card_, SDM_REG_INT_ENABLE), 0x8000C5u);
    EXPECT_EQ(sd_clock_khz(), 400u);
    // Time-outs are counted in clock cycles, that is kHz times milliseconds. After probe they are
    // 110 ms for reads and 510 ms for writes at 400 kHz.
    EXPECT_EQ(tvrl_sd_master_dev.read_timeout, 400u * 110);
    EXPECT_EQ(tvrl_sd_master_dev.write_timeout, 400u * 510);
    EXPECT_EQ(tvrl_sd_master_dev.pdev, dev_);
    EXPECT_TRUE(lsim_pci_is_master(dev_));
}

// Divider 0 gives 25000 kHz and 123 gives 400 kHz. Once the high-speed bit is set, divider 77
// still reads as 50000 kHz, so the divider no longer decides the rate.
TEST_F(SdMaster, ClockFrequencyFollowsTheDividerUnlessHighSpeedIsSet) {
    sd_set_clock(0);
    EXPECT_EQ(sd_clock_khz(), 25000u);
    sd_set_clock(123);
    EXPECT_EQ(sd_clock_khz(), 400u);
    card_sd_write32(card_, SDM_REG_CLOCK,
                    card_sd_read32(card_, SDM_REG_CLOCK) | SDM_CLK_HIGH_SPEED);
    sd_set_clock(77);
    EXPECT_EQ(sd_clock_khz(), 50000u);
    // `sd_set_clock` replaces only the divider field and keeps both the high-speed and the
    // clock-on bits already in the register.
    EXPECT_EQ(card_sd_read32(card_, SDM_REG_CLOCK), 77u | SDM_CLK_ON | SDM_CLK_HIGH_SPEED);
}

TEST_F(SdMaster, DataTimeOutsOfStandardCardsComeFromTheCsd) {
    struct Case {
        uint8_t taac, nsac, r2w;
        uint32_t read, write;
    };
    // At 25 MHz: 1 ms access (TAAC 0x0E) gives 100 x 1 ms capped at 100 ms.
    const std::vector<Case> cases = {
        {0x0E, 0, 2, 100u * 25000, 25000u * 250},
        {0x0B, 3, 0, 1u * 25000 + 300, 1u * 25000 + 300}, // 1 us: 100 us round up to 1 ms
        {0x00, 0, 7, 25000u, 25000u * 32},                // reserved value counts as 1.0
    };
    tvrl_sd_master_dev.card_type = SD_CARD_SD;
    for (const Case& c : cases) {
        // TAAC sits in bits 16-23 and NSAC in bits 8-15 of `csd[0]`. The expected read time-outs
        // add NSAC times 100 cycles, for example 3 gives the extra 300.
        tvrl_sd_master_dev.csd[0] = static_cast<uint32_t>(c.taac) << 16 | c.nsac << 8;
        // The write factor sits at bit 26 of `csd[3]`. With factor 0 the write time-out equals the
        // read time-out, as in the second case.
        tvrl_sd_master_dev.csd[3] = static_cast<uint32_t>(c.r2w) << 26;
        // Setting the clock recomputes both time-outs from the stored CSD, so every case is
        // evaluated at 25 MHz.
        sd_set_clock(0);
        EXPECT_EQ(tvrl_sd_master_dev.read_timeout, c.read) << int(c.taac);
        EXPECT_EQ(tvrl_sd_master_dev.write_timeout, c.write) << int(c.taac);
    }
    // For SDHC the CSD timing fields are not used, and the fixed 110 ms and 510 ms budgets apply
    // at the current clock.
    tvrl_sd_master_dev.card_type = SD_CARD_SDHC;
    sd_set_clock(0);
    EXPECT_EQ(tvrl_sd_master_dev.read_timeout, 25000u * 110);
    EXPECT_EQ(tvrl_sd_master_dev.write_timeout, 25000u * 510);
}

TEST_F(SdMaster, WaitForBitGivesUpAfterCountPlusOneMilliseconds) {
    uint64_t start = vclock_now_ns();
    // Polling a bit that never sets with count 9 advances the virtual clock by exactly 10 ms
    // before returning -1.
    EXPECT_EQ(wait_for_bit(SDM_REG_CONTROL, 0x80, 0x80, 9), -1);
    EXPECT_EQ(vclock_now_ns() - start, 10 * VCLOCK_NS_PER_MS);
    // `START` is already set by probe, so the wait succeeds.
    EXPECT_EQ(wait_for_bit(SDM_REG_CONTROL, SDM_CTL_START, SDM_CTL_START, 9), 0);
}

// The card is removed and the module reloaded so that the two parameters are read by a fresh
// probe.
TEST_F(SdMaster, ModuleParametersSwitchDmaAndHighSpeedOff) {
    unload();
    lsim_pci_remove_all();
    dev_ = nullptr;
    ASSERT_EQ(lsim_set_module_param("no_sd_dma", "1"), 0);
    ASSERT_EQ(lsim_set_module_param("no_sd_hs", "Y"), 0);
    lsim_printk_clear();
    ASSERT_EQ(load(), 0);
    auto lines = log_lines();
    // The load writes four lines, and the two messages about the parameters come last.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "6 tvrl_tpm: SD DMA transfer support disabled with module parameter.");
    EXPECT_EQ(lines[3], "6 tvrl_tpm: High-speed SD-card (SDR25 mode) transfer support disabled "
                        "with module parameter.");
    EXPECT_EQ(tvrl_sd_max_segments, 128u);
    EXPECT_EQ(tvrl_sd_max_sectors, 127u);
    EXPECT_FALSE(lsim_pci_is_master(dev_));
}

} // namespace
