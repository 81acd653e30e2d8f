/*
 * Checks the slot signals of a modelled card: insert and remove interrupts, the write-protect
 * level and a removal during a read. The fixture records every level of the card's interrupt line
 * in Lines. swap_enables acts as a driver's interrupt work would, and it is what lowers the line
 * again. at() runs a function at a virtual time, so events land while the clock advances.
 */
#include "sd_fixture.hpp"

using namespace sdhost;
using card_model::SdProfile;

namespace {

// Offsets of 16-bit control registers; st_sd_irq is a bit of ctrl_status and is also set in the
// 0x9400 mask written below.
constexpr uint16_t ctrl_status = 4;
constexpr uint16_t ctrl_mask = 6;
constexpr uint16_t st_sd_irq = 0x0400;

struct Lines {
    std::vector<int> levels;
    static void record(void* ctx, int level) { static_cast<Lines*>(ctx)->levels.push_back(level); }
};

void at(uint64_t ns, std::function<void()> fn) {
    // The function moves to the heap because the clock takes only a plain pointer as context; the
    // callback calls it once and deletes it.
    auto* held = new std::function<void()>(std::move(fn));
    vclock_schedule_ns(
        ns,
        [](void* ctx) {
            auto* f = static_cast<std::function<void()>*>(ctx);
            (*f)();
            delete f;
        },
        held);
}

} // namespace

class SdSlotTest : public SdTest {
protected:
    SdSlotTest() {
        // The handler is installed before the mask, so no level change goes unrecorded.
        card_set_irq_handler(card, &Lines::record, &lines);
        card_ctrl_write16(card, ctrl_mask, 0x9400);
    }
    // What a driver's interrupt work does on a card change: swap the two enables.
    void swap_enables() {
        // These are the pending bits that are also enabled. 0xFD7FFFFF clears the two bits that
        // 0x2800000 selects. Then the enable opposite to the present state is set: a present card
        // waits for absence, and an absent one for presence.
        const uint32_t st = host.status() & host.reg(reg_int_enable);
        uint32_t enable = host.reg(reg_int_enable) & 0xFD7FFFFF;
        enable |= (st & st_card_present) ? st_card_absent : st_card_present;
        host.set(reg_int_enable, enable);
    }
    Lines lines;
};

TEST_F(SdSlotTest, InsertionsAndRemovalsAtAnyTimeRaiseOneInterruptEach) {
    at(5 * VCLOCK_NS_PER_MS, [this] { card_model::sd_insert(card, SdProfile::sdsc); });
    at(9 * VCLOCK_NS_PER_MS, [this] { card_model::sd_remove(card); });
    vclock_advance_ns(5 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(lines.levels, (std::vector<int>{1}));
    EXPECT_TRUE(card_ctrl_read16(card, ctrl_status) & st_sd_irq);
    swap_enables();
    EXPECT_EQ(lines.levels, (std::vector<int>{1, 0}));
    // The remaining 4 ms reach the removal at 9 ms, which raises the line once more.
    vclock_advance_ns(4 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(lines.levels, (std::vector<int>{1, 0, 1}));
    swap_enables();
    EXPECT_EQ(lines.levels, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(host.reg(reg_int_enable) & 0x2800000, st_card_present);
}

TEST_F(SdSlotTest, TheWriteProtectSwitchIsALevelOfTheSlotAtAnyTime) {
    card_model::sd_insert(card, SdProfile::sdhc);
    at(3 * VCLOCK_NS_PER_MS, [this] { card_model::sd_set_write_protect(card, true); });
    vclock_advance_ns(2 * VCLOCK_NS_PER_MS);
    EXPECT_FALSE(host.status() & st_write_protect);
    // The switch is set at 3 ms, so it reads set only once this millisecond passes; it is a level
    // and raises no interrupt.
    vclock_advance_ns(VCLOCK_NS_PER_MS);
    EXPECT_TRUE(host.status() & st_write_protect);
    EXPECT_EQ(lines.levels, (std::vector<int>{1})) << "only the insertion interrupts";
    card_model::sd_remove(card);
    EXPECT_FALSE(host.status() & st_write_protect) << "no card, no switch";
}

TEST_F(SdSlotTest, RemovalDuringAReadLeavesTheDataPhaseToTimeOut) {
    card_model::sd_insert(card, SdProfile::sdhc);
    Identity id;
    ASSERT_TRUE(host.bring_up(id));
    host.stop_data();
    host.set(reg_data_timeout, 250000); // 10 ms at 25 MHz
    host.set(reg_data_length, 512 * 8);
    host.set(reg_data_control, 0x93);
    host.command(18, 0, short_response);
    card_model::sd_remove(card);
    // With no card the data phase waits out its 10 ms timeout: not yet at 9 ms, set by 11 ms, and
    // no data arrived.
    vclock_advance_ns(9 * VCLOCK_NS_PER_MS);
    EXPECT_FALSE(host.status() & st_data_timeout);
    vclock_advance_ns(2 * VCLOCK_NS_PER_MS);
    EXPECT_TRUE(host.status() & st_data_timeout);
    EXPECT_FALSE(host.status() & st_rx_not_empty);
}
