// The command channel as the host sees it on the registers.
#include "fixture.hpp"

using namespace host;

using ChannelTest = CardTest;

// A command chunk built by hand: header 0x8001 (last-chunk flag, one word), the command word, then
// the CRC of its little-endian bytes. Nothing is taken until the doorbell bit is written to the
// status register.
TEST_F(ChannelTest, CommandIsTakenOnTheDoorbellAndAnsweredAfterTheReplyDelay) {
    // A 5 ms reply delay, so the 4 ms and 1 ms steps below fall on either side of it.
    card_model::timing(card).reply_delay_ms = 5;
    card_ctrl_write16(card, reg_fifo, 0x8001);
    card_ctrl_write16(card, reg_fifo, cmd_device_id);
    EXPECT_FALSE(host.status() & st_tx_ready) << "a chunk waits for its doorbell";
    card_ctrl_write16(card, reg_fifo, crc16(0, u16le(cmd_device_id)));
    EXPECT_TRUE(card_model::transactions(card).empty());
    card_ctrl_write16(card, reg_status, ctl_doorbell);
    EXPECT_FALSE(host.status() & st_tx_ready) << "the card takes the chunk in";
    // The card drains three words (header, command, CRC) at one word time each, and only then
    // reports the transmit FIFO ready.
    vclock_advance_ns(3 * card_model::timing(card).word_ns);
    EXPECT_TRUE(host.status() & st_tx_ready);
    ASSERT_EQ(card_model::transactions(card).size(), 1u);
    EXPECT_EQ(card_model::transactions(card)[0].command, cmd_device_id);

    // 4 ms after the chunk was taken, the reply is still short of its 5 ms delay.
    vclock_advance_ns(4 * VCLOCK_NS_PER_MS);
    EXPECT_FALSE(host.status() & st_reply_ready);
    EXPECT_TRUE(host.status() & st_rx_empty);
    vclock_advance_ns(VCLOCK_NS_PER_MS);
    EXPECT_TRUE(host.status() & st_reply_ready);
    EXPECT_FALSE(host.status() & st_rx_empty);
}

// Header 0x8000 | 25: the last flag plus 25 words. The 47 reply bytes round up to 24 words, plus
// one status word. wait_frame reads and acknowledges the frame, which clears REPLY_READY.
TEST_F(ChannelTest, StatusFrameHasLastBitCountAndCrcOfItsWords) {
    const auto frame = (host.send_command(cmd_device_id, {}), host.wait_frame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->header, 0x8000 | 25) << "status word and 47 bytes in 24 words";
    EXPECT_TRUE(frame->crc_ok());
    EXPECT_EQ(frame->status(), 0);
    EXPECT_FALSE(host.status() & st_reply_ready) << "acknowledged";
    EXPECT_TRUE(host.status() & st_rx_empty);
}

// 122 bytes are 61 words; with the status word they fill the reply's 62, the most one chunk
// carries. The text sits in a zero-filled block, and every byte, zeros included, comes back
// complemented.
TEST_F(ChannelTest, RouteTestAnswersTheComplementOfEveryByte) {
    Bytes block(122, 0);
    const std::string text =
        "Hello, dear Device! This is Tavrel-PCI Linux driver. Answer me, please...";
    std::copy(text.begin(), text.end(), block.begin());
    const Result r = host.short_command(cmd_route, block);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.frames[0].header, 0x8000 | 62);
    ASSERT_EQ(r.data.size(), 122u);
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(r.data[i], static_cast<uint8_t>(~block[i])) << i;
}

// A one-byte parameter is padded with a zero byte to a whole word.
TEST_F(ChannelTest, OddParameterReachesTheCardWithItsPadByte) {
    host.short_command(0x0000, {'K'});
    ASSERT_EQ(card_model::transactions(card).size(), 1u);
    EXPECT_EQ(card_model::transactions(card)[0].params, (Bytes{'K', 0}));
}

// 0xDEAD stands in the CRC slot. The card answers status 0x0024 with a frame of the status word
// alone.
TEST_F(ChannelTest, CommandChunkWithBadCrcIsRefusedWithDataCrcError) {
    card_ctrl_write16(card, reg_fifo, 0x8001);
    card_ctrl_write16(card, reg_fifo, cmd_device_id);
    card_ctrl_write16(card, reg_fifo, 0xDEAD);
    card_ctrl_write16(card, reg_status, ctl_doorbell);
    const auto frame = host.wait_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->status(), 0x0024);
    EXPECT_EQ(frame->words.size(), 1u);
}

// A header counting 2 words followed by only one word and the CRC gives 0x0023. A header counting
// 1 word followed by two gives 0x0022. These are the same codes as the data phase's underrun and
// overrun.
TEST_F(ChannelTest, CommandChunkOfWrongLengthIsRefused) {
    struct Case {
        Words chunk;
        uint16_t status;
    };
    const Case cases[] = {
        {{0x8002, cmd_device_id, crc16(0, u16le(cmd_device_id))}, 0x0023},
        {{0x8001, cmd_device_id, 0, crc16(0, u16le(cmd_device_id))}, 0x0022},
    };
    for (const Case& c : cases) {
        for (uint16_t w : c.chunk)
            card_ctrl_write16(card, reg_fifo, w);
        card_ctrl_write16(card, reg_status, ctl_doorbell);
        const auto frame = host.wait_frame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->status(), c.status);
    }
}

// cmd_get_list with 'K' streams 1034 bytes, 517 words, after a status-only frame (0x8001). Eight
// full chunks carry 496 words. The last carries 517 - 496 = 21 = 0x15 under the last flag: 0x8015.
// That makes 1 + 9 frames in all.
TEST_F(ChannelTest, ReadStreamComesInChunksOf62WordsAfterTheStatusFrame) {
    const Result r = host.read_command(cmd_get_list, {'K'});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.frames.size(), 1u + 9u);
    EXPECT_EQ(r.frames[0].header, 0x8001);
    for (size_t i = 1; i < 9; ++i)
        EXPECT_EQ(r.frames[i].header, 62);
    EXPECT_EQ(r.frames[9].header, 0x8015);
    EXPECT_EQ(r.data.size(), 1034u);
}

// The record's chunks go in with no doorbell. Two frames come back, the command's status and the
// data phase's status, both 0. Byte 0 of the record lands in fs_type and byte 10 in the first byte
// of file_path.
TEST_F(ChannelTest, DataPhaseIsTakenWithoutDoorbells) {
    Bytes record(1034, 0);
    record[0] = 3;
    record[1] = 250;
    record[10] = 'a';
    const Result r = host.write_command(cmd_set_list, {'*'}, record);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(fw().registry_list.fs_type, 3);
    EXPECT_EQ(fw().registry_list.file_path[0], 'a');
    const auto& t = card_model::transactions(card).back();
    EXPECT_EQ(t.data, record);
    EXPECT_EQ(t.statuses, (std::vector<uint16_t>{0, 0}));
}

// Data phases built by hand: 1032 bytes (516 words, one short) give 0x0023, and 1036 (518 words)
// give 0x0022. The right length with the third chunk's CRC flipped (start 124) gives 0x0024. Each
// chunk header waits for TX_READY, and the last one carries 0x8000. fs_type still 0 shows nothing
// was stored.
TEST_F(ChannelTest, DataPhaseErrorsGiveTheirStatus) {
    struct Case {
        const char* name;
        size_t length;
        bool corrupt;
        uint16_t status;
    };
    const Case cases[] = {
        {"underrun", 1032, false, 0x0023},
        {"overrun", 1036, false, 0x0022},
        {"crc", 1034, true, 0x0024},
    };
    for (const Case& c : cases) {
        const Result first = host.short_command(cmd_set_list, {'K'});
        ASSERT_EQ(first.status, 0) << c.name;
        const Words words = to_words(Bytes(c.length, 0x11));
        for (size_t start = 0; start < words.size(); start += 62) {
            const size_t n = std::min<size_t>(62, words.size() - start);
            const Words chunk(words.begin() + start, words.begin() + start + n);
            ASSERT_TRUE(host.wait_for(st_tx_ready, true, 1000)) << c.name;
            card_ctrl_write16(card, reg_fifo,
                              static_cast<uint16_t>(n | (start + n == words.size() ? 0x8000 : 0)));
            for (uint16_t w : chunk)
                card_ctrl_write16(card, reg_fifo, w);
            const uint16_t crc = crc16(0, to_bytes(chunk));
            card_ctrl_write16(card, reg_fifo, c.corrupt && start == 124 ? crc ^ 1 : crc);
        }
        const auto frame = host.wait_frame();
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->status(), c.status) << c.name;
        EXPECT_EQ(fw().file_list.fs_type, 0) << c.name << ": nothing stored";
    }
}

// No data follows the command. At 999 ms of a 1000 ms timeout there is no reply yet; wait_frame
// lets the clock run on to the 0x0021 frame.
TEST_F(ChannelTest, MissingDataPhaseTimesOutInTheCard) {
    card_model::timing(card).data_phase_timeout_ms = 1000;
    ASSERT_EQ(host.short_command(cmd_set_list, {'K'}).status, 0);
    vclock_advance_ns(999 * VCLOCK_NS_PER_MS);
    EXPECT_FALSE(host.status() & st_reply_ready);
    const auto frame = host.wait_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->status(), 0x0021);
}

// A host that gave up on a write sends its next command while the card still waits for data:
// the doorbell tells the card that the chunk was a command.
TEST_F(ChannelTest, CommandAfterAnAbandonedDataPhaseIsStillACommand) {
    // The card is left waiting for set_list data. The next chunk, sent with a doorbell, is still
    // taken and answered as a command, with its 48 bytes.
    ASSERT_EQ(host.short_command(cmd_set_list, {'K'}).status, 0);
    const Result r = host.short_command(cmd_device_id);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.data.size(), 48u);
    EXPECT_EQ(card_model::transactions(card).back().command, cmd_device_id);
}

// flush empties the receive FIFO, but REPLY_READY stays set until ctl_reply_ack is written to
// register 28. That register then reads back the acknowledge bit.
TEST_F(ChannelTest, StaleFrameIsAcknowledgedAtRegister28) {
    host.send_command(cmd_device_id, {});
    vclock_advance_ns(10 * VCLOCK_NS_PER_MS);
    ASSERT_TRUE(host.status() & st_reply_ready);
    host.flush();
    EXPECT_TRUE(host.status() & st_rx_empty);
    EXPECT_TRUE(host.status() & st_reply_ready) << "the flag outlives the flushed words";
    card_ctrl_write16(card, reg_28, ctl_reply_ack);
    EXPECT_FALSE(host.status() & st_reply_ready);
    EXPECT_EQ(card_ctrl_read16(card, reg_28), ctl_reply_ack);
}

// A reply waits in the receive FIFO and a stray word fills the transmit side. One reset clears
// both at once.
TEST_F(ChannelTest, FifoResetEmptiesBothFifos) {
    host.send_command(cmd_device_id, {});
    vclock_advance_ns(10 * VCLOCK_NS_PER_MS);
    EXPECT_FALSE(host.status() & st_rx_empty);
    card_ctrl_write16(card, reg_fifo, 0x1234);
    EXPECT_FALSE(host.status() & st_tx_ready);
    card_ctrl_write16(card, reg_status, ctl_fifo_reset);
    EXPECT_TRUE(host.status() & st_tx_ready);
    EXPECT_TRUE(host.status() & st_rx_empty);
}

// Clearing the logs while the card works does not hurt the reply, and the transaction is not
// logged after the clear either.
TEST_F(ChannelTest, LogsClearedDuringATransaction) {
    host.send_command(cmd_device_id, {});
    card_model::clear_logs(card);
    const auto frame = host.wait_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->status(), 0);
    EXPECT_TRUE(card_model::transactions(card).empty());
}

namespace {

// An IRQ handler that counts the line's rises in the int its context points to.
void count_rises(void* ctx, int level) {
    if (level)
        ++*static_cast<int*>(ctx);
}

} // namespace

// Only REPLY_READY is unmasked. Sending alone does not raise the line. After one millisecond and
// three word times it has risen exactly once and stays high while the reply is unread.
TEST_F(ChannelTest, ReplyArrivingOnTheClockRaisesAnUnmaskedLine) {
    int rises = 0;
    card_set_irq_handler(card, count_rises, &rises);
    card_ctrl_write16(card, reg_mask, st_reply_ready);
    host.send_command(cmd_device_id, {});
    EXPECT_EQ(rises, 0);
    vclock_advance_ns(VCLOCK_NS_PER_MS + 3 * card_model::timing(card).word_ns);
    EXPECT_EQ(rises, 1);
    EXPECT_EQ(card_irq_line(card), 1);
}

// Whatever a host has written, a FIFO reset and an acknowledgement bring the channel back.
TEST_F(ChannelTest, ChannelRecoversFromRandomWrites) {
    // A linear congruential generator with a fixed seed, so every run makes the same writes; its
    // upper 16 bits are used.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint16_t>(seed >> 16);
    };
    // Plausible headers and command words, picked two times in three; otherwise a random word is
    // written.
    const uint16_t words[] = {0x8001, 0x803E, 0x003E, 0x8000, 0x0501, 0x0F01, 0x0600, 0x0000};
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 200; ++i) {
            const uint16_t r = next();
            // r % 16 == 0 leaves r % 32 as 0 or 16: 16 rings the doorbell, 0 writes an
            // acknowledgement. 1 reads the FIFO, 2 advances 0 to 4 ms, and anything else writes a
            // word.
            if (r % 16 == 0)
                card_ctrl_write16(card, reg_status, r % 32 ? ctl_doorbell : ctl_reply_ack);
            else if (r % 16 == 1)
                card_ctrl_read16(card, reg_fifo);
            else if (r % 16 == 2)
                vclock_advance_ns(VCLOCK_NS_PER_MS * (r % 5));
            else
                card_ctrl_write16(card, reg_fifo, r % 3 ? words[r % 8] : next());
        }
        // What the card still had to answer arrives before the reset and acknowledgement.
        vclock_advance_ns(10 * VCLOCK_NS_PER_MS);
        // The reset and then the acknowledgement must both follow the 10 ms wait, or a late reply
        // would refill the FIFO after them.
        card_ctrl_write16(card, reg_status, ctl_fifo_reset);
        card_ctrl_write16(card, reg_status, ctl_reply_ack);
        const Result r = host.short_command(cmd_device_id);
        ASSERT_TRUE(r.ok) << round;
        ASSERT_EQ(r.status, 0) << round;
        ASSERT_EQ(r.data.size(), 48u) << round;
    }
}

// The transmit FIFO holds one chunk: a header counting more than 62 words is refused as too large,
// and words beyond the FIFO's 64 are lost.
TEST_F(ChannelTest, OverLongCommandChunkIsRefusedAsTooLarge) {
    // The header claims 63 words, one more than a chunk holds. Of the 70 words after it, the FIFO
    // keeps 64. The card answers 0x0004.
    card_ctrl_write16(card, reg_fifo, 0x8000 | 63);
    for (int i = 0; i < 70; ++i)
        card_ctrl_write16(card, reg_fifo, 0);
    card_ctrl_write16(card, reg_status, ctl_doorbell);
    const auto frame = host.wait_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->status(), 0x0004);
}

// In the data phase, a 63-word header alone ends the phase at once with overrun 0x0022, with no
// doorbell and no data words.
TEST_F(ChannelTest, OverLongDataChunkEndsTheDataPhaseWithOverrun) {
    ASSERT_EQ(host.short_command(cmd_set_list, {'K'}).status, 0);
    ASSERT_TRUE(host.wait_for(st_tx_ready, true, 1000));
    card_ctrl_write16(card, reg_fifo, 63);
    const auto frame = host.wait_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->status(), 0x0022);
    EXPECT_EQ(fw().file_list.fs_type, 0);
}

// A chunk written while the card still takes in the one before loses its words.
TEST_F(ChannelTest, WordsWrittenWhileTheCardTakesAChunkInAreLost) {
    // Chunks are written back to back without waiting for TX_READY. Words sent while the card
    // drains the chunk before them are lost, so the phase fails. The 2000 wait leaves room for the
    // card's data-phase timeout.
    ASSERT_EQ(host.short_command(cmd_set_list, {'K'}).status, 0);
    const Words data = to_words(Bytes(1034, 0x22));
    for (size_t start = 0; start < data.size(); start += 62) {
        const size_t n = std::min<size_t>(62, data.size() - start);
        const Words chunk(data.begin() + start, data.begin() + start + n);
        card_ctrl_write16(card, reg_fifo,
                          static_cast<uint16_t>(n | (start + n == data.size() ? 0x8000 : 0)));
        for (uint16_t w : chunk)
            card_ctrl_write16(card, reg_fifo, w);
        card_ctrl_write16(card, reg_fifo, crc16(0, to_bytes(chunk)));
    }
    const auto frame = host.wait_frame(2000);
    ASSERT_TRUE(frame);
    EXPECT_NE(frame->status(), 0);
    EXPECT_EQ(fw().file_list.fs_type, 0);
}

// REPLY_READY finds the status frame whole; the stream behind it comes one word per word time and
// never fills the receive FIFO past one chunk.
TEST_F(ChannelTest, DataStreamEntersBehindTheFrameOverTime) {
    // Between the hold and its release, time advances only by the steps below. The 100 ns steps
    // are bounded at 100000, which is 10 ms.
    vclock_hold(true);
    host.flush();
    host.send_command(cmd_get_list, {'K'});
    const uint32_t word_ns = card_model::timing(card).word_ns;
    for (int i = 0; i < 100000 && !(host.status() & st_reply_ready); ++i)
        vclock_advance_ns(100);
    ASSERT_TRUE(host.status() & st_reply_ready);
    std::vector<uint16_t> frame;
    while (!(host.status() & st_rx_empty))
        frame.push_back(card_ctrl_read16(card, reg_fifo));
    // Header, status word and CRC are present at REPLY_READY; the first stream word needs one more
    // word time.
    EXPECT_EQ(frame.size(), 3u) << "header, status word, CRC: nothing of the stream yet";
    vclock_advance_ns(word_ns);
    EXPECT_FALSE(host.status() & st_rx_empty);
    EXPECT_EQ(card_ctrl_read16(card, reg_fifo), 62) << "the first chunk's header";
    vclock_advance_ns(1000 * word_ns);
    size_t held = 0;
    while (!(host.status() & st_rx_empty)) {
        card_ctrl_read16(card, reg_fifo);
        ++held;
    }
    // Even after 1000 word times, the FIFO holds 64 words: a 62-word chunk with its header and
    // CRC.
    EXPECT_EQ(held, 64u) << "one chunk's worth, however long the host waited";
    vclock_hold(false);
}
