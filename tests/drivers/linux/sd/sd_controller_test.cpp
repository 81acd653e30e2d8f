// The SD-master controller's command issue, response collection, interrupt-enable groups and
// interrupt work, case by case against scripted registers.
#include "sd_fixture.hpp"

#include <string>

extern "C" {
#include "tvrl_regs.h"
}

namespace {

using SdController = SdFakeTest;

// Each expected word is the index in its low bits with the response-kind and start bits above it.
// For example, 13 gives 0x44D and 0x7F gives 0x47F, so a seven-bit index comes through whole. The
// word must be the write right after the argument, because the fake starts a command only when the
// word is written.
TEST_F(SdController, CommandWordCarriesIndexResponseKindAndStartAfterTheArgument) {
    struct Case {
        uint8_t index;
        int kind;
        uint32_t word;
    };
    for (const Case& c : std::vector<Case>{{0, SD_RESP_NONE, 0x400},
                                           {13, SD_RESP_SHORT, 0x44D},
                                           {2, SD_RESP_LONG, 0x4C2},
                                           {0x7F, SD_RESP_SHORT, 0x47F}}) {
        // Cleared on each pass so the search finds this case's argument write and not one from an
        // earlier case.
        fake_.writes.clear();
        ASSERT_EQ(sd_send_cmd(c.index, 0x12345678, c.kind), 0);
        auto arg = std::find(fake_.writes.begin(), fake_.writes.end(),
                             std::make_pair(uint16_t(SDM_REG_ARGUMENT), 0x12345678u));
        ASSERT_NE(arg, fake_.writes.end());
        ASSERT_NE(arg + 1, fake_.writes.end());
        EXPECT_EQ(*(arg + 1), std::make_pair(uint16_t(SDM_REG_COMMAND), c.word)) << int(c.index);
    }
}

// With the busy bit held, the driver polls for about a second and then returns -1. A zero reaches
// the command register, but the argument register is never written.
TEST_F(SdController, BusyControllerRefusesTheCommandAfterOneSecond) {
    fake_.status |= SDM_ST_CMD_BUSY;
    uint64_t start = vclock_now_ns();
    EXPECT_EQ(sd_send_cmd(13, 0, SD_RESP_SHORT), -1);
    EXPECT_GE(vclock_now_ns() - start, 996 * VCLOCK_NS_PER_MS); // 250 ticks from within the first
    // The upper bound keeps the wait from running far past its second.
    EXPECT_LT(vclock_now_ns() - start, 1010 * VCLOCK_NS_PER_MS);
    EXPECT_TRUE(fake_.wrote_after(0, SDM_REG_COMMAND, 0));
    EXPECT_FALSE(fake_.wrote_after(0, SDM_REG_ARGUMENT, 0));
}

// One row for each way a response can end. result is the return of sd_get_cmd_resp, and cancelled
// says whether 0xFFFFFFFF is then written to the argument register.
struct RespCase {
    std::string name;
    uint8_t index;
    int kind;
    uint32_t events; // command events the controller reports
    uint32_t echo;   // index in SDM_REG_RESP_INDEX
    bool raised;     // whether the interrupt comes
    int result;
    bool cancelled;
};

TEST_F(SdController, ResponseCollectionCaseTable) {
    const uint32_t done = SDM_ST_CMD_DONE, err = SDM_ST_CMD_ERROR, tmo = SDM_ST_CMD_TIMEOUT;
    // Failures return the event bits as they stand: a time-out returns tmo and a failed check
    // returns err | done. The excused rows for 41, 1, 12 and 6 return 0 even though their check
    // fails or their echo differs, while a wrong echo for 13 gives SD_RESP_WRONG_INDEX.
    const std::vector<RespCase> cases = {
        {"good short response", 13, SD_RESP_SHORT, done, 13, true, 0, false},
        {"good long response", 9, SD_RESP_LONG, done, 63, true, 0, false},
        {"card time-out", 13, SD_RESP_SHORT, tmo, 13, true, int(tmo), true},
        {"failed check", 13, SD_RESP_SHORT, err | done, 13, true, int(err | done), false},
        {"check excused for 41", 41, SD_RESP_SHORT, err | done, 63, true, 0, true},
        {"check excused for 1", 1, SD_RESP_SHORT, err | done, 63, true, 0, true},
        {"check excused for 12", 12, SD_RESP_SHORT, err | done, 12, true, 0, true},
        {"echo of another command", 13, SD_RESP_SHORT, done, 55, true, SD_RESP_WRONG_INDEX, false},
        {"echo excused for 6", 6, SD_RESP_SHORT, done, 63, true, 0, false},
        {"no interrupt", 13, SD_RESP_SHORT, done, 13, false, -1, true},
    };
    for (const RespCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The response words are all distinct, so resp[3] shows whether a long or a short response
        // was read.
        fake_.response[0] = 0x900;
        fake_.response[1] = 0x11111111;
        fake_.response[2] = 0x22222222;
        fake_.response[3] = 0x33333333;
        answer_with(c.events, c.echo, c.raised);
        ASSERT_EQ(sd_send_cmd(c.index, 0x10000, c.kind), 0);
        // The writes counted so far include the command itself, so the cancel check looks only at
        // what follows it.
        size_t issued = fake_.writes.size();
        uint32_t resp[4] = {};
        uint64_t start = vclock_now_ns();
        EXPECT_EQ(sd_get_cmd_resp(c.index, c.kind, resp), c.result);
        EXPECT_EQ(fake_.wrote_after(issued, SDM_REG_ARGUMENT, 0xFFFFFFFF), c.cancelled);
        if (c.result == 0) {
            EXPECT_EQ(resp[0], 0x900u);
            // A short response leaves the zeroed resp[3] untouched.
            EXPECT_EQ(resp[3], c.kind == SD_RESP_LONG ? 0x33333333u : 0u);
        }
        // Only the missing interrupt costs the whole second (250 ticks from within the first).
        EXPECT_EQ(vclock_now_ns() - start >= 996 * VCLOCK_NS_PER_MS, !c.raised);
        // Drops this case's event bits, the same span the fake's acknowledgement clears, so the
        // next row starts with nothing pending.
        fake_.status &= ~uint32_t(0x1FFF);
    }
}

TEST_F(SdController, ResponseAlreadyInReturnsWithoutSleeping) {
    // The hook runs inside sd_send_cmd, so the done event is already in the status when the wait
    // begins, and the virtual clock must not move at all.
    answer_with(SDM_ST_CMD_DONE, 13);
    ASSERT_EQ(sd_send_cmd(13, 0, SD_RESP_SHORT), 0);
    uint64_t start = vclock_now_ns();
    uint32_t resp[4];
    EXPECT_EQ(sd_get_cmd_resp(13, SD_RESP_SHORT, resp), 0);
    EXPECT_EQ(vclock_now_ns(), start);
}

TEST_F(SdController, SignalEndsTheWaitAndCancelsTheCommand) {
    ASSERT_EQ(sd_send_cmd(13, 0, SD_RESP_SHORT), 0);
    // A pending signal must end the wait within milliseconds, return -1 and cancel the command
    // through the argument register.
    lsim_set_signal_pending(1);
    uint64_t start = vclock_now_ns();
    uint32_t resp[4];
    EXPECT_EQ(sd_get_cmd_resp(13, SD_RESP_SHORT, resp), -1);
    EXPECT_LT(vclock_now_ns() - start, 10 * VCLOCK_NS_PER_MS);
    EXPECT_TRUE(fake_.wrote_after(0, SDM_REG_ARGUMENT, 0xFFFFFFFF));
}

TEST_F(SdController, LateAnswerOfACancelledCommandIsNotCreditedToTheNext) {
    uint32_t resp[4];
    ASSERT_EQ(sd_send_cmd(17, 0, SD_RESP_SHORT), 0);
    ASSERT_EQ(sd_get_cmd_resp(17, SD_RESP_SHORT, resp), -1); // cancelled
    // The old command's answer lands in the status now; its interrupt reaches the processor
    // only once the next command is on its way, and the card never answers that one.
    fake_.event(SDM_ST_CMD_DONE, false);
    fake_.resp_index = 17;
    // The hook adds no bits. It only raises the interrupt for the done event already in the
    // status, whose echo is the old index 17, and the driver must not take that as the answer to
    // 13.
    fake_.on_command = [](SdRegsFake& f, uint32_t) { f.event(0, true); };
    ASSERT_EQ(sd_send_cmd(13, 0, SD_RESP_SHORT), 0);
    fake_.on_command = nullptr;
    EXPECT_EQ(sd_get_cmd_resp(13, SD_RESP_SHORT, resp), -1);
}

TEST_F(SdController, InterruptEnableGroups) {
    struct Case {
        const char* name;
        void (*op)();
        uint32_t from_zero, from_ones;
    };
    // Each disable clears exactly the bits its enable sets: 0xFFF7F7E5 is the complement of
    // 0x8081A, and 0xFFFBF5D5 is the complement of 0x40A2A. An enable leaves a full register full.
    const std::vector<Case> cases = {
        {"tx enable", sd_tx_enable, 0x8081A, 0xFFFFFFFF},
        {"tx disable", sd_tx_disable, 0, 0xFFF7F7E5},
        {"rx enable", sd_rx_enable, 0x40A2A, 0xFFFFFFFF},
        {"rx disable", sd_rx_disable, 0, 0xFFFBF5D5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.status = 0; // nothing pending, so no interrupt work runs in between
        fake_.regs[SDM_REG_INT_ENABLE / 4] = 0;
        c.op();
        EXPECT_EQ(fake_.enable(), c.from_zero);
        fake_.regs[SDM_REG_INT_ENABLE / 4] = 0xFFFFFFFF;
        c.op();
        EXPECT_EQ(fake_.enable(), c.from_ones);
    }
}

TEST_F(SdController, EachInsertionAndRemovalCallsBackOnceAndSwapsTheWatch) {
    int calls = 0;
    // The callback is given a lambda without captures, so it reaches the count through this static
    // pointer.
    static int* counter;
    counter = &calls;
    tvrl_sd_master_dev.card_change_cb = [] { ++*counter; };
    // Starting with the card absent and its insertion watched, event(0) raises the interrupt
    // because the new card bit is enabled.
    fake_.status = SDM_ST_CARD_ABSENT;
    fake_.regs[SDM_REG_INT_ENABLE / 4] = SDM_ST_CMD_BITS | SDM_ST_CARD_PRESENT;

    fake_.status = SDM_ST_CARD_PRESENT;
    fake_.event(0);
    EXPECT_EQ(calls, 1);
    // After the insertion the watch turns to removal, and the command events stay enabled.
    EXPECT_EQ(fake_.enable(), SDM_ST_CMD_BITS | SDM_ST_CARD_ABSENT);

    // Reset so the removal's effect on a transfer can be seen.
    tvrl_sd_master_dev.xfer_done = tvrl_sd_master_dev.xfer_error = 0;
    fake_.status = SDM_ST_CARD_ABSENT;
    fake_.event(0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(fake_.enable(), SDM_ST_CMD_BITS | SDM_ST_CARD_PRESENT);
    // A transfer under way learns of the removal at once.
    EXPECT_EQ(tvrl_sd_master_dev.xfer_done, 1);
    EXPECT_EQ(tvrl_sd_master_dev.xfer_error, 1);
    EXPECT_EQ(tvrl_sd_master_dev.card_change_count, 2u);
}

TEST_F(SdController, DataErrorEndsTheTransferAndStopsDma) {
    // With DMA in use, the data error must also stop the engine, by exactly one DMA-stop word to
    // the control block.
    no_dma = false;
    tvrl_sd_master_dev.xfer_done = tvrl_sd_master_dev.xfer_error = 0;
    fake_.regs[SDM_REG_INT_ENABLE / 4] |= SDM_INT_DMA_READ;
    fake_.event(0x20 | 0x200);
    EXPECT_EQ(tvrl_sd_master_dev.xfer_done, 1);
    EXPECT_EQ(tvrl_sd_master_dev.xfer_error, 1);
    EXPECT_EQ(fake_.ctrl_words, std::vector<uint16_t>{FPGA_CTL_DMA_STOP});
    // The two event bits are cleared by separate writes, and afterwards the enable keeps none of
    // the bits in 0x22A.
    EXPECT_TRUE(fake_.wrote_after(0, SDM_REG_INT_CLEAR, 0x20));
    EXPECT_TRUE(fake_.wrote_after(0, SDM_REG_INT_CLEAR, 0x200));
    EXPECT_EQ(fake_.enable() & 0x22A, 0u);
}

TEST_F(SdController, DmaInterruptOnlyAcknowledgesWhenBusyOrWithoutRequest) {
    // rq lives on this test's stack and has no segments mapped.
    struct request rq {};
    tvrl_sd_master_dev.dma_segments = 0;
    // Whether the engine is still busy with a request or no request exists, the DMA interrupt is
    // only acknowledged: one DMA-ack word is written and xfer_done stays 0.
    for (bool busy : {true, false}) {
        tvrl_sd_master_dev.cur_req = busy ? &rq : nullptr;
        fake_.ctrl_status = busy ? FPGA_ST_DMA_BUSY : 0;
        fake_.ctrl_words.clear();
        tvrl_sd_master_dev.xfer_done = 0;
        tvrl_sd_master_irq_handler(FPGA_ST_DMA_IRQ);
        EXPECT_EQ(fake_.ctrl_words, std::vector<uint16_t>{FPGA_CTL_DMA_ACK});
        EXPECT_EQ(tvrl_sd_master_dev.xfer_done, 0);
    }
    // Cleared because rq goes out of scope with the test.
    tvrl_sd_master_dev.cur_req = nullptr;
}

TEST_F(SdController, DataPhasePreparationAlsoClearsAStaleDataEnd) {
    // sd_data_prepare must clear a data-end bit left from an earlier phase and write 0 to data
    // control.
    fake_.status |= SDM_ST_DATA_END;
    sd_data_prepare();
    EXPECT_EQ(fake_.status & SDM_ST_DATA_END, 0u);
    EXPECT_TRUE(fake_.wrote_after(0, SDM_REG_DATA_CONTROL, 0));
}

} // namespace

namespace {

TEST_F(SdController, FifoServiceGoesQuietOnceTheBufferIsMoved) {
    std::vector<uint8_t> block(1024, 0x5A);
    struct tvrl_sd_master_dev& sd = tvrl_sd_master_dev;
    // With no request, the buffer fields alone describe the transfer.
    sd.cur_req = nullptr;
    sd.xfer_buf = block.data();
    sd.xfer_len = 1024;
    sd.xfer_pos = 0;
    fake_.regs[SDM_REG_DATA_CONTROL / 4] = SDM_DATA_WRITE_BLOCKS;
    fake_.regs[SDM_REG_INT_ENABLE / 4] |= SDM_INT_TX;
    // Room for 512 bytes stays up: the FIFO drains as fast as it fills.
    fake_.event(SDM_ST_TX_512);
    EXPECT_EQ(sd.xfer_pos, 1024u);
    EXPECT_EQ(fake_.fifo_out.size(), 256u);
    EXPECT_EQ(fake_.enable() & SDM_ST_TX_512, 0u);
    EXPECT_EQ(fake_.enable() & SDM_ST_DATA_END, uint32_t(SDM_ST_DATA_END));
    // block is local, so the pointer is cleared before block goes away.
    sd.xfer_buf = nullptr;
}

} // namespace
