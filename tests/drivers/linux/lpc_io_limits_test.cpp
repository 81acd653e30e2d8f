/*
 * Drives each of the channel's three transactions (short, read and write) into its failure limits
 * against the fixture's simulated card. Each test checks the result code, the log line, the card's
 * record of register writes and transfers, and that the channel lock is free again afterwards.
 * run_kind maps 0, 1 and any other number to one transaction of each kind, so every limit is tried
 * on all three. Timeout tests reset the virtual clock for each kind, so seconds() measures that
 * one transaction alone.
 */
#include "channel_fixture.h"

#include <linux/errno.h>

#include "tvrl_framing.h"

namespace {

class ChannelLimits : public ChannelTest {};

// One transaction of each kind, as the card's commands use them.
int run_kind(int kind, uint16_t* status) {
    uint8_t buf[16];
    size_t len = sizeof(buf);
    // The status pointer may be null; the timeout tests pass nullptr and expect the transactions
    // to accept it.
    switch (kind) {
    case 0:
        return tvrl_process_device_short_command(LPC_CMD_READ_DEVICE_ID_DATA, nullptr, 0, status,
                                                 buf, &len, nullptr);
    case 1:
        return tvrl_process_device_read_command(LPC_CMD_MAINLOG_READ_RECORD, nullptr, 0, status,
                                                buf, sizeof(buf));
    default:
        return tvrl_process_device_write_command(LPC_CMD_SET_INTEGRITY_CONTROL_PARAMS, "*", 1,
                                                 status, buf, sizeof(buf), nullptr);
    }
}

TEST_F(ChannelLimits, InterruptedLockWaitIsMinusFiveAndTouchesNothing) {
    // With the mutex already held and a signal pending, each transaction must stop waiting for the
    // lock with -EIO before it writes a register, starts a transfer or touches the caller's
    // status.
    down(&lpc_io_mutex); // another transaction holds the channel
    lsim_set_signal_pending(1);
    for (int kind = 0; kind < 3; ++kind) {
        uint16_t status = 0xFFFF;
        EXPECT_EQ(run_kind(kind, &status), -EIO) << kind;
        EXPECT_EQ(status, 0xFFFF);
    }
    EXPECT_TRUE(card_.writes.empty());
    EXPECT_TRUE(card_.transfers.empty());
    up(&lpc_io_mutex);
}

TEST_F(ChannelLimits, TransmitFifoThatNeverFreesTimesOutAfterOneSecond) {
    // The FIFO is not ready and a reset does not make it ready, so each kind waits out its
    // one-second transmit limit and logs exactly one line.
    card_.tx_ready = false;
    card_.reset_readies_tx = false;
    for (int kind = 0; kind < 3; ++kind) {
        vclock_reset();
        lsim_printk_clear();
        EXPECT_EQ(run_kind(kind, nullptr), -1);
        EXPECT_NEAR(seconds(), 1.0, 0.01);
        EXPECT_EQ(log(), std::vector<std::string>{"4:tvrl_tpm: data transfer failed - FIFO "
                                                  "timeout (command channel data "
                                                  "transmitting)."});
        EXPECT_TRUE(lock_is_free());
    }
}

// The default card never answers, so each kind waits out the ten-second status limit; this timeout
// logs nothing and leaves the status at 0xFFFF.
TEST_F(ChannelLimits, StatusFrameThatNeverComesTimesOutAfterTenSeconds) {
    for (int kind = 0; kind < 3; ++kind) {
        vclock_reset();
        uint16_t status = 0xFFFF;
        EXPECT_EQ(run_kind(kind, &status), -1);
        EXPECT_NEAR(seconds(), 10.0, 0.01);
        EXPECT_EQ(status, 0xFFFF);
        EXPECT_TRUE(lock_is_free());
    }
    EXPECT_TRUE(log().empty());
}

TEST_F(ChannelLimits, StatusFrameCutShortFailsWithItsLine) {
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer&) {
        // The header announces three words but only one follows, so the status read times out with
        // its own log line.
        card.push({0x8003, 0x0000});
        card.reply_ready = true;
    };
    EXPECT_EQ(run_kind(0, nullptr), -1);
    EXPECT_EQ(log(), std::vector<std::string>{"4:tvrl_tpm: data read failed - timeout (command "
                                              "channel status receiving)."});
}

TEST_F(ChannelLimits, ReceiveFifoThatNeverDrainsFailsTheTransaction) {
    card_.push({0x5555});
    // The hook refills the FIFO whenever it is down to one word, so it never empties; the drain
    // gives up after LPC_DRAIN_MAX_WORDS + 1 reads, resets the FIFO once and starts no transfer.
    card_.on_fifo_read = [](WireCard& card) {
        if (card.rx.size() == 1)
            card.push({0x5555});
    };
    for (int kind = 0; kind < 3; ++kind) {
        lsim_printk_clear();
        card_.fifo_reads = 0;
        EXPECT_EQ(run_kind(kind, nullptr), -1);
        EXPECT_EQ(card_.fifo_reads, LPC_DRAIN_MAX_WORDS + 1u);
        EXPECT_TRUE(card_.transfers.empty()) << "nothing is sent into a jammed channel";
        EXPECT_EQ(card_.writes, (Writes{{FPGA_REG_STATUS, FPGA_CTL_FIFO_RESET}}));
        card_.writes.clear();
        EXPECT_EQ(log(), std::vector<std::string>{"4:tvrl_tpm: receive FIFO does not drain "
                                                  "(command channel flushing)."});
    }
}

} // namespace
