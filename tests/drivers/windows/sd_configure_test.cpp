// The Windows driver's identification and configuration of each kind of card the slot holds.
#include "sd_card_fixture.hpp"

namespace {

// Expected state after win_sd_card_configure: its return, the card's type, RCA and capacity, and
// the clock divider and bus width left in the controller.
struct ProfileCase {
    std::optional<SdProfile> profile; // none: an empty slot
    uint64_t size;
    int result;
    uint8_t type;
    uint32_t rca;
    uint64_t capacity;
    uint32_t divider;
    bool bus4;
};

// Sizes of 0 take the profile's default capacity; the rows show 64 MiB for all but sdsc_4g.
TEST_F(WinSdCardTest, EachProfileIsIdentifiedAndConfigured) {
    const uint64_t mib = 1 << 20;
    const std::vector<ProfileCase> cases = {
        {SdProfile::sd_v1, 0, 0, WIN_SD_CARD_SD, 0x12340000, 64 * mib, 0, true},
        {SdProfile::sdsc, 0, 0, WIN_SD_CARD_SD, 0xB3680000, 64 * mib, 0, true},
        {SdProfile::sdhc, 0, 0, WIN_SD_CARD_SDHC, 0xE6240000, 64 * mib, 0, true},
        {SdProfile::sdhc, 512 * 1024, 0, WIN_SD_CARD_SDHC, 0xE6240000, 512 * 1024, 0, true},
        {SdProfile::sdhc, 32ull << 30, 0, WIN_SD_CARD_SDHC, 0xE6240000, 32ull << 30, 0, true},
        {SdProfile::sdsc_4g, 0, 0, WIN_SD_CARD_SD, 0x59B40000, 4096 * mib, 0, true},
        // 20 MHz at most: divider 1 is the first that passes; the 1-bit bus.
        {SdProfile::mmc, 0, 0, WIN_SD_CARD_MMC, 0x10000, 64 * mib, 1, false},
        // Nothing answers: the identification clock stays.
        {std::nullopt, 0, -1, WIN_SD_CARD_NONE, 0, 0, WIN_SD_DIVIDER_IDENT, false},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(std::string(c.profile ? card_model::sd_profile_name(*c.profile) : "none") +
                     " " + std::to_string(c.size));
        // Restarts the fixture so that each row gets a fresh kernel, card model and driver.
        TearDown();
        SetUp();
        started(c.profile, c.size);
        EXPECT_EQ(configure(), c.result);
        const win_sd_card& sd = ext()->card;
        EXPECT_EQ(sd.valid, c.result == 0 ? 1 : 0);
        EXPECT_EQ(sd.type, c.type);
        // An MMC's RCA is checked on the card's side instead, where it must be 1.
        if (c.type != WIN_SD_CARD_MMC)
            EXPECT_EQ(sd.rca, c.rca);
        EXPECT_EQ(sd.capacity, c.capacity);
        // Read from the model directly, not through the falsifying hooks.
        const uint32_t clock = card_sd_read32(card, SDM_REG_CLOCK);
        EXPECT_EQ(clock & SDM_CLK_DIVIDER_MASK, c.divider);
        EXPECT_TRUE(clock & SDM_CLK_ON);
        EXPECT_EQ((clock & SDM_CLK_BUS4) != 0, c.bus4);
        EXPECT_EQ(clock & SDM_CLK_HIGH_SPEED, 0u) << "no high speed on Windows";
        EXPECT_EQ((card_sd_read32(card, SDM_REG_CONTROL) & SDM_CTL_MMC) != 0,
                  c.type == WIN_SD_CARD_MMC);
        // Index 6 is allowed only as an application command.
        for (const auto& cmd : card_model::sd_commands(card))
            EXPECT_FALSE(cmd.index == 6 && !cmd.app) << "no switch command";
        // An empty slot has no card view to check.
        if (!c.profile)
            continue;
        const auto view = card_model::sd_card_view(card);
        ASSERT_TRUE(view);
        // Every configured card ends up in the transfer state, with the bus width the driver
        // chose.
        EXPECT_EQ(view->state, card_model::SdState::tran);
        EXPECT_EQ(view->bus4, c.bus4);
        if (c.type == WIN_SD_CARD_MMC)
            EXPECT_EQ(view->rca, 1);
    }
}

} // namespace
