// The Linux command channel against the card model: the card's commands end to end, and the
// card's injected faults as the channel reports them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "card_state.hpp"

extern "C" {
#include "lsim/card_ports.h"
#include "lsim/printk_log.h"
#include "tvrl_fpga_io.h"
#include "tvrl_lpc_io.h"
#include "tvrl_params.h"
#include "tvrl_records.h"
#include "tvrl_regs.h"
#include "vclock.h"
}

namespace {

constexpr unsigned long kCtrlPorts = 0xB000;
constexpr unsigned long kSdPorts = 0xB100;

// Each test gets a fresh card model behind the two port ranges, a reset virtual clock and an empty
// kernel log. The channel reaches the card through the port accessors.
class ChannelOnCard : public ::testing::Test {
protected:
    void SetUp() override {
        vclock_reset();
        lsim_printk_clear();
        card_ = card_create();
        ASSERT_EQ(lsim_card_map_ports(card_, kCtrlPorts, kSdPorts), 0);
        tvrl_io_base = kCtrlPorts;
        tvrl_sd_base = kSdPorts;
        tvrl_fpga_select_accessors(&tvrl_fpga_io_accessors);
    }
    void TearDown() override {
        EXPECT_EQ(down_trylock(&lpc_io_mutex), 0) << "the channel lock was not released";
        up(&lpc_io_mutex);
        lsim_card_unmap_ports(kCtrlPorts, kSdPorts);
        card_destroy(card_);
        vclock_reset();
    }

    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        for (size_t i = 0; i < lsim_printk_count(); ++i)
            lines.emplace_back(lsim_printk_text(i));
        return lines;
    }
    // len goes in as the reply buffer's capacity and comes back as the byte count received, and
    // the vector is shrunk to it. With no reply vector, null buffer and length pointers are
    // passed.
    int short_command(uint16_t cmd, const std::vector<uint8_t>& params,
                      std::vector<uint8_t>* reply = nullptr, tvrl_status_hook hook = nullptr) {
        size_t len = reply ? reply->size() : 0;
        const int result = tvrl_process_device_short_command(
            cmd, params.data(), params.size(), &status_, reply ? reply->data() : nullptr,
            reply ? &len : nullptr, hook);
        if (reply)
            reply->resize(len);
        return result;
    }
    int read_command(uint16_t cmd, const std::vector<uint8_t>& params, std::vector<uint8_t>& data) {
        return tvrl_process_device_read_command(cmd, params.data(), params.size(), &status_,
                                                data.data(), data.size());
    }
    int write_command(uint16_t cmd, const std::vector<uint8_t>& params,
                      const std::vector<uint8_t>& data) {
        return tvrl_process_device_write_command(cmd, params.data(), params.size(), &status_,
                                                 data.data(), data.size(), nullptr);
    }
    void fault(const card_model::TransactionFaults& f) { card_model::queue_faults(card_, f); }
    double seconds() const { return vclock_now_ns() / 1e9; }

    struct card* card_ = nullptr;
    // Starts at 0xFFFF so a test can tell whether the channel wrote a status at all.
    uint16_t status_ = 0xFFFF;
};

std::vector<uint8_t> list_location() {
    std::vector<uint8_t> record(sizeof(integrity_control_params), 0);
    record[0] = 3;   // NTFS
    record[1] = 250; // its code page byte
    for (int i = 0; i < 8; ++i)
        record[2 + i] = static_cast<uint8_t>(0x10 + i);
    const std::string path = "Windows/lists/files.fdb";
    std::copy(path.begin(), path.end(), record.begin() + 10);
    return record;
}

// Shared because three fault cases expect this exact line.
const char kUnderrun[] = "tvrl_tpm: data underrun detected (command channel data receiving).";

// The card answers the route test with each parameter byte complemented, so every byte of the
// reply is checked against ~block.
TEST_F(ChannelOnCard, RouteTestComesBackComplemented) {
    std::vector<uint8_t> block(LPC_MAX_PARAMS);
    tvrl_route_test_block(block.data());
    std::vector<uint8_t> reply(LPC_MAX_PARAMS);
    ASSERT_EQ(short_command(LPC_CMD_TEST_COMMAND_ROUTE, block, &reply), 0);
    EXPECT_EQ(status_, LPC_STATUS_OK);
    ASSERT_EQ(reply.size(), block.size());
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(reply[i], static_cast<uint8_t>(~block[i])) << i;
}

TEST_F(ChannelOnCard, DeviceIdentificationIsTheCardsRecord) {
    std::vector<uint8_t> reply(sizeof(device_id_data));
    ASSERT_EQ(short_command(LPC_CMD_READ_DEVICE_ID_DATA, {}, &reply), 0);
    ASSERT_EQ(reply.size(), sizeof(device_id_data));
    device_id_data id;
    std::memcpy(&id, reply.data(), sizeof(id));
    EXPECT_EQ(id.serial_number, card_model::firmware(card_).device.serial);
    EXPECT_EQ(id.status, card_model::firmware(card_).device.status_letter);
}

// The letters for modes 1 to 3 are accepted. A letter the card does not know still returns 0,
// because the transaction completed, and the refusal comes back only in the status.
TEST_F(ChannelOnCard, HrngTestLettersReachTheCard) {
    for (uint32_t mode : {1u, 2u, 3u}) {
        const std::vector<uint8_t> params{static_cast<uint8_t>(tvrl_hrng_test_letter(mode)), 0};
        ASSERT_EQ(short_command(LPC_CMD_TEST_HRNG, params), 0);
        EXPECT_EQ(status_, LPC_STATUS_OK) << mode;
    }
    EXPECT_EQ(short_command(LPC_CMD_TEST_HRNG, {'x', 0}), 0);
    EXPECT_EQ(status_, LPC_STATUS_INVALID_PARAM);
}

TEST_F(ChannelOnCard, LogSeekToTheEndAnswersTheRecordCount) {
    const log_seek_req seek{0, 2};
    std::vector<uint8_t> params(sizeof(seek));
    std::memcpy(params.data(), &seek, sizeof(seek));
    std::vector<uint8_t> reply(2);
    ASSERT_EQ(short_command(LPC_CMD_MAINLOG_SEEK_RECORD, params, &reply), 0);
    EXPECT_EQ(status_, LPC_STATUS_OK);
    ASSERT_EQ(reply.size(), 2u);
    // The 2-byte reply is read little-endian and compared with the model's main log length.
    EXPECT_EQ(reply[0] | reply[1] << 8, card_model::firmware(card_).main_log.records.size());
}

// The location is written under the letter for 255 and read back unchanged. The 'K' list was never
// set, and reading it overwrites the whole 0xEE-filled buffer with zeros.
TEST_F(ChannelOnCard, ListLocationWrittenIsReadBackPerLetter) {
    const std::vector<uint8_t> location = list_location();
    const std::vector<uint8_t> letter{static_cast<uint8_t>(tvrl_list_letter(255))};
    ASSERT_EQ(write_command(LPC_CMD_SET_INTEGRITY_CONTROL_PARAMS, letter, location), 0);
    EXPECT_EQ(status_, LPC_STATUS_OK);

    std::vector<uint8_t> back(location.size());
    ASSERT_EQ(read_command(LPC_CMD_GET_INTEGRITY_CONTROL_PARAMS, letter, back), 0);
    EXPECT_EQ(status_, LPC_STATUS_OK);
    EXPECT_EQ(back, location);

    std::vector<uint8_t> files(location.size(), 0xEE);
    ASSERT_EQ(read_command(LPC_CMD_GET_INTEGRITY_CONTROL_PARAMS, {'K'}, files), 0);
    EXPECT_EQ(files, std::vector<uint8_t>(location.size(), 0)) << "the file list was never set";
}

TEST_F(ChannelOnCard, CurrentUserRecordArrivesWhole) {
    std::vector<uint8_t> record(sizeof(cur_userinfo_rec));
    ASSERT_EQ(read_command(LPC_CMD_READ_CUR_USERINFO_REC, {}, record), 0);
    EXPECT_EQ(status_, LPC_STATUS_OK);
    EXPECT_TRUE(log().empty());
}

// With OS mode off the card refuses with a status, not a channel failure, so the result is 0 and
// no byte of the 0xEE buffer is written.
TEST_F(ChannelOnCard, RefusedReadLeavesTheBufferAlone) {
    card_model::firmware(card_).settings.os_mode = false;
    std::vector<uint8_t> data(1034, 0xEE);
    EXPECT_EQ(read_command(LPC_CMD_GET_INTEGRITY_CONTROL_PARAMS, {'K'}, data), 0);
    EXPECT_EQ(status_, LPC_STATUS_NOT_OS_MODE);
    EXPECT_EQ(data, std::vector<uint8_t>(1034, 0xEE));
}

struct ReadFault {
    const char* name;
    card_model::TransactionFaults fault;
    int result;
    std::vector<std::string> log_starts; // each log line starts with one of these, in order
};

// Each parameter injects one stream fault into the same 1034-byte read of the 'K' list; fs_type 3
// gives the list a location to send.
class ReadFaults : public ChannelOnCard, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(ReadFaults, EndWithTheirResultAndLines) {
    card_model::firmware(card_).file_list.fs_type = 3;
    fault(GetParam().fault);
    // 16 guard bytes on each side of the 1034-byte target must stay 0xEE, so no fault makes the
    // channel write outside the buffer.
    std::vector<uint8_t> memory(1034 + 32, 0xEE);
    status_ = 0xFFFF;
    const int result = tvrl_process_device_read_command(LPC_CMD_GET_INTEGRITY_CONTROL_PARAMS, "K",
                                                        1, &status_, memory.data() + 16, 1034);
    EXPECT_EQ(result, GetParam().result);
    // The status frame arrives before the faulty data stream, so the status is already OK when the
    // read fails.
    EXPECT_EQ(status_, LPC_STATUS_OK) << "the status came before the failure";
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(memory[i], 0xEE);
        EXPECT_EQ(memory[memory.size() - 1 - i], 0xEE);
    }
    const std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), GetParam().log_starts.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(GetParam().log_starts[i], 0), 0u) << lines[i];
    // Keeps the ten-second wait of the stalled cases within bounds, and the other cases well under
    // it.
    EXPECT_LT(seconds(), 11.0);
}

// Starts from default faults and applies one setter, so each parameter below is built in a single
// expression.
card_model::TransactionFaults stream_fault(void (*set)(card_model::TransactionFaults&)) {
    card_model::TransactionFaults f;
    set(f);
    return f;
}

// Results by case: 9 extra bytes end in -2 with an overrun line, and 9 missing bytes in -3 with an
// underrun line. A bad third chunk logs a CRC mismatch and then an underrun (-3), while a bad
// eighth chunk gives -4 with only the CRC line. A stream that stops or never ends gives -1.
INSTANTIATE_TEST_SUITE_P(
    Card, ReadFaults,
    ::testing::Values(
        ReadFault{"long_stream",
                  stream_fault([](card_model::TransactionFaults& f) { f.reply_length_delta = 9; }),
                  -2,
                  {"tvrl_tpm: data overrun detected (command channel data receiving)."}},
        ReadFault{"short_stream",
                  stream_fault([](card_model::TransactionFaults& f) { f.reply_length_delta = -9; }),
                  -3,
                  {kUnderrun}},
        ReadFault{"bad_middle_chunk",
                  stream_fault([](card_model::TransactionFaults& f) { f.bad_stream_chunk = 3; }),
                  -3,
                  {"tvrl_tpm: CRC mismatch - expected 0x", kUnderrun}},
        ReadFault{"bad_last_chunk",
                  stream_fault([](card_model::TransactionFaults& f) { f.bad_stream_chunk = 8; }),
                  -4,
                  {"tvrl_tpm: CRC mismatch - expected 0x"}},
        ReadFault{"stream_stops",
                  stream_fault([](card_model::TransactionFaults& f) { f.stream_stops_after = 4; }),
                  -1,
                  {}},
        ReadFault{"endless_stream",
                  stream_fault([](card_model::TransactionFaults& f) { f.endless_stream = true; }),
                  -1,
                  {"tvrl_tpm: data overrun detected (command channel data receiving).",
                   "tvrl_tpm: data stream too long (command channel data receiving)."}}),
    [](const ::testing::TestParamInfo<ReadFault>& info) { return info.param.name; });

// The first command gives up at 10 s while the frame is due at 12 s. Advancing 3 s lets the late
// frame land, and clearing the logs leaves only the next command's accesses.
TEST_F(ChannelOnCard, LateFrameIsAcknowledgedAtRegister28ByTheNextShortCommand) {
    card_model::TransactionFaults late;
    late.frame_delay_ms = 12000;
    fault(late);
    EXPECT_EQ(short_command(LPC_CMD_READ_DEVICE_ID_DATA, {}), -1);
    EXPECT_NEAR(seconds(), 10.0, 0.01);
    vclock_advance_ns(3000 * VCLOCK_NS_PER_MS); // the frame arrives after all
    card_model::clear_logs(card_);

    std::vector<uint8_t> reply(2);
    ASSERT_EQ(short_command(LPC_CMD_CHECK_AUTHENTICATED_USER_AUM, {}, &reply), 0);
    EXPECT_EQ(status_, LPC_STATUS_OK);
    // The reply vector held 2 bytes, but this command returns none.
    EXPECT_EQ(reply.size(), 0u);
    const auto& accesses = card_model::register_log(card_);
    const auto ack28 = std::find_if(accesses.begin(), accesses.end(), [](const auto& a) {
        return a.kind == card_model::Access::write16 && a.offset == FPGA_REG_28 &&
               a.value == FPGA_CTL_REPLY_ACK;
    });
    const auto first_fifo_write = std::find_if(accesses.begin(), accesses.end(), [](const auto& a) {
        return a.kind == card_model::Access::write16 && a.offset == FPGA_REG_FIFO;
    });
    ASSERT_NE(ack28, accesses.end());
    // The late frame must be acknowledged at register 28 before the new command writes anything to
    // the FIFO.
    EXPECT_LT(ack28 - accesses.begin(), first_fifo_write - accesses.begin());
}

// A frame that never comes ends in -1 at 10 s with no log line, and leaves the channel usable.
TEST_F(ChannelOnCard, FrameThatNeverComesFailsAfterTenSecondsAndTheNextCommandWorks) {
    card_model::TransactionFaults never;
    never.frame_never = true;
    fault(never);
    EXPECT_EQ(short_command(LPC_CMD_READ_DEVICE_ID_DATA, {}), -1);
    EXPECT_NEAR(seconds(), 10.0, 0.01);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(short_command(LPC_CMD_CHECK_AUTHENTICATED_USER_AUM, {}), 0);
}

// Both faults hit the HRNG test, whose reply code 0 could pass for a success. Header 0x8000 is
// reported as an empty frame and leaves the status untouched, while the bad CRC ends in -4. The
// log is not cleared between them, so it holds one line from each.
TEST_F(ChannelOnCard, FrameFaultsAreFailures) {
    card_model::TransactionFaults empty;
    empty.frame_header = 0x8000;
    fault(empty);
    status_ = 0xFFFF;
    EXPECT_EQ(short_command(LPC_CMD_TEST_HRNG, {'K', 0}), -1);
    EXPECT_EQ(status_, 0xFFFF) << "the HRNG test's code 0 must not pass for status 0";

    card_model::TransactionFaults bad_crc;
    bad_crc.bad_frame_crc = true;
    fault(bad_crc);
    EXPECT_EQ(short_command(LPC_CMD_TEST_HRNG, {'K', 0}), -4);
    const std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "tvrl_tpm: empty status frame (command channel status receiving).");
    EXPECT_EQ(lines[1].rfind("tvrl_tpm: CRC mismatch - expected 0x", 0), 0u);
}

// Takes intermediate statuses and refuses anything else.
struct IntermediateHook {
    static int count;
    // Counts every frame the channel passes to it; frames whose first word is 0x0005 are accepted
    // with 0 and any other gets 99.
    static int seen(const u16* frame, int) {
        ++count;
        return frame[0] == 0x0005 ? 0 : 99;
    }
};
int IntermediateHook::count;

TEST_F(ChannelOnCard, IntermediateStatusesGoToTheHookUntilTheFinalOne) {
    card_model::TransactionFaults slow;
    slow.intermediate_frames = 3;
    fault(slow);
    // count is static, so it is reset before the command.
    IntermediateHook::count = 0;
    std::vector<uint8_t> reply(sizeof(device_id_data));
    EXPECT_EQ(short_command(LPC_CMD_READ_DEVICE_ID_DATA, {}, &reply, IntermediateHook::seen), 0);
    // Exactly 3 calls for 3 injected intermediate frames, so the final status frame never reaches
    // the hook.
    EXPECT_EQ(IntermediateHook::count, 3);
    EXPECT_EQ(status_, LPC_STATUS_OK);
    EXPECT_EQ(reply.size(), sizeof(device_id_data));
}

// A transmit FIFO that never reports ready fails the command after 1 s with a transmit timeout
// line.
TEST_F(ChannelOnCard, StuckTransmitFifoFailsAfterOneSecond) {
    card_model::hardware_faults(card_).tx_ready_stuck_clear = true;
    EXPECT_EQ(short_command(LPC_CMD_READ_DEVICE_ID_DATA, {}), -1);
    EXPECT_NEAR(seconds(), 1.0, 0.01);
    EXPECT_EQ(log(), std::vector<std::string>{"tvrl_tpm: data transfer failed - FIFO timeout "
                                              "(command channel data transmitting)."});
}

// After the endless read fails, the next command finds the receive FIFO still full, and its flush
// fails with the drain line. That flush leaves the FIFO clear, so the third command succeeds.
TEST_F(ChannelOnCard, EndlessStreamJamsTheNextCommandOnlyUntilTheFifoReset) {
    card_model::TransactionFaults endless;
    endless.endless_stream = true;
    fault(endless);
    std::vector<uint8_t> record(sizeof(cur_userinfo_rec));
    EXPECT_EQ(read_command(LPC_CMD_READ_CUR_USERINFO_REC, {}, record), -1);
    // Clears the endless read's own lines so only the next command's line is checked.
    lsim_printk_clear();
    EXPECT_EQ(short_command(LPC_CMD_CHECK_AUTHENTICATED_USER_AUM, {}), -1);
    EXPECT_EQ(log(), std::vector<std::string>{
                         "tvrl_tpm: receive FIFO does not drain (command channel flushing)."});
    EXPECT_EQ(short_command(LPC_CMD_CHECK_AUTHENTICATED_USER_AUM, {}), 0);
    EXPECT_EQ(status_, LPC_STATUS_OK);
}

// The flush before sending fails, so no transaction reaches the card and only the drain line is
// logged.
TEST_F(ChannelOnCard, ReceiveFifoThatNeverEmptiesFailsTheFlush) {
    card_model::hardware_faults(card_).rx_empty_stuck_clear = true;
    EXPECT_EQ(short_command(LPC_CMD_READ_DEVICE_ID_DATA, {}), -1);
    EXPECT_TRUE(card_model::transactions(card_).empty());
    EXPECT_EQ(log(), std::vector<std::string>{
                         "tvrl_tpm: receive FIFO does not drain (command channel flushing)."});
}

} // namespace
