/*
 * Checks the short transaction and pieces shared with the write transaction: the command chunk on
 * the wire, leftover frames, a stuck transmit FIFO, status frame errors, the hook for intermediate
 * statuses, the write's data phase and the CRC on every chunk. The simulated card records each
 * transfer's headers, bytes and CRC result, and each register write. The tests therefore compare
 * the exact register sequence: a doorbell to start, then a reply acknowledgement after the status
 * frame. answer_commands scripts the status frame's words, and after_ack queues further frames the
 * card sends after each acknowledgement.
 */
#include "channel_fixture.h"

namespace {

class ShortCommand : public ChannelTest {};

TEST_F(ShortCommand, CommandWithoutParametersIsOneChunkAndStatusOnlyGivesNoReply) {
    // The status frame holds only the status word, so reply_len drops from 8 to 0. Header 0x8001
    // is a last chunk of one word, the two bytes of the command.
    answer_commands({LPC_STATUS_OK});
    uint16_t status = 0xFFFF;
    uint8_t reply[8];
    size_t reply_len = sizeof(reply);
    EXPECT_EQ(tvrl_process_device_short_command(LPC_CMD_CHECK_AUTHENTICATED_USER_AUM, nullptr, 0,
                                                &status, reply, &reply_len, nullptr),
              0);
    EXPECT_EQ(status, LPC_STATUS_OK);
    EXPECT_EQ(reply_len, 0u);
    ASSERT_EQ(card_.transfers.size(), 1u);
    EXPECT_EQ(card_.transfers[0].headers, std::vector<uint16_t>{0x8001});
    EXPECT_EQ(card_.transfers[0].bytes, (std::vector<uint8_t>{0x00, 0x0A}));
    EXPECT_TRUE(card_.transfers[0].crc_ok);
    EXPECT_EQ(card_.writes, (Writes{{FPGA_REG_STATUS, FPGA_CTL_DOORBELL},
                                    {FPGA_REG_STATUS, FPGA_CTL_REPLY_ACK}}));
    EXPECT_TRUE(log().empty());
}

TEST_F(ShortCommand, ParametersAreCutTo122Bytes) {
    answer_commands({LPC_STATUS_OK});
    // Only the first 122 of 130 bytes are sent: 2 + 122 = 124 bytes, or 62 words, giving one last
    // chunk with header 0x803E.
    std::vector<uint8_t> params(130);
    for (size_t i = 0; i < params.size(); ++i)
        params[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(tvrl_process_device_short_command(LPC_CMD_TEST_COMMAND_ROUTE, params.data(),
                                                params.size(), nullptr, nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(card_.transfers.size(), 1u);
    EXPECT_EQ(card_.transfers[0].headers, std::vector<uint16_t>{0x803E});
    std::vector<uint8_t> expected{0x03, 0x00};
    expected.insert(expected.end(), params.begin(), params.begin() + 122);
    EXPECT_EQ(card_.transfers[0].bytes, expected);
}

TEST_F(ShortCommand, ReplyDataIsCopiedUpToTheCallersLength) {
    // Each of the 122 reply bytes is the inverse of its index, so a shifted copy shows up.
    std::vector<uint8_t> answer(122);
    for (size_t i = 0; i < answer.size(); ++i)
        answer[i] = static_cast<uint8_t>(~i);
    answer_commands(frame_of(LPC_STATUS_OK, answer));
    const struct {
        size_t given;
        size_t copied;
    } cases[] = {{122, 122}, {200, 122}, {7, 7}};
    for (const auto& c : cases) {
        std::vector<uint8_t> reply(c.given + 4, 0xEE);
        size_t reply_len = c.given;
        ASSERT_EQ(tvrl_process_device_short_command(LPC_CMD_TEST_COMMAND_ROUTE, nullptr, 0, nullptr,
                                                    reply.data(), &reply_len, nullptr),
                  0);
        EXPECT_EQ(reply_len, c.copied);
        EXPECT_TRUE(std::equal(answer.begin(), answer.begin() + c.copied, reply.begin()));
        EXPECT_EQ(reply[c.copied], 0xEE) << "written past the reply";
    }
}

TEST_F(ShortCommand, StaleStatusFrameIsDiscardedAndAcknowledgedAtRegister28) {
    // The leftover frame is acknowledged at register 28, not the status register, before the
    // doorbell. The fresh frame then supplies the status and 0x0042, whose low byte reaches
    // reply[0].
    card_.reply({0x0008, 0x1111, 0x2222}); // left by a transaction that gave up
    answer_commands({LPC_STATUS_OK, 0x0042});
    uint16_t status = 0xFFFF;
    uint8_t reply[2];
    size_t reply_len = sizeof(reply);
    ASSERT_EQ(tvrl_process_device_short_command(LPC_CMD_MAINLOG_SEEK_RECORD, nullptr, 0, &status,
                                                reply, &reply_len, nullptr),
              0);
    EXPECT_EQ(status, LPC_STATUS_OK);
    EXPECT_EQ(reply[0], 0x42);
    EXPECT_EQ(card_.writes, (Writes{{FPGA_REG_28, FPGA_CTL_REPLY_ACK},
                                    {FPGA_REG_STATUS, FPGA_CTL_DOORBELL},
                                    {FPGA_REG_STATUS, FPGA_CTL_REPLY_ACK}}));
}

TEST_F(ShortCommand, StuckTransmitFifoIsResetBeforeTheCommand) {
    // With the FIFO not ready, the first register write must be a FIFO reset, after which the
    // command succeeds.
    card_.tx_ready = false;
    answer_commands({LPC_STATUS_OK});
    ASSERT_EQ(tvrl_process_device_short_command(LPC_CMD_TEST_HRNG, "K", 1, nullptr, nullptr,
                                                nullptr, nullptr),
              0);
    ASSERT_FALSE(card_.writes.empty());
    EXPECT_EQ(card_.writes[0], (Write{FPGA_REG_STATUS, FPGA_CTL_FIFO_RESET}));
}

TEST_F(ShortCommand, StatusFrameWithoutWordsFails) {
    // A frame with no words fails with -1 and exactly one log line.
    answer_commands({});
    uint16_t status = 0xFFFF;
    EXPECT_EQ(tvrl_process_device_short_command(LPC_CMD_TEST_HRNG, "a", 1, &status, nullptr,
                                                nullptr, nullptr),
              -1);
    EXPECT_EQ(status, 0xFFFF) << "the command code must not pass for a status";
    EXPECT_EQ(log(), std::vector<std::string>{
                         "4:tvrl_tpm: empty status frame (command channel status receiving)."});
}

TEST_F(ShortCommand, CrcErrorInTheStatusFrameIsMinusFourAndStillAcknowledged) {
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer&) {
        // Header 0x8001, status word 0, then a bad CRC: the result is -4, yet the frame is still
        // acknowledged as the last register write, and the logged expected value is the CRC over
        // the two zero bytes.
        card.push({0x8001, 0x0000, 0xBAD0});
        card.reply_ready = true;
    };
    EXPECT_EQ(tvrl_process_device_short_command(LPC_CMD_TEST_HRNG, "a", 1, nullptr, nullptr,
                                                nullptr, nullptr),
              -4);
    EXPECT_EQ(card_.writes.back(), (Write{FPGA_REG_STATUS, FPGA_CTL_REPLY_ACK}));
    char line[128];
    std::snprintf(line, sizeof(line),
                  "4:tvrl_tpm: CRC mismatch - expected 0x%04X, but read 0xBAD0 (command "
                  "channel status receiving).",
                  reference_crc16({0, 0}));
    EXPECT_EQ(log(), std::vector<std::string>{line});
}

// Counts the intermediate statuses it sees and answers with a fixed result.
struct HookLog {
    static int calls;
    static int result;
    static uint16_t last_status;
    // Records the first word of each frame it gets, or 0xFFFF for a frame with no words, and
    // returns result; a nonzero result ends the transaction and becomes its return value.
    static int hook(const u16* frame, int words) {
        ++calls;
        last_status = words > 0 ? frame[0] : 0xFFFF;
        return result;
    }
};
// These statics start at zero; SetUp resets calls and result but not last_status.
int HookLog::calls;
int HookLog::result;
uint16_t HookLog::last_status;

class IntermediateStatus : public ChannelTest {
protected:
    // The first status 0x0105 is intermediate. After each acknowledgement the card sends the next
    // frame from after_ack: first 0x0205, then OK with reply word 0x0077.
    void SetUp() override {
        ChannelTest::SetUp();
        HookLog::calls = 0;
        HookLog::result = 0;
        answer_commands({0x0105});
        card_.after_ack = {{0x0205}, {LPC_STATUS_OK, 0x0077}};
    }
    // status_ and reply_byte_ keep what the transaction left, for the tests to check.
    int run(tvrl_status_hook hook) {
        uint8_t reply[2] = {0, 0};
        size_t reply_len = sizeof(reply);
        const int result = tvrl_process_device_short_command(
            LPC_CMD_SET_OS_INTEGRITY_PARAMS, nullptr, 0, &status_, reply, &reply_len, hook);
        reply_byte_ = reply[0];
        return result;
    }
    uint16_t status_ = 0xFFFF;
    uint8_t reply_byte_ = 0;
};

TEST_F(IntermediateStatus, HookSeesEachIntermediateStatusUntilTheFinalOne) {
    EXPECT_EQ(run(HookLog::hook), 0);
    // The hook runs for 0x0105 and 0x0205 but not for the final OK.
    EXPECT_EQ(HookLog::calls, 2);
    EXPECT_EQ(HookLog::last_status, 0x0205);
    EXPECT_EQ(status_, LPC_STATUS_OK);
    EXPECT_EQ(reply_byte_, 0x77);
}

TEST_F(IntermediateStatus, NonzeroHookResultEndsTheTransaction) {
    HookLog::result = 7;
    // The hook's 7 is returned after its first call, and the status stays at the intermediate
    // 0x0105.
    EXPECT_EQ(run(HookLog::hook), 7);
    EXPECT_EQ(HookLog::calls, 1);
    EXPECT_EQ(status_, 0x0105);
}

TEST_F(IntermediateStatus, WithoutAHookTheIntermediateStatusIsFinal) {
    // With no hook, 0x0105 ends the transaction with result 0.
    EXPECT_EQ(run(nullptr), 0);
    EXPECT_EQ(status_, 0x0105);
}

TEST_F(IntermediateStatus, EndlessIntermediateStatusesFailWithinTheStatusLimit) {
    card_.after_ack.clear();
    // Every acknowledgement brings another intermediate status a second later.
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer&) { card.reply({0x0105}); };
    for (int i = 0; i < 100; ++i)
        card_.after_ack.push_back({0x0105});
    card_.fifo_read_ns = 500 * VCLOCK_NS_PER_MS; // each frame takes a second and a half
    EXPECT_EQ(run(HookLog::hook), -1);
    EXPECT_LE(seconds(), 2 * 10.0 + 1);
    EXPECT_GT(HookLog::calls, 5);
    EXPECT_EQ(log().back(),
              "4:tvrl_tpm: no final status in time (command channel status receiving).");
}

class WriteCommand : public ChannelTest {
protected:
    // 1034 bytes, each i * 3 cut to 8 bits.
    std::vector<uint8_t> location_ = std::vector<uint8_t>(1034);
    void SetUp() override {
        ChannelTest::SetUp();
        for (size_t i = 0; i < location_.size(); ++i)
            location_[i] = static_cast<uint8_t>(i * 3);
    }
    int run(uint16_t* status) {
        // The parameter is the one byte "K", and the data phase carries all of location_.
        return tvrl_process_device_write_command(LPC_CMD_SET_INTEGRITY_CONTROL_PARAMS, "K", 1,
                                                 status, location_.data(), location_.size(),
                                                 nullptr);
    }
};

TEST_F(WriteCommand, DataPhaseFollowsAGoodStatusWithoutDoorbells) {
    // The card takes the command transfer as asking for a data phase and answers it OK; it answers
    // the data transfer with DATA_CRC_ERROR.
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer& t) {
        if (t.command) {
            card.expect_data = true;
            card.reply({LPC_STATUS_OK});
        } else {
            card.reply({LPC_STATUS_DATA_CRC_ERROR});
        }
    };
    uint16_t status = 0xFFFF;
    ASSERT_EQ(run(&status), 0);
    EXPECT_EQ(status, LPC_STATUS_DATA_CRC_ERROR) << "the second status replaces the first";
    ASSERT_EQ(card_.transfers.size(), 2u);
    // The data goes in eight chunks of 62 words and a last chunk of 0x15 = 21 words: 8 × 62 + 21 =
    // 517 words, which is 1034 bytes.
    std::vector<uint16_t> headers(8, 62);
    headers.push_back(0x8015);
    EXPECT_EQ(card_.transfers[1].headers, headers);
    EXPECT_EQ(card_.transfers[1].bytes, location_);
    EXPECT_TRUE(card_.transfers[1].crc_ok);
    // There is only one doorbell: the data phase follows the first status without ringing again.
    EXPECT_EQ(std::count(card_.writes.begin(), card_.writes.end(),
                         (Write{FPGA_REG_STATUS, FPGA_CTL_DOORBELL})),
              1);
}

TEST_F(WriteCommand, RefusedCommandSendsNoData) {
    // NOT_PERMITTED still gives result 0, but no data transfer follows.
    answer_commands({LPC_STATUS_NOT_PERMITTED});
    uint16_t status = 0;
    EXPECT_EQ(run(&status), 0);
    EXPECT_EQ(status, LPC_STATUS_NOT_PERMITTED);
    EXPECT_EQ(card_.transfers.size(), 1u);
}

TEST_F(WriteCommand, StaleFrameIsAcknowledgedAtRegister28) {
    // As with the short command, the leftover frame is acknowledged at register 28 before any
    // other write.
    card_.reply({0x0001});
    answer_commands({LPC_STATUS_NOT_ADMIN});
    uint16_t status = 0;
    EXPECT_EQ(run(&status), 0);
    EXPECT_EQ(card_.writes.front(), (Write{FPGA_REG_28, FPGA_CTL_REPLY_ACK}));
}

TEST_F(WriteCommand, StatusReachesTheCallerBeforeTheDataPhaseFails) {
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer&) {
        // After the good status the transmit FIFO jams and a reset cannot free it; the result is
        // -1, but the first status stays in the caller's variable.
        card.reply({LPC_STATUS_OK});
        card.tx_ready = false;
    };
    card_.reset_readies_tx = false;
    uint16_t status = 0xFFFF;
    EXPECT_EQ(run(&status), -1);
    EXPECT_EQ(status, LPC_STATUS_OK);
    EXPECT_EQ(log(), std::vector<std::string>{"4:tvrl_tpm: data transfer failed - FIFO timeout "
                                              "(command channel data transmitting)."});
}

TEST_F(WriteCommand, SecondStatusGoesThroughTheHook) {
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer& t) {
        if (t.command) {
            card.expect_data = true;
            card.reply({LPC_STATUS_OK});
        } else {
            // The data phase's 0x0305 is intermediate and goes to the hook once, and the OK sent
            // after the acknowledgement becomes the final status; the command's own OK never
            // reaches the hook.
            card.reply({0x0305});
            card.after_ack = {{LPC_STATUS_OK}};
        }
    };
    HookLog::calls = 0;
    HookLog::result = 0;
    uint16_t status = 0xFFFF;
    EXPECT_EQ(tvrl_process_device_write_command(LPC_CMD_UPDATE_OS_INTEGRITY_PARAMS, nullptr, 0,
                                                &status, location_.data(), 16, HookLog::hook),
              0);
    EXPECT_EQ(HookLog::calls, 1);
    EXPECT_EQ(status, LPC_STATUS_OK);
}

TEST(ChannelCrc, CheckValueAndInitialValueKeptForNoBytes) {
    // The nine ASCII digits with start value 0 give 0x31C3; with no bytes, the start value comes
    // back unchanged.
    const u8 check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CRC16(0, check, sizeof(check)), 0x31C3);
    EXPECT_EQ(CRC16(0x1234, check, 0), 0x1234);
}

} // namespace
