// The Windows driver's SD commands and buffer-transfer checks against scripted SD-master ports:
// command issue, response collection and the transfers' refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vclock.h"
#include "wdm_sim.h"

extern "C" {
#include "tvrl_sdm_regs.h"
#include "win_sd_master.h"
}

namespace {

// Base of the scripted window; SetUp maps 0x80 bytes there, the 32 four-byte registers of Regs.
constexpr uint32_t sd_ports = 0xC100;

// SD-master registers as a case scripts them; the interrupt work runs as the DPC would.
struct Regs {
    // Indexed by offset / 4; every register except status reads from here.
    uint32_t regs[32] = {};
    // Reads of SDM_REG_STATUS come from this field alone; it starts with only the card-present bit
    // set.
    uint32_t status = SDM_ST_CARD_PRESENT;
    // Every write, in order, including writes to the clear register.
    std::vector<std::pair<uint16_t, uint32_t>> writes;
    // Runs inside the write that starts a command, so the answer is in place before
    // win_sd_send_cmd returns.
    std::function<void(Regs&)> on_command;
    struct win_fdo_extension* ext = nullptr;

    // ORs bits into status; with interrupt, latches status into isr_sd_status and runs the
    // driver's handler at DISPATCH_LEVEL, otherwise the bits only wait in the status register.
    void event(uint32_t bits, bool interrupt) {
        status |= bits;
        if (!interrupt)
            return;
        ext->isr_sd_status = status;
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        win_sd_master_irq_handler(ext);
        KeLowerIrql(old);
    }
    // Searching from `from` lets a case ignore writes made before that point, such as those of
    // issuing the command.
    bool wrote(uint16_t reg, uint32_t value, size_t from = 0) const {
        for (size_t i = from; i < writes.size(); ++i)
            if (writes[i] == std::make_pair(reg, value))
                return true;
        return false;
    }
};

uint32_t read32(void* ctx, uint16_t offset) {
    auto* r = static_cast<Regs*>(ctx);
    return offset == SDM_REG_STATUS ? r->status : r->regs[offset / 4];
}

void write32(void* ctx, uint16_t offset, uint32_t value) {
    auto* r = static_cast<Regs*>(ctx);
    r->writes.emplace_back(offset, value);
    // Write-one-to-clear on the low 13 bits: a value of SDM_ST_CMD_DONE clears just that bit; the
    // value is not stored in regs.
    if (offset == SDM_REG_INT_CLEAR) {
        r->status &= ~(value & 0x1FFF);
        return;
    }
    r->regs[offset / 4] = value;
    if (offset == SDM_REG_COMMAND && (value & SDM_CMD_START) && r->on_command)
        r->on_command(*r);
}

class WinSdCommand : public ::testing::Test {
protected:
    void SetUp() override {
        vclock_reset();
        wdm_kernel_reset();
        static const wdm_port_ops ops = {nullptr, nullptr, read32, write32};
        wdm_port_map(sd_ports, 0x80, &ops, &regs_);
        ext_.sd_base = sd_ports;
        KeInitializeSpinLock(&ext_.sd_cmd_lock);
        KeInitializeSpinLock(&ext_.sd_enable_lock);
        KeInitializeEvent(&ext_.sd_event, SynchronizationEvent, FALSE);
        KeInitializeEvent(&ext_.detect_event, SynchronizationEvent, FALSE);
        regs_.ext = &ext_;
        // The command bits and card-absent enabled, as the driver leaves them while a card is
        // present.
        regs_.regs[SDM_REG_INT_ENABLE / 4] = SDM_ST_CMD_BITS | SDM_ST_CARD_ABSENT;
        // Marked present so the transfer calls get past their card check.
        ext_.card_present = TRUE;
    }
    void TearDown() override {
        wdm_port_unmap_all();
        wdm_kernel_reset();
    }

    Regs regs_;
    struct win_fdo_extension ext_ {};
};

struct RespCase {
    std::string name;
    uint8_t index;
    int kind;
    uint32_t events, echo;
    bool interrupt;
    int result;
    bool cancelled;
};

// Each row issues command `index`, answers with `events` and echo `echo`, and checks the collected
// result and whether the driver cancelled by writing 0xFFFFFFFF to the argument register; rows
// show the error bit excused only for 12 and 41, echo 63 accepted for 41 but not for 6, and a
// time-out returning its status bits.
TEST_F(WinSdCommand, ResponseCollectionCaseTable) {
    const uint32_t done = SDM_ST_CMD_DONE, err = SDM_ST_CMD_ERROR, tmo = SDM_ST_CMD_TIMEOUT;
    const std::vector<RespCase> cases = {
        {"good short response", 13, WIN_SD_RESP_SHORT, done, 13, true, 0, false},
        {"good long response", 2, WIN_SD_RESP_LONG, done, 63, true, 0, false},
        {"card time-out", 13, WIN_SD_RESP_SHORT, tmo, 13, true, int(tmo), true},
        {"failed check", 13, WIN_SD_RESP_SHORT, err | done, 13, true, int(err | done), false},
        {"check excused for 41", 41, WIN_SD_RESP_SHORT, err | done, 63, true, 0, true},
        {"check excused for 12", 12, WIN_SD_RESP_SHORT, err | done, 12, true, 0, true},
        {"echo of another command", 13, WIN_SD_RESP_SHORT, done, 55, true, WIN_SD_RESP_WRONG_INDEX,
         false},
        {"echo not excused for 6", 6, WIN_SD_RESP_SHORT, done, 63, true, WIN_SD_RESP_WRONG_INDEX,
         false},
        {"no interrupt", 13, WIN_SD_RESP_SHORT, done, 13, false, -1, true},
    };
    for (const RespCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeds the first response word with 0x900 and the fourth with 0x33333333; only a long
        // response brings the fourth word back, so resp[3] stays 0 for a short one.
        regs_.regs[SDM_REG_RESPONSE / 4] = 0x900;
        regs_.regs[(SDM_REG_RESPONSE + 12) / 4] = 0x33333333;
        regs_.on_command = [&](Regs& r) {
            r.regs[SDM_REG_RESP_INDEX / 4] = c.echo;
            r.event(c.events, c.interrupt);
        };
        ASSERT_EQ(win_sd_send_cmd(&ext_, c.index, 0x10000, c.kind), 0);
        // Later writes belong to collecting the response, so the cancellation check looks only at
        // them.
        size_t issued = regs_.writes.size();
        ULONG resp[4] = {};
        uint64_t start = vclock_now_ns();
        EXPECT_EQ(win_sd_get_cmd_resp(&ext_, c.index, c.kind, resp), c.result);
        EXPECT_EQ(regs_.wrote(SDM_REG_ARGUMENT, 0xFFFFFFFF, issued), c.cancelled);
        if (c.result == 0)
            EXPECT_EQ(resp[3], c.kind == WIN_SD_RESP_LONG ? 0x33333333u : 0u);
        // One wait of 500 ms without an answer ends it.
        EXPECT_EQ(vclock_now_ns() - start >= 500 * VCLOCK_NS_PER_MS, !c.interrupt);
        EXPECT_LT(vclock_now_ns() - start, 600 * VCLOCK_NS_PER_MS);
        // Clears the low 13 status bits so one row's events do not carry into the next.
        regs_.status &= ~uint32_t(0x1FFF);
    }
}

// CMD17 goes unanswered (-1), then its DONE arrives without an interrupt and echo 17 is left in
// place; CMD13's interrupt brings no new bit, and the driver must still wait it out (-1) rather
// than take the stale DONE as CMD13's answer.
TEST_F(WinSdCommand, LateAnswerOfACancelledCommandIsNotCreditedToTheNext) {
    ULONG resp[4];
    ASSERT_EQ(win_sd_send_cmd(&ext_, 17, 0, WIN_SD_RESP_SHORT), 0);
    ASSERT_EQ(win_sd_get_cmd_resp(&ext_, 17, WIN_SD_RESP_SHORT, resp), -1);
    regs_.event(SDM_ST_CMD_DONE, false); // the old answer, its interrupt still on its way
    regs_.regs[SDM_REG_RESP_INDEX / 4] = 17;
    regs_.on_command = [](Regs& r) { r.event(0, true); };
    ASSERT_EQ(win_sd_send_cmd(&ext_, 13, 0, WIN_SD_RESP_SHORT), 0);
    // Cleared so that writes made while collecting do not fire it again.
    regs_.on_command = nullptr;
    EXPECT_EQ(win_sd_get_cmd_resp(&ext_, 13, WIN_SD_RESP_SHORT, resp), -1);
}

// Enabling from 0 sets 0x10A2A; disabling from all ones clears exactly those bits, 0xFFFFFFFF &
// ~0x10A2A = 0xFFFEF5D5, so neither call touches the other bits.
TEST_F(WinSdCommand, ReceiveGroupUsesTheQuarterFifoLevel) {
    regs_.status = 0;
    regs_.regs[SDM_REG_INT_ENABLE / 4] = 0;
    win_sd_rx_enable(&ext_);
    EXPECT_EQ(regs_.regs[SDM_REG_INT_ENABLE / 4], 0x10A2Au);
    regs_.regs[SDM_REG_INT_ENABLE / 4] = 0xFFFFFFFF;
    win_sd_rx_disable(&ext_);
    EXPECT_EQ(regs_.regs[SDM_REG_INT_ENABLE / 4], 0xFFFEF5D5u);
}

// Null buffer, 128 blocks and an absent card are refused, and a zero count succeeds, all before
// any port is written.
TEST_F(WinSdCommand, TransfersRefusedBeforeTheCard) {
    UCHAR block[512];
    EXPECT_EQ(win_sd_read_block(&ext_, nullptr, 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(win_sd_read_multiple_block(&ext_, block, 0, 0), STATUS_SUCCESS);
    EXPECT_EQ(win_sd_read_multiple_block(&ext_, block, 0, 128), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(win_sd_write_multiple_block(&ext_, block, 0, 128), STATUS_UNSUCCESSFUL);
    ext_.card_present = FALSE;
    EXPECT_EQ(win_sd_write_block(&ext_, block, 0), NTSTATUS(0xC0000013L));
    EXPECT_TRUE(regs_.writes.empty());
}

// The card-absent bit with an interrupt: the handler clears card_present, ends the pending
// transfer with done and error set, and swaps the enabled card bit from absent to present while
// keeping the command bits.
TEST_F(WinSdCommand, RemovalEndsATransferUnderWay) {
    ext_.transfer.done = ext_.transfer.error = 0;
    regs_.status = SDM_ST_CARD_ABSENT;
    regs_.event(0, true);
    EXPECT_FALSE(ext_.card_present);
    EXPECT_EQ(ext_.transfer.done, 1);
    EXPECT_EQ(ext_.transfer.error, 1);
    EXPECT_EQ(regs_.regs[SDM_REG_INT_ENABLE / 4], SDM_ST_CMD_BITS | SDM_ST_CARD_PRESENT);
}

} // namespace
