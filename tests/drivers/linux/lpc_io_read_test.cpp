/*
 * Checks the read transaction. It sends a command and takes one status frame, and only when that
 * status is good does it collect a stream of chunks into the caller's buffer. Each chunk is a
 * header word, then data words, then a CRC word. A header with the 0x8000 bit marks the last
 * chunk, and its low bits give the word count: 0x8003 announces three words, while a plain 2 is a
 * middle chunk of two. Guard bytes around the buffer show any write past either end. The result
 * codes separate underrun (-3), overrun (-2), CRC failure on a full buffer (-4) and timeouts (-1).
 */
#include "channel_fixture.h"

#include <algorithm>

namespace {

// A read command into a buffer with guard bytes on both sides.
class ReadCommand : public ChannelTest {
protected:
    // Sixteen 0xEE bytes sit on each side of the buffer, and guards_untouched checks all of them
    // after the transaction.
    static constexpr size_t kGuard = 16;
    static constexpr uint8_t kGuardByte = 0xEE;

    // The card answers status, then the stream chunks.
    void answer(uint16_t status, std::vector<std::vector<uint16_t>> chunks) {
        // The lambda copies status and chunks by value, so it stays valid after answer returns and
        // answers every transfer the same way; only the final chunk is flagged as last.
        card_.on_transfer = [status, chunks](WireCard& card, const WireCard::Transfer&) {
            card.reply({status});
            for (size_t i = 0; i < chunks.size(); ++i)
                card.stream_chunk(chunks[i], i + 1 == chunks.size());
        };
    }
    int read(size_t len) {
        // The buffer is reallocated on every call, so the caller's buffer starts at offset kGuard
        // and has exactly len bytes before the trailing guard.
        memory_.assign(len + 2 * kGuard, kGuardByte);
        return tvrl_process_device_read_command(LPC_CMD_READ_CUR_USERINFO_REC, nullptr, 0, &status_,
                                                memory_.data() + kGuard, len);
    }
    std::vector<uint8_t> data() const { return {memory_.begin() + kGuard, memory_.end() - kGuard}; }
    bool guards_untouched() const {
        return std::all_of(memory_.begin(), memory_.begin() + kGuard,
                           [](uint8_t b) { return b == kGuardByte; }) &&
               std::all_of(memory_.end() - kGuard, memory_.end(),
                           [](uint8_t b) { return b == kGuardByte; });
    }

    std::vector<uint8_t> memory_;
    uint16_t status_ = 0xFFFF;
};

// Each word steps by 0x0203 from first and wraps at 16 bits, so sequence(3, 0x0100) gives 0x0100,
// 0x0303, 0x0506 and any shifted or swapped byte shows up.
std::vector<uint16_t> sequence(size_t count, uint16_t first) {
    std::vector<uint16_t> words(count);
    for (size_t i = 0; i < count; ++i)
        words[i] = static_cast<uint16_t>(first + i * 0x0203);
    return words;
}

// The range is half-open [from, to), so slice(record, 0, 62) and slice(record, 62, 73) split 73
// words into chunks of 62 and 11.
std::vector<uint16_t> slice(const std::vector<uint16_t>& words, size_t from, size_t to) {
    return {words.begin() + from, words.begin() + to};
}

const char kUnderrun[] = "4:tvrl_tpm: data underrun detected (command channel data receiving).";
const char kOverrun[] = "4:tvrl_tpm: data overrun detected (command channel data receiving).";

TEST_F(ReadCommand, StreamOfTheRightLengthFillsTheBuffer) {
    const std::vector<uint16_t> record = sequence(73, 0x0100); // 146 bytes
    answer(LPC_STATUS_OK, {slice(record, 0, 62), slice(record, 62, 73)});
    EXPECT_EQ(read(146), 0);
    EXPECT_EQ(status_, LPC_STATUS_OK);
    EXPECT_EQ(data(), bytes_of(record));
    EXPECT_TRUE(guards_untouched());
    EXPECT_TRUE(log().empty());
}

TEST_F(ReadCommand, ShortStreamIsAnUnderrun) {
    // Ten words give only 20 of the 146 bytes asked for.
    answer(LPC_STATUS_OK, {sequence(10, 0x0100)});
    EXPECT_EQ(read(146), -3);
    EXPECT_EQ(log(), std::vector<std::string>{kUnderrun});
    EXPECT_TRUE(guards_untouched());
}

TEST_F(ReadCommand, LongStreamFillsTheBufferExactlyAndIsAnOverrun) {
    const std::vector<uint16_t> stream = sequence(100, 0x0100);
    answer(LPC_STATUS_OK, {slice(stream, 0, 62), slice(stream, 62, 100)});
    // 100 words are 200 bytes. With the odd length 47, bytes 0 to 46 land, and byte 47 (the high
    // byte of word 23) is not written. The rest of the stream is still read out before -2 comes
    // back.
    EXPECT_EQ(read(47), -2);
    const std::vector<uint8_t> bytes = bytes_of(stream);
    EXPECT_EQ(data(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 47));
    EXPECT_TRUE(guards_untouched());
    EXPECT_TRUE(card_.rx.empty()) << "the stream is read to its last chunk";
    EXPECT_EQ(log(), std::vector<std::string>{kOverrun});
}

TEST_F(ReadCommand, CrcErrorInAMiddleChunkIsAnUnderrunAndReadsNoFurther) {
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer&) {
        card.reply({LPC_STATUS_OK});
        // A middle chunk with header 2 carries two data words and a wrong CRC. After the mismatch
        // the read stops and leaves the final chunk's three words (header, data, CRC) in the FIFO;
        // the expected CRC is taken over the bytes of the two data words.
        card.push({2, 0x1111, 0x2222, 0xBAD0});
        card.stream_chunk({0x3333}, true);
    };
    EXPECT_EQ(read(6), -3);
    EXPECT_EQ(card_.rx.size(), 3u);
    char mismatch[160];
    std::snprintf(mismatch, sizeof(mismatch),
                  "4:tvrl_tpm: CRC mismatch - expected 0x%04X, but read 0xBAD0 (command "
                  "channel data receiving).",
                  reference_crc16(bytes_of({0x1111, 0x2222})));
    EXPECT_EQ(log(), (std::vector<std::string>{mismatch, kUnderrun}));
}

TEST_F(ReadCommand, CrcErrorWithTheBufferFullIsMinusFour) {
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer&) {
        card.reply({LPC_STATUS_OK});
        // The only chunk is the last one and carries one word, which already fills read(2); the
        // bad CRC then gives -4 and a single log line, with no underrun line.
        card.push({0x8001, 0x1111, 0xBAD0});
    };
    EXPECT_EQ(read(2), -4);
    EXPECT_EQ(log().size(), 1u);
}

TEST_F(ReadCommand, RefusedCommandReadsNoStream) {
    // A refused status still gives result 0, and the stream stays in the FIFO: header, four words
    // and CRC make up the six words left.
    answer(LPC_STATUS_NOT_OS_MODE, {sequence(4, 1)});
    EXPECT_EQ(read(8), 0);
    EXPECT_EQ(status_, LPC_STATUS_NOT_OS_MODE);
    EXPECT_EQ(card_.rx.size(), 6u) << "no data stream follows a failed command";
    EXPECT_TRUE(guards_untouched());
}

TEST_F(ReadCommand, StatusReachesTheCallerBeforeTheStreamTimesOut) {
    // No chunk follows at all; the status has already been written when the missing header times
    // out after one second.
    answer(LPC_STATUS_OK, {});
    EXPECT_EQ(read(8), -1);
    EXPECT_EQ(status_, LPC_STATUS_OK);
    EXPECT_TRUE(log().empty()) << "a missing chunk header logs nothing";
    EXPECT_NEAR(seconds(), 1.0, 0.01);
}

TEST_F(ReadCommand, MissingWordTimesOutAfterOneSecond) {
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer&) {
        card.reply({LPC_STATUS_OK});
        // The header announces three words but only one arrives.
        card.push({0x8003, 0x1111});
    };
    EXPECT_EQ(read(6), -1);
    EXPECT_NEAR(seconds(), 1.0, 0.01);
    EXPECT_EQ(log(), std::vector<std::string>{"4:tvrl_tpm: data read failed - timeout (command "
                                              "channel data receiving)."});
}

TEST_F(ReadCommand, MissingCrcTimesOutAfterOneSecond) {
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer&) {
        card.reply({LPC_STATUS_OK});
        // The one announced word arrives, but no CRC word follows it.
        card.push({0x8001, 0x1111});
    };
    EXPECT_EQ(read(2), -1);
    EXPECT_EQ(log(), std::vector<std::string>{"4:tvrl_tpm: CRC read failed - timeout (command "
                                              "channel data receiving)."});
}

TEST_F(ReadCommand, StaleFrameIsAcknowledgedAtTheStatusRegister) {
    // A frame left over from earlier is acknowledged at the status register before the doorbell.
    // The reply word 0x4241 then lands low byte first, as 0x41, 0x42.
    card_.reply({0x0008, 0x1234});
    answer(LPC_STATUS_OK, {{0x4241}});
    EXPECT_EQ(read(2), 0);
    EXPECT_EQ(card_.writes, (Writes{{FPGA_REG_STATUS, FPGA_CTL_REPLY_ACK},
                                    {FPGA_REG_STATUS, FPGA_CTL_DOORBELL},
                                    {FPGA_REG_STATUS, FPGA_CTL_REPLY_ACK}}));
    EXPECT_EQ(data(), (std::vector<uint8_t>{0x41, 0x42}));
}

TEST_F(ReadCommand, EndlessStreamFailsWithinTheStatusLimit) {
    // Each chunk lacks the last bit, and another follows before the host runs dry.
    card_.on_transfer = [](WireCard& card, const WireCard::Transfer&) {
        card.reply({LPC_STATUS_OK});
        card.stream_chunk({0x0101, 0x0202}, false);
    };
    // Each FIFO read costs 1 virtual ms. The first chunk fills read(4), the second logs the
    // overrun, and the stream never ends, so the ten-second status limit cuts the transaction off;
    // the test allows one second more.
    card_.on_fifo_read = [](WireCard& card) {
        if (card.rx.size() == 1)
            card.stream_chunk({0x0101, 0x0202}, false);
    };
    card_.fifo_read_ns = 1 * VCLOCK_NS_PER_MS;
    EXPECT_EQ(read(4), -1);
    EXPECT_LE(seconds(), 10.0 + 1);
    EXPECT_TRUE(guards_untouched());
    EXPECT_EQ(log(), (std::vector<std::string>{kOverrun, "4:tvrl_tpm: data stream did not end "
                                                         "in time (command channel data "
                                                         "receiving)."}));
}

} // namespace
