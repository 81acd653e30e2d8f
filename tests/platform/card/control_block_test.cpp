/*
 * Drives the card model's registers directly and checks what the host sees on them. The loopback
 * register echoes every write. The revision and register 26 ignore host writes but can be set
 * through the model. The interrupt line follows status bits under the mask and reports each level
 * change to a registered handler. The HRNG register gives queued words before its own. A window
 * maps the control block at offset 0 and the SD master from 256, and every register access is kept
 * in a log the model exposes.
 */
#include "fixture.hpp"

#include <algorithm>

using namespace host;
using card_model::Access;

namespace {

// Appends each level the model reports. ctx must be the IrqRecorder registered together with
// on_change.
struct IrqRecorder {
    std::vector<int> levels;
    static void on_change(void* ctx, int level) {
        static_cast<IrqRecorder*>(ctx)->levels.push_back(level);
    }
};

} // namespace

using ControlBlockTest = CardTest;

TEST_F(ControlBlockTest, LoopbackReadsBackEveryWord) {
    for (uint16_t value : {0x0000, 0x5AA5, 0xFFFF, 0x1234}) {
        card_ctrl_write16(card, reg_loopback, value);
        EXPECT_EQ(card_ctrl_read16(card, reg_loopback), value);
    }
}

TEST_F(ControlBlockTest, RevisionIsReadOnlyAndSettable) {
    EXPECT_EQ(card_ctrl_read16(card, reg_revision), 0xD007);
    card_ctrl_write16(card, reg_revision, 0x1111);
    EXPECT_EQ(card_ctrl_read16(card, reg_revision), 0xD007);
    card_set_revision(card, 0xD004);
    EXPECT_EQ(card_ctrl_read16(card, reg_revision), 0xD004);
}

TEST_F(ControlBlockTest, IdleStatusHasTransmitReadyAndEmptyReceiveFifo) {
    // In the idle state exactly these three bits are set and no others.
    EXPECT_EQ(host.status(), st_hrng_ready | st_tx_ready | st_rx_empty);
}

TEST_F(ControlBlockTest, LoopbackInterruptFollowsMaskAndCallsHandlerOnEachChange) {
    IrqRecorder irq;
    card_set_irq_handler(card, &IrqRecorder::on_change, &irq);
    // Setting the loopback bit shows in status, but the line stays low until mask bit 0x8000 is
    // set. The handler is called only on line changes, so it records exactly 1 and then 0.
    card_ctrl_write16(card, reg_status, ctl_loopback_irq);
    EXPECT_TRUE(host.status() & st_loopback_irq);
    EXPECT_EQ(card_irq_line(card), 0) << "masked";
    card_ctrl_write16(card, reg_mask, 0x8000);
    EXPECT_EQ(card_irq_line(card), 1);
    card_ctrl_write16(card, reg_status, ctl_loopback_ack);
    EXPECT_EQ(card_irq_line(card), 0);
    EXPECT_FALSE(host.status() & st_loopback_irq);
    EXPECT_EQ(irq.levels, (std::vector<int>{1, 0}));
}

TEST_F(ControlBlockTest, MaskOfStatusBitsAlreadySetRaisesTheLine) {
    // A mask covering a bit that is already set raises the line at once. In the idle state none of
    // the bits in 0x9400 is set, so that mask brings the line low.
    card_ctrl_write16(card, reg_mask, st_tx_ready);
    EXPECT_EQ(card_irq_line(card), 1);
    card_ctrl_write16(card, reg_mask, 0x9400);
    EXPECT_EQ(card_irq_line(card), 0);
}

TEST_F(ControlBlockTest, SuppressedLoopbackInterruptNeverRises) {
    // With suppression on, the status bit never sets, so even the unmasked interrupt leaves the
    // line low.
    card_model::hardware_faults(card).loopback_irq_suppressed = true;
    card_ctrl_write16(card, reg_mask, 0x8000);
    card_ctrl_write16(card, reg_status, ctl_loopback_irq);
    EXPECT_FALSE(host.status() & st_loopback_irq);
    EXPECT_EQ(card_irq_line(card), 0);
}

TEST_F(ControlBlockTest, HrngGivesQueuedWordsThenItsOwn) {
    card_model::queue_hrng_words(card, {0x1234, 0xBEEF});
    EXPECT_EQ(card_ctrl_read16(card, reg_hrng), 0x1234);
    EXPECT_EQ(card_ctrl_read16(card, reg_hrng), 0xBEEF);
    std::vector<uint16_t> words;
    for (int i = 0; i < 8; ++i)
        words.push_back(card_ctrl_read16(card, reg_hrng));
    // Sorting puts repeats side by side, so std::unique finds any duplicate among the eight
    // generated words.
    std::sort(words.begin(), words.end());
    EXPECT_EQ(std::unique(words.begin(), words.end()), words.end()) << "generator repeats itself";
}

TEST_F(ControlBlockTest, StalledHrngIsNotReadyUntilItsTime) {
    // The deadline is on the virtual clock. The ready bit stays clear while the clock is short of
    // it and is set once the clock reaches it.
    card_model::hardware_faults(card).hrng_stall_until_ns = 10100 * VCLOCK_NS_PER_MS;
    EXPECT_FALSE(host.status() & st_hrng_ready);
    vclock_advance_ns(10099 * VCLOCK_NS_PER_MS);
    EXPECT_FALSE(host.status() & st_hrng_ready);
    vclock_advance_ns(VCLOCK_NS_PER_MS);
    EXPECT_TRUE(host.status() & st_hrng_ready);
}

TEST_F(ControlBlockTest, Registers26And28) {
    card_model::set_reg26(card, 0x4A26);
    EXPECT_EQ(card_ctrl_read16(card, reg_26), 0x4A26);
    // Host writes to register 26 are ignored, while register 28 keeps what the host writes.
    card_ctrl_write16(card, reg_26, 1);
    EXPECT_EQ(card_ctrl_read16(card, reg_26), 0x4A26);
    card_ctrl_write16(card, reg_28, 0x0C28);
    EXPECT_EQ(card_ctrl_read16(card, reg_28), 0x0C28);
}

TEST_F(ControlBlockTest, WindowMapsControlBlockAtZeroAndSdMasterAt256) {
    card_window_write16(card, reg_loopback, 0x7777);
    EXPECT_EQ(card_ctrl_read16(card, reg_loopback), 0x7777);
    EXPECT_EQ(card_window_read16(card, reg_revision), 0xD007);
    // Window offsets from 256 reach the SD master, so 256 + 8 is SD register 8. A 16-bit read at
    // 256 answers 0xFFFF.
    card_window_write32(card, 256 + 8, 0xCAFEF00D);
    EXPECT_EQ(card_sd_read32(card, 8), 0xCAFEF00Du);
    EXPECT_EQ(card_window_read32(card, 256 + 8), 0xCAFEF00Du);
    EXPECT_EQ(card_window_read16(card, 256), 0xFFFF);
}

// The controller start-up: stop, clear, start, wait for the start bit, clock, flush and drain,
// enable card change and command bits.
TEST_F(ControlBlockTest, SdMasterComesUpAsTheControllerStartUpExpects) {
    card_sd_write32(card, 4, 0);
    card_sd_write32(card, 0, 0);
    card_sd_write32(card, 60, 0);
    card_sd_write32(card, 12, 0);
    card_sd_write32(card, 44, 0);
    card_sd_write32(card, 56, 0x7FF);
    card_sd_write32(card, 0, 2);
    // After the start bit is written to register 0, it must read back set before the clock and
    // enable steps follow.
    EXPECT_EQ(card_sd_read32(card, 0) & 2, 2u);
    card_sd_write32(card, 4, 123 | 0x100);
    card_sd_write32(card, 0, card_sd_read32(card, 0) | 1);
    // Register 52 is the status word checked against the messages below.
    const uint32_t status = card_sd_read32(card, 52);
    EXPECT_EQ(status & 0x200000, 0u) << "transmit FIFO empty";
    EXPECT_EQ(status & 0x400000, 0u) << "receive FIFO empty";
    EXPECT_EQ(status & 0x6000, 0u) << "no data phase";
    EXPECT_EQ(status & 0x2800000, 0x2000000u) << "slot empty";
    // After the final enables, with control mask 0x9400, no SD interrupt shows in status and the
    // line stays low.
    card_sd_write32(card, 60, 0x8000C5);
    card_ctrl_write16(card, reg_mask, 0x9400);
    EXPECT_FALSE(host.status() & st_sd_irq);
    EXPECT_EQ(card_irq_line(card), 0);
}

TEST_F(ControlBlockTest, RegisterAccessesAreLogged) {
    // The log is cleared first, so exactly the five accesses below appear, in order. Reads are
    // logged with the value they returned, and the 32-bit control write with its offset.
    card_model::clear_logs(card);
    card_ctrl_write16(card, reg_loopback, 0x55);
    card_ctrl_read16(card, reg_loopback);
    card_ctrl_write32(card, 40, 0x12345678);
    card_sd_write32(card, 8, 9);
    card_sd_read32(card, 8);
    const auto& log = card_model::register_log(card);
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].kind, Access::write16);
    EXPECT_EQ(log[0].value, 0x55u);
    EXPECT_EQ(log[1].kind, Access::read16);
    EXPECT_EQ(log[1].value, 0x55u);
    EXPECT_EQ(log[2].kind, Access::write32);
    EXPECT_EQ(log[2].offset, 40);
    EXPECT_EQ(log[3].kind, Access::sd_write32);
    EXPECT_EQ(log[4].kind, Access::sd_read32);
    EXPECT_EQ(log[4].value, 9u);
}
