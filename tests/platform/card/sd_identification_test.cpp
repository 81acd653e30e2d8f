/*
 * Checks that each card profile identifies with its expected registers by running host.identify
 * and comparing the CMD8 answer, the MMC flag, the OCR capacity bit, the RCA and CSD fields
 * against a table. The other tests look at single exchanges: an empty slot, command time at the SD
 * clock, the R3 reply, an SDHC card without HCS, too fast an identification clock, and the clock
 * and bus that bring_up settles on.
 */
#include "sd_fixture.hpp"

using namespace sdhost;
using card_model::SdProfile;
using card_model::SdState;

namespace {

constexpr uint64_t mib = 1024 * 1024;

// One row per card: what identify should report, plus the CSD timing fields it should carry.
struct ProfileCase {
    SdProfile profile;
    uint64_t size;
    bool cmd8;
    bool mmc;
    bool high_capacity;
    uint32_t rca;
    uint8_t taac;
    uint8_t nsac;
    unsigned r2w_factor;
};

// The two SDHC rows cover C_SIZE 127 (64 MiB = 128 × 512 KiB) and C_SIZE 65535, the largest value
// the 16 bits read by capacity can hold (32768 MiB). The MMC row's RCA is the one identify
// assigns.
const ProfileCase profile_cases[] = {
    {SdProfile::sd_v1, 64 * mib, false, false, false, 0x12340000, 0x26, 0x00, 4},
    {SdProfile::sdsc, 2048 * mib, true, false, false, 0xB3680000, 0x0E, 0x00, 2},
    {SdProfile::sdhc, 64 * mib, true, false, true, 0xE6240000, 0x0E, 0x00, 2},
    {SdProfile::sdhc, 32768 * mib, true, false, true, 0xE6240000, 0x0E, 0x00, 2},
    {SdProfile::sdsc_4g, 4096 * mib, true, false, false, 0x59B40000, 0x32, 0x01, 3},
    {SdProfile::mmc, 16 * mib, false, true, false, 0x10000, 0x27, 0x01, 5},
};

} // namespace

class SdProfileTest : public SdTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(SdProfileTest, IdentifiesAsItsProfileWithItsRegisters) {
    const ProfileCase& c = GetParam();
    card_model::sd_insert(card, c.profile, c.size);
    Identity id;
    ASSERT_TRUE(host.identify(id));
    EXPECT_EQ(id.answered_cmd8, c.cmd8);
    EXPECT_EQ(id.mmc, c.mmc);
    // OCR bit 30 is the card capacity status, set only by high-capacity cards.
    EXPECT_EQ((id.ocr >> 30) & 1, c.high_capacity ? 1u : 0u);
    EXPECT_EQ(id.rca, c.rca);
    EXPECT_EQ(capacity(id.csd, c.high_capacity), c.size);
    EXPECT_EQ((id.csd[0] >> 16) & 0xFF, c.taac);
    EXPECT_EQ((id.csd[0] >> 8) & 0xFF, c.nsac);
    EXPECT_EQ((id.csd[3] >> 26) & 7, c.r2w_factor);
    // The CSD's fixed end bit is bit 0 of its last word.
    EXPECT_EQ(id.csd[3] & 1, 1u) << "end bit";
    EXPECT_EQ(card_model::sd_card_view(card)->state, SdState::tran);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SdProfileTest, ::testing::ValuesIn(profile_cases));

TEST_F(SdTest, EmptySlotReadsAbsentAndCommandsTimeOut) {
    EXPECT_EQ(host.status() & (st_card_present | st_card_absent), st_card_absent);
    // A command with no response ends with the sent bit alone, while one that expects a response
    // times out.
    EXPECT_EQ(host.command(0, 0, none).status, st_cmd_sent);
    EXPECT_EQ(host.command(8, 0x1AA, short_response).status, st_cmd_timeout);
}

TEST_F(SdTest, CommandTimeIsChargedAtTheSdClock) {
    card_model::sd_insert(card, SdProfile::sdhc);
    const uint64_t before = vclock_now_ns();
    host.set(reg_int_clear, 0xFFF);
    host.set(reg_argument, 0x1AA);
    host.set(reg_command, 8 | 0x40 | 0x400);
    EXPECT_TRUE(host.status() & st_cmd_busy);
    // 48 command bits, 2 cycles of gap and 48 response bits at 400 kHz: 245 us.
    vclock_advance_ns(244000);
    EXPECT_FALSE(host.status() & st_cmd_done);
    vclock_advance_ns(1000);
    EXPECT_TRUE(host.status() & st_cmd_done);
    EXPECT_FALSE(host.status() & st_cmd_busy);
    // The two advances add up to exactly 245 µs, so the reply lands neither early nor late.
    EXPECT_EQ(vclock_now_ns() - before, 245000u);
    EXPECT_EQ(host.reg(reg_response), 0x1AAu);
    EXPECT_EQ(host.reg(reg_resp_index), 8u);
}

TEST_F(SdTest, OperatingConditionsResponseFailsTheCheckAndEchoesNoIndex) {
    card_model::sd_insert(card, SdProfile::sdhc);
    host.command(0, 0, none);
    host.command(8, 0x1AA, short_response);
    const Reply r = host.app_command(41, 0x40FF8000, 0);
    EXPECT_EQ(r.status, st_cmd_done | st_cmd_error) << "R3 carries no CRC";
    // An R3 reply carries all ones in its index field, so the echo reads 63.
    EXPECT_EQ(r.echo, 63u);
    EXPECT_EQ(r.words[0] >> 31, 0u) << "still powering up";
}

TEST_F(SdTest, HighCapacityCardStaysBusyForAHostWithoutHighCapacitySupport) {
    card_model::sd_insert(card, SdProfile::sdhc);
    host.command(0, 0, none);
    // Without bit 30 in the argument, an SDHC card never reports power-up done. Each round is two
    // command exchanges at the identification clock, so 200 rounds take well past 20 ms.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(host.app_command(41, 0x00FF8000, 0).words[0] >> 31, 0u);
    EXPECT_GT(vclock_now_ns(), 20 * VCLOCK_NS_PER_MS);
}

TEST_F(SdTest, IdentificationFasterThanTheCardAllowsGetsNoAnswer) {
    card_model::sd_insert(card, SdProfile::sdhc);
    // The card does not answer identification at 25 MHz; the same CMD8 at divider 123 does get an
    // answer.
    host.set_divider(0); // 25 MHz
    host.command(0, 0, none);
    EXPECT_EQ(host.command(8, 0x1AA, short_response).status, st_cmd_timeout);
    host.set_divider(123);
    const Reply r = host.command(8, 0x1AA, short_response);
    EXPECT_TRUE(r.ok());
}

TEST_F(SdTest, MmcTakesTwentyMegahertzAndTheOneBitBus) {
    card_model::sd_insert(card, SdProfile::mmc);
    Identity id;
    ASSERT_TRUE(host.bring_up(id));
    // bring_up tries divider 0 first, so a value of 1 shows that 0 was refused.
    EXPECT_EQ(host.reg(reg_clock) & 0xFF, 1u) << "25 MHz fails, 16.7 MHz passes";
    EXPECT_FALSE(card_model::sd_card_view(card)->bus4);
}

TEST_F(SdTest, SdCardTakesTwentyFiveMegahertzAndTheFourBitBus) {
    card_model::sd_insert(card, SdProfile::sdhc);
    Identity id;
    ASSERT_TRUE(host.bring_up(id));
    EXPECT_EQ(host.reg(reg_clock) & 0xFF, 0u);
    EXPECT_TRUE(card_model::sd_card_view(card)->bus4);
}
