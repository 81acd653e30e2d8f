// Faults injected into the card, as the host meets them on the registers.
#include "fixture.hpp"

using namespace host;
using card_model::TransactionFaults;

namespace {

uint64_t now_ms() {
    // The virtual clock in whole milliseconds.
    return vclock_now_ns() / VCLOCK_NS_PER_MS;
}

Bytes route_block() {
    Bytes b(122);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i);
    return b;
}

} // namespace

class FaultsTest : public CardTest {
protected:
    // Each call queues one set of faults. Queued sets apply to successive transactions in the
    // order they were queued.
    void inject(const TransactionFaults& f) { card_model::queue_faults(card, f); }
};

TEST_F(FaultsTest, FaultsHoldForOneTransactionEach) {
    TransactionFaults f;
    f.status = 0x000E;
    inject(f);
    f.status = 0x0006;
    inject(f);
    EXPECT_EQ(host.short_command(cmd_device_id).status, 0x000E);
    EXPECT_EQ(host.short_command(cmd_device_id).status, 0x0006);
    // Two queued sets cover two transactions, and the third one runs with no faults.
    EXPECT_EQ(host.short_command(cmd_device_id).status, 0x0000);
}

TEST_F(FaultsTest, StatusOverrideOfAReadCommandSendsNoStream) {
    TransactionFaults f;
    f.status = 0x4B01;
    inject(f);
    const Result r = host.read_command(cmd_current_user);
    EXPECT_EQ(r.status, 0x4B01);
    EXPECT_EQ(r.frames.size(), 1u);
    // The override suppresses the stream, so the receive FIFO holds nothing afterwards.
    EXPECT_TRUE(host.status() & st_rx_empty);
}

TEST_F(FaultsTest, SecondStatusOverrideAfterTheDataPhase) {
    TransactionFaults f;
    f.second_status = 0x0022;
    inject(f);
    const Result r = host.write_command(cmd_set_list, {'K'}, Bytes(1034, 1));
    EXPECT_EQ(r.status, 0x0022);
    // The status before the data phase stays 0, and only the status after it is overridden.
    EXPECT_EQ(card_model::transactions(card).back().statuses, (std::vector<uint16_t>{0, 0x0022}));
}

TEST_F(FaultsTest, ShortAndLongReplies) {
    struct Case {
        int delta;
        size_t frame_words;
        size_t stream_bytes;
    };
    // The device id has 47 data bytes in 24 words plus the status word, 25 words in all. A delta
    // of -1 gives 46 bytes and a header of 24, -47 gives no data and a header of 1, and +2 gives
    // 49 bytes and a header of 26. The 162-byte record becomes 161, 115 or 164 bytes, rounded up
    // to whole words: 162, 116 and 164.
    for (const Case& c : {Case{-1, 24, 161}, Case{-47, 1, 115}, Case{+2, 26, 164}}) {
        TransactionFaults f;
        f.reply_length_delta = c.delta;
        inject(f);
        const Result id = host.short_command(cmd_device_id);
        EXPECT_EQ(id.frames[0].header, 0x8000 | c.frame_words) << c.delta;
        // The faults were used up by the previous transaction, so they are queued again for the
        // read.
        inject(f);
        const Result record = host.read_command(cmd_mainlog_read);
        EXPECT_TRUE(record.ok);
        EXPECT_EQ(record.data.size(), (c.stream_bytes + 1) / 2 * 2) << c.delta;
    }
}

TEST_F(FaultsTest, FrameHeaderOf70WordsStillCarries62AndTheirCrc) {
    TransactionFaults f;
    f.frame_header = 0x8000 | 70;
    inject(f);
    const Result r = host.short_command(cmd_route, route_block());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.frames[0].header, 0x8000 | 70);
    // The header claims 70 words, yet the frame still carries its real 62 words and their CRC.
    EXPECT_EQ(r.frames[0].words.size(), 62u);
}

TEST_F(FaultsTest, FrameHeaderOfNoWordsLeavesTheStatusWordAsCrc) {
    TransactionFaults f;
    f.frame_header = 0x8000;
    inject(f);
    host.send_command(cmd_test_hrng, {'K', 0});
    const auto frame = host.wait_frame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->words.empty());
    EXPECT_EQ(frame->crc, 0x0000) << "the status word read in place of the CRC";
}

TEST_F(FaultsTest, BadFrameCrc) {
    TransactionFaults f;
    f.bad_frame_crc = true;
    inject(f);
    host.send_command(cmd_device_id, {});
    const auto frame = host.wait_frame();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->crc_ok());
    // A bad CRC leaves the status word readable.
    EXPECT_EQ(frame->status(), 0);
}

TEST_F(FaultsTest, BadCrcOnOneStreamChunk) {
    TransactionFaults f;
    f.bad_stream_chunk = 3;
    inject(f);
    // short_command takes only the status frame, so the 1034-byte stream is left to read chunk by
    // chunk. Its 517 words come as eight chunks of 62 and one of 21, nine in all. Only chunk index
    // 3 fails its CRC.
    ASSERT_EQ(host.short_command(cmd_get_list, {'K'}).status, 0);
    for (size_t i = 0; i < 9; ++i) {
        const auto chunk = host.read_chunk();
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->crc_ok(), i != 3) << i;
    }
}

TEST_F(FaultsTest, StreamThatStopsLeavesTheReceiveFifoEmpty) {
    TransactionFaults f;
    f.stream_stops_after = 2;
    inject(f);
    ASSERT_EQ(host.short_command(cmd_get_list, {'K'}).status, 0);
    ASSERT_TRUE(host.read_chunk());
    ASSERT_TRUE(host.read_chunk());
    const uint64_t before = now_ms();
    // After two chunks the stream stops, so the 1000 ms wait for a third times out.
    EXPECT_FALSE(host.read_chunk(1000));
    // Each poll's register access adds its microsecond.
    EXPECT_GE(now_ms() - before, 1000u);
    EXPECT_LE(now_ms() - before, 1002u);
}

TEST_F(FaultsTest, EndlessStreamNeverEnds) {
    TransactionFaults f;
    f.endless_stream = true;
    inject(f);
    ASSERT_EQ(host.short_command(cmd_mainlog_read).status, 0);
    const auto first = host.read_chunk();
    const auto second = host.read_chunk();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->header, 62) << "the record itself";
    EXPECT_EQ(second->header, 19) << "its rest, without the last bit";
    // After the 81-word record, split into 62 and 19, chunks of 62 words keep coming with no wait.
    // Only a FIFO reset empties the receive side.
    for (int i = 0; i < 100; ++i) {
        const auto chunk = host.read_chunk(0);
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->header, 62);
    }
    card_ctrl_write16(card, reg_status, ctl_fifo_reset);
    EXPECT_TRUE(host.status() & st_rx_empty);
}

TEST_F(FaultsTest, LateFrameMissesTheHostAndIsStaleForTheNextTransaction) {
    TransactionFaults f;
    f.frame_delay_ms = 12000;
    inject(f);
    host.send_command(cmd_device_id, {});
    EXPECT_FALSE(host.wait_frame(10000));
    // The frame comes 12000 ms late, so the 10000 ms wait misses it and it is ready 2000 ms later.
    // It is flushed and acknowledged through register 28 before the next command. The fresh answer
    // then has header 0x8001, one word, which is the HRNG test's status alone.
    vclock_advance_ns(2000 * VCLOCK_NS_PER_MS);
    EXPECT_TRUE(host.status() & st_reply_ready);
    host.flush();
    card_ctrl_write16(card, reg_28, ctl_reply_ack);
    const Result r = host.short_command(cmd_test_hrng, {'K', 0});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.frames[0].header, 0x8001) << "the fresh frame, not the stale one";
}

TEST_F(FaultsTest, FrameThatNeverComes) {
    TransactionFaults f;
    f.frame_never = true;
    inject(f);
    host.send_command(cmd_device_id, {});
    // A minute later still nothing has arrived, and the next transaction works as usual.
    vclock_advance_ns(60000 * VCLOCK_NS_PER_MS);
    EXPECT_FALSE(host.status() & st_reply_ready);
    EXPECT_TRUE(host.status() & st_rx_empty);
    EXPECT_TRUE(host.short_command(cmd_device_id).ok);
}

TEST_F(FaultsTest, StatusAfterTheDataPhaseLateOrNever) {
    TransactionFaults f;
    f.second_frame_delay_ms = 11000;
    inject(f);
    // Two transactions are queued. The first sends its status after the data phase 11000 ms late,
    // and the second never sends it. Both send their first frame on time.
    f = TransactionFaults{};
    f.second_frame_never = true;
    inject(f);
    ASSERT_EQ(host.short_command(cmd_set_list, {'K'}).status, 0) << "the first frame in time";
    host.write_chunks(Bytes(1034, 3), false);
    // The 10000 ms wait misses the late status, and the next 1000 ms wait catches it at 11000.
    EXPECT_FALSE(host.wait_frame(10000));
    EXPECT_TRUE(host.wait_frame(1000));

    ASSERT_EQ(host.short_command(cmd_set_list, {'*'}).status, 0);
    host.write_chunks(Bytes(1034, 4), false);
    EXPECT_FALSE(host.wait_frame(60000));
    // The '*' record lands in registry_list, and its byte 0, here 4, becomes the type.
    EXPECT_EQ(fw().registry_list.fs_type, 4) << "the data was taken all the same";
}

TEST_F(FaultsTest, IntermediateFramesComeOneAfterEachAcknowledgement) {
    TransactionFaults f;
    f.intermediate_frames = 3;
    f.intermediate_status = 0x0105;
    inject(f);
    host.send_command(cmd_device_id, {});
    // Each intermediate frame is a single word carrying intermediate_status and comes only after
    // the previous one is acknowledged. The final frame follows as the full 25-word device-id
    // answer.
    for (int i = 0; i < 3; ++i) {
        const auto frame = host.wait_frame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->status(), 0x0105);
        EXPECT_EQ(frame->words.size(), 1u);
    }
    const auto final_frame = host.wait_frame();
    ASSERT_TRUE(final_frame);
    EXPECT_EQ(final_frame->status(), 0);
    EXPECT_EQ(final_frame->words.size(), 25u);
}

TEST_F(FaultsTest, UnacknowledgedIntermediateFrameHoldsTheFinalOne) {
    TransactionFaults f;
    f.intermediate_frames = 1;
    inject(f);
    host.send_command(cmd_device_id, {});
    vclock_advance_ns(10 * VCLOCK_NS_PER_MS);
    // The flush leaves the intermediate frame unacknowledged, so the final frame has still not
    // come a second later.
    host.flush();
    vclock_advance_ns(1000 * VCLOCK_NS_PER_MS);
    EXPECT_TRUE(host.status() & st_rx_empty);
}

TEST_F(FaultsTest, IntermediateFramesPrecedeTheSecondStatusOfAWrite) {
    TransactionFaults f;
    f.intermediate_frames = 2;
    inject(f);
    const Result r = host.write_command(cmd_set_list, {'K'}, Bytes(1034, 2));
    // The transaction record confirms the statuses 0 and then 0x0005 after the data phase.
    EXPECT_EQ(r.status, 0x0005) << "the host helper takes the first frame after the data";
    EXPECT_EQ(card_model::transactions(card).back().statuses, (std::vector<uint16_t>{0, 0x0005}));
}

TEST_F(FaultsTest, TransmitReadyStuckClear) {
    card_model::hardware_faults(card).tx_ready_stuck_clear = true;
    EXPECT_FALSE(host.status() & st_tx_ready);
    // The stuck bit outlasts a FIFO reset and returns only when the fault is cleared.
    card_ctrl_write16(card, reg_status, ctl_fifo_reset);
    EXPECT_FALSE(host.status() & st_tx_ready);
    card_model::hardware_faults(card).tx_ready_stuck_clear = false;
    EXPECT_TRUE(host.status() & st_tx_ready);
}

TEST_F(FaultsTest, ReceiveFifoThatNeverEmpties) {
    card_model::hardware_faults(card).rx_empty_stuck_clear = true;
    // Even 1000 FIFO reads never set rx_empty while the fault is on.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_FALSE(host.status() & st_rx_empty);
        card_ctrl_read16(card, reg_fifo);
    }
}
