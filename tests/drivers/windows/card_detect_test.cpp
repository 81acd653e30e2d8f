// The card-detect thread: configuration tries, a card pulled out during them, and card changes
// that come while the old card's disk still exists.
#include "child_disk_fixture.hpp"

namespace {

using card_model::SdFault;
using card_model::SdFaultKind;

// CMD2 never answered: every configuration try fails after identifying the card, which sends
// CMD8 once per try.
const SdFault cid_never_answers{2, false, SdFaultKind::no_response, 0, 0, 0};

TEST_F(ChildDiskTest, ConfigurationGivesUpAfterOneHundredTries) {
    card_model::sd_insert(card, SdProfile::sdhc);
    card_model::sd_add_fault(card, cid_never_answers);
    start();
    EXPECT_EQ(card_model::sd_command_count(card, 8), 100u);
    EXPECT_FALSE(ext()->card.valid);
    EXPECT_FALSE(ext()->card_detect_busy);
    EXPECT_EQ(child(), nullptr);
    EXPECT_EQ(known_child(), nullptr);
}

struct Pull {
    struct card* card;
    size_t tries_begun; // CMD8 issues when the card went
};

TEST_F(ChildDiskTest, ACardPulledOutDuringConfigurationEndsTheTries) {
    card_model::sd_insert(card, SdProfile::sdhc);
    card_model::sd_add_fault(card, cid_never_answers);
    Pull pull{card, 0};
    // The driver's thread is asleep on the clock when the card goes: no command is under way.
    vclock_schedule_ns(
        1000 * VCLOCK_NS_PER_MS,
        [](void* ctx) {
            auto* p = static_cast<Pull*>(ctx);
            for (const auto& c : card_model::sd_commands(p->card))
                p->tries_begun += c.index == 8 && !c.app;
            card_model::sd_remove(p->card);
        },
        &pull);
    start();
    ASSERT_GE(pull.tries_begun, 1u);
    EXPECT_LT(pull.tries_begun, 100u);
    EXPECT_EQ(card_model::sd_command_count(card, 8), pull.tries_begun);
    EXPECT_FALSE(ext()->card_present);
    EXPECT_FALSE(ext()->card.valid);
    EXPECT_EQ(child(), nullptr);
    EXPECT_EQ(win_sd_read(ext(), SDM_REG_INT_ENABLE) & SDM_ST_CARD_CHANGE, SDM_ST_CARD_PRESENT);
}

TEST_F(ChildDiskTest, CardChangesWhileTheOldDiskExistsKeepTheLineQuiet) {
    start_with(SdProfile::sdhc);
    ASSERT_NE(child(), nullptr);
    card_model::sd_remove(card);
    wdm_settle(); // the card is forgotten; the PnP manager has not yet removed its disk
    ASSERT_NE(child(), nullptr);

    const ULONG interrupts = ext()->irq_count;
    card_model::sd_insert(card, SdProfile::sdhc);
    wdm_settle();
    EXPECT_FALSE(ext()->card_present);
    EXPECT_EQ(win_sd_read(ext(), SDM_REG_INT_ENABLE) & SDM_ST_CARD_CHANGE, SDM_ST_CARD_ABSENT);
    card_model::sd_remove(card);
    wdm_settle();
    EXPECT_EQ(win_sd_read(ext(), SDM_REG_INT_ENABLE) & SDM_ST_CARD_CHANGE, SDM_ST_CARD_PRESENT);
    EXPECT_LE(ext()->irq_count - interrupts, 2u);

    wdm_pnp_run(pdo);
    EXPECT_EQ(child(), nullptr);
    card_model::sd_insert(card, SdProfile::sdhc);
    wdm_pnp_run(pdo);
    EXPECT_NE(child(), nullptr);
    EXPECT_NE(known_child(), nullptr);
}

} // namespace
