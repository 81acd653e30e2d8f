// Identification and configuration of each kind of card the slot can hold.
#include "sd_card_fixture.hpp"

namespace {

struct ProfileCase {
    SdProfile profile;
    uint64_t size;
    uint8_t type;
    uint32_t rca;
    uint64_t capacity;
    uint32_t divider;
    bool bus4, high_speed;
    uint32_t read_timeout, write_timeout;
};

TEST_F(SdCardTest, EachProfileIsIdentifiedAndConfigured) {
    const uint64_t mib = 1 << 20;
    const std::vector<ProfileCase> cases = {
        // TAAC 0x26 (1.5 ms: capped at 100 ms), R2W 4: write capped at 250 x 25000
        {SdProfile::sd_v1, 0, SD_CARD_SD, 0x1234, 64 * mib, 0, true, false, 100 * 25000,
         250 * 25000},
        // TAAC 0x0E (1 ms), R2W 2, switched to high speed: 50 MHz
        {SdProfile::sdsc, 0, SD_CARD_SD, 0xB368, 64 * mib, 0, true, true, 100 * 50000, 250 * 50000},
        {SdProfile::sdhc, 0, SD_CARD_SDHC, 0xE624, 64 * mib, 0, true, true, 110 * 50000,
         510 * 50000},
        {SdProfile::sdhc, 512 * 1024, SD_CARD_SDHC, 0xE624, 512 * 1024, 0, true, true, 110 * 50000,
         510 * 50000},
        {SdProfile::sdhc, 32ull << 30, SD_CARD_SDHC, 0xE624, 32ull << 30, 0, true, true,
         110 * 50000, 510 * 50000},
        // TAAC 0x32 (250 ns: 25 us, rounded up to 1 ms), NSAC 1, R2W 3; switched to high speed
        {SdProfile::sdsc_4g, 0, SD_CARD_SD, 0x59B4, 4096 * mib, 0, true, true, 50000 + 100,
         (50000 + 100) * 8},
        // 20 MHz at most: divider 1 is the first that passes; 1-bit bus. TAAC 0x27 (2 ms)
        {SdProfile::mmc, 0, SD_CARD_MMC, 0x10000, 64 * mib, 1, false, false, 100 * 16667 + 100,
         250 * 16667},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(card_model::sd_profile_name(c.profile) + std::string(" ") +
                     std::to_string(c.size));
        TearDown();
        SetUp();
        configured(c.profile, c.size);
        const struct tvrl_sd_master_dev& sd = tvrl_sd_master_dev;
        EXPECT_EQ(sd.card_valid, 1);
        EXPECT_EQ(sd.card_type, c.type);
        if (c.type != SD_CARD_MMC)
            EXPECT_EQ(sd.rca >> 16, c.rca);
        EXPECT_EQ(sd_card_address(), c.type == SD_CARD_MMC ? c.rca : c.rca << 16);
        EXPECT_EQ(sd.capacity, c.capacity);
        uint32_t clock = card_sd_read32(card_, SDM_REG_CLOCK);
        EXPECT_EQ(clock & SDM_CLK_DIVIDER_MASK, c.divider);
        EXPECT_EQ((clock & SDM_CLK_BUS4) != 0, c.bus4);
        EXPECT_EQ((clock & SDM_CLK_HIGH_SPEED) != 0, c.high_speed);
        EXPECT_EQ((card_sd_read32(card_, SDM_REG_CONTROL) & SDM_CTL_MMC) != 0,
                  c.type == SD_CARD_MMC);
        EXPECT_EQ(sd.read_timeout, c.read_timeout);
        EXPECT_EQ(sd.write_timeout, c.write_timeout);
        auto view = card_model::sd_card_view(card_);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->state, card_model::SdState::tran);
        EXPECT_EQ(view->bus4, c.bus4);
        EXPECT_EQ(view->high_speed, c.high_speed);
    }
}

TEST_F(SdCardTest, WithoutCardOrHighSpeedParameter) {
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(tvrl_sd_card_configure(), -1);
    EXPECT_EQ(tvrl_sd_master_dev.card_type, SD_CARD_NONE);
    EXPECT_EQ(tvrl_sd_master_dev.card_valid, 0);

    TearDown();
    SetUp();
    ASSERT_EQ(lsim_set_module_param("no_sd_hs", "1"), 0);
    configured(SdProfile::sdsc);
    EXPECT_EQ(card_sd_read32(card_, SDM_REG_CLOCK) & SDM_CLK_HIGH_SPEED, 0u);
    for (const auto& cmd : card_model::sd_commands(card_))
        EXPECT_FALSE(cmd.index == 6 && !cmd.app) << "no switch command";
}

} // namespace

namespace {

// A card that takes the switch to high speed but whose ACMD6 gets no answer at 50 MHz, while
// CMD55 does: the driver tries every divider (125; the clock stays 50 MHz whatever the divider)
// with 400 tries of CMD55 and ACMD6 each before it clears the high-speed bit and starts again.
// (A card deaf to every command at 50 MHz would cost 400 CMD55 tries per ACMD6 try: 20 million
// commands before the fallback.)
TEST_F(SdCardTest, HighSpeedThatFailsFallsBackToNormalSpeed) {
    const unsigned tries_at_high_speed = 125 * 400;
    card_model::SdFault deaf_acmd6;
    deaf_acmd6.index = 6;
    deaf_acmd6.app = true;
    deaf_acmd6.kind = card_model::SdFaultKind::no_response;
    deaf_acmd6.times = tries_at_high_speed;
    deaf_acmd6.skip = 1; // the bus width at normal speed, before the switch
    card_model::sd_add_fault(card_, deaf_acmd6);
    configured(SdProfile::sdhc);
    const uint32_t clock = card_sd_read32(card_, SDM_REG_CLOCK);
    EXPECT_EQ(clock & SDM_CLK_HIGH_SPEED, 0u);
    EXPECT_EQ(clock & SDM_CLK_DIVIDER_MASK, 0u) << "25 MHz";
    EXPECT_TRUE(clock & SDM_CLK_BUS4);
    EXPECT_EQ(tvrl_sd_master_dev.card_valid, 1);
    EXPECT_TRUE(card_model::sd_card_view(card_)->high_speed) << "the card did switch";
    size_t bus_widths = 0, switches = 0;
    for (const auto& cmd : card_model::sd_commands(card_)) {
        bus_widths += cmd.index == 6 && cmd.app;
        switches += cmd.index == 6 && !cmd.app && cmd.argument == 0x80FFFFF1;
    }
    EXPECT_EQ(bus_widths, 1 + tries_at_high_speed + 1);
    EXPECT_EQ(switches, 1u);
}

} // namespace
