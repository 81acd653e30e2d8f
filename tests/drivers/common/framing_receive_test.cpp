/*
 * Drives lpc_read_status_frame, lpc_read_data_stream and lpc_drain_rx through a FakeLink whose
 * receive queue is preloaded with chunks. Each test then checks the return code, the words or
 * bytes stored, what is left in the queue and the exact log lines. In these tests -1 ends a
 * time-out or a limit, -2 an overrun, -3 an underrun and -4 a CRC mismatch. Headers carry the word
 * count in their low bits, with 0x8000 set on the last chunk of a stream.
 */
#include "fake_link.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Lines = std::vector<std::string>;

// Gives each position a distinct word: words(3, 0x0102) yields 0x0102, 0x0203 and 0x0304.
std::vector<uint16_t> words(size_t count, uint16_t first) {
    std::vector<uint16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint16_t>(first + i * 0x0101);
    return out;
}

void feed(FakeLink& fake, const std::vector<uint16_t>& more) {
    fake.rx.insert(fake.rx.end(), more.begin(), more.end());
}

TEST(StatusFrame, ReadsTheAnnouncedWordsWithoutWaiting) {
    FakeLink fake;
    // Header 0x8003 announces a final frame of three words. All of them are already queued, so no
    // blocking read is made.
    feed(fake, chunk(0x8003, {0x0000, 0x1234, 0xABCD}));
    lpc_link link = fake.link();
    std::array<uint16_t, LPC_FRAME_MAX_WORDS> frame{};
    EXPECT_EQ(lpc_read_status_frame(&link, frame.data()), 3);
    EXPECT_EQ(frame[1], 0x1234);
    EXPECT_EQ(frame[2], 0xABCD);
    EXPECT_EQ(fake.blocking_reads, 0u);
    EXPECT_TRUE(fake.log.empty());
}

TEST(StatusFrame, HeaderOfSeventyWordsYieldsSixtyTwo) {
    const std::vector<uint16_t> first62 = words(62, 0x0102);
    FakeLink fake;
    // A header of 70 is cut to the frame size, so 62 words are read and checked against the CRC of
    // those 62.
    fake.rx.push_back(70);
    feed(fake, first62);
    fake.rx.push_back(reference_crc16(bytes_of(first62)));
    feed(fake, words(8, 0x5555)); // beyond the limit: left for the next flush
    lpc_link link = fake.link();
    std::array<uint16_t, LPC_FRAME_MAX_WORDS> frame{};
    EXPECT_EQ(lpc_read_status_frame(&link, frame.data()), 62);
    // Comparing the whole array shows that the frame holds exactly 62 words.
    EXPECT_EQ(std::vector<uint16_t>(frame.begin(), frame.end()), first62);
    EXPECT_EQ(fake.rx.size(), 8u);
}

struct StatusFailure {
    const char* name;
    std::vector<uint16_t> rx;
    int result;
    Lines log;
};

class StatusFailures : public ::testing::TestWithParam<StatusFailure> {};

TEST_P(StatusFailures, EndWithTheirResultAndLine) {
    FakeLink fake;
    feed(fake, GetParam().rx);
    lpc_link link = fake.link();
    std::array<uint16_t, LPC_FRAME_MAX_WORDS> frame{};
    EXPECT_EQ(lpc_read_status_frame(&link, frame.data()), GetParam().result);
    EXPECT_EQ(fake.log, GetParam().log);
}

// no_header finds an empty queue, and short_frame and no_crc run out of words after the header.
// no_status_word announces zero words, and bad_crc reads 0x1234 where the CRC of its one word
// belongs.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusFailures,
    ::testing::Values(
        StatusFailure{"no_header",
                      {},
                      -1,
                      {"header read failed - timeout (command channel status receiving)."}},
        StatusFailure{"short_frame",
                      {0x8002, 0x0000},
                      -1,
                      {"data read failed - timeout (command channel status receiving)."}},
        StatusFailure{"no_crc",
                      {0x8001, 0x0000},
                      -1,
                      {"CRC read failed - timeout (command channel status receiving)."}},
        StatusFailure{"no_status_word",
                      {0x8000, 0x0000},
                      -1,
                      {"empty status frame (command channel status receiving)."}},
        StatusFailure{"bad_crc",
                      {0x8001, 0x0008, 0x1234},
                      -4,
                      {"CRC mismatch - expected 0x89A9, but read 0x1234 (command channel "
                       "status receiving)."}}),
    [](const ::testing::TestParamInfo<StatusFailure>& info) { return info.param.name; });

// A data stream test: a buffer with guard bytes on both sides.
class DataStream : public ::testing::Test {
protected:
    // Eight guard bytes of 0xEE on each side reveal any write outside the buffer.
    static constexpr size_t kGuard = 8;
    static constexpr uint8_t kGuardByte = 0xEE;

    // Each call rebuilds the memory and reads through a fresh link, and stored_ receives the byte
    // count.
    int receive(size_t len) {
        memory_.assign(len + 2 * kGuard, kGuardByte);
        lpc_link link = fake_.link();
        return lpc_read_data_stream(&link, memory_.data() + kGuard, len, &stored_);
    }
    std::vector<uint8_t> data() const { return {memory_.begin() + kGuard, memory_.end() - kGuard}; }
    bool guards_untouched() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (memory_[i] != kGuardByte || memory_[memory_.size() - 1 - i] != kGuardByte)
                return false;
        return true;
    }

    FakeLink fake_;
    std::vector<uint8_t> memory_;
    size_t stored_ = 0;
};

TEST_F(DataStream, ExactStreamFillsTheBuffer) {
    // 73 words split into 62 in a middle chunk and 11 in the final one, so 146 bytes fill the
    // buffer exactly.
    const std::vector<uint16_t> all = words(73, 0x0201); // 146 bytes
    feed(fake_, chunk(62, {all.begin(), all.begin() + 62}));
    feed(fake_, chunk(0x8000 | 11, {all.begin() + 62, all.end()}));
    EXPECT_EQ(receive(146), 0);
    EXPECT_EQ(stored_, 146u);
    EXPECT_EQ(data(), bytes_of(all));
    EXPECT_TRUE(guards_untouched());
    EXPECT_TRUE(fake_.log.empty());
}

TEST_F(DataStream, OddBufferTakesOnlyTheLowByteOfItsLastWord) {
    feed(fake_, chunk(0x8002, {0x2211, 0x4433}));
    EXPECT_EQ(receive(3), 0);
    // Words are stored low byte first, and 0x44, the high byte of the last word, is dropped.
    EXPECT_EQ(data(), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    EXPECT_TRUE(guards_untouched());
}

TEST_F(DataStream, LongerStreamIsReadToItsEndAndMarkedOverrunOnce) {
    const std::vector<uint16_t> all = words(20, 0x0A0B);
    feed(fake_, chunk(10, {all.begin(), all.begin() + 10}));
    feed(fake_, chunk(0x8000 | 10, {all.begin() + 10, all.end()}));
    // 40 bytes arrive for 6 places. The first 6 are kept, the rest of the stream is still read
    // out, and the overrun is logged once.
    EXPECT_EQ(receive(6), -2);
    EXPECT_EQ(stored_, 6u);
    const std::vector<uint8_t> bytes = bytes_of(all);
    EXPECT_EQ(data(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6));
    EXPECT_TRUE(guards_untouched());
    EXPECT_TRUE(fake_.rx.empty());
    EXPECT_EQ(fake_.log, Lines{"data overrun detected (command channel data receiving)."});
}

TEST_F(DataStream, ShorterStreamIsAnUnderrun) {
    feed(fake_, chunk(0x8002, {0x0101, 0x0202}));
    // Only 4 bytes arrive for a 6-byte buffer.
    EXPECT_EQ(receive(6), -3);
    EXPECT_EQ(stored_, 4u);
    EXPECT_EQ(fake_.log, Lines{"data underrun detected (command channel data receiving)."});
}

TEST_F(DataStream, CrcErrorInAMiddleChunkStopsThereAsAnUnderrun) {
    std::vector<uint16_t> bad = chunk(2, {0x0101, 0x0202});
    // Flipping bit 0 of the CRC makes the expected value bad.back() ^ 1.
    bad.back() ^= 1;
    feed(fake_, bad);
    const std::vector<uint16_t> last = chunk(0x8002, {0x0303, 0x0404});
    feed(fake_, last);
    EXPECT_EQ(receive(8), -3);
    // The final chunk stays queued because reading stops at the bad chunk.
    EXPECT_EQ(fake_.rx.size(), last.size()); // no further chunk read
    char mismatch[128];
    std::snprintf(mismatch, sizeof(mismatch),
                  "CRC mismatch - expected 0x%04X, but read 0x%04X (command channel data "
                  "receiving).",
                  bad.back() ^ 1, bad.back());
    EXPECT_EQ(fake_.log,
              (Lines{mismatch, "data underrun detected (command channel data receiving)."}));
}

TEST_F(DataStream, CrcErrorOnceTheBufferIsFullIsACrcError) {
    std::vector<uint16_t> bad = chunk(0x8002, {0x0101, 0x0202});
    // The bad chunk is the one that fills all 4 bytes, so the result is a CRC mismatch, -4, not an
    // underrun.
    bad.back() ^= 0x8000;
    feed(fake_, bad);
    EXPECT_EQ(receive(4), -4);
    ASSERT_EQ(fake_.log.size(), 1u);
    EXPECT_EQ(fake_.log[0].rfind("CRC mismatch - expected 0x", 0), 0u);
}

struct StreamTimeout {
    const char* name;
    std::vector<uint16_t> rx;
    Lines log;
};

class DataStreamTimeouts : public DataStream,
                           public ::testing::WithParamInterface<StreamTimeout> {};

TEST_P(DataStreamTimeouts, EndWithMinusOne) {
    feed(fake_, GetParam().rx);
    EXPECT_EQ(receive(4), -1);
    EXPECT_EQ(fake_.log, GetParam().log);
    EXPECT_TRUE(guards_untouched());
}

// no_header and second_header_missing time out waiting for a header and log no line. The other two
// lose a data word or the CRC after the header, and each logs its line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataStreamTimeouts,
    ::testing::Values(
        StreamTimeout{"no_header", {}, {}},
        StreamTimeout{"word_missing",
                      {0x8002, 0x0101},
                      {"data read failed - timeout (command channel data receiving)."}},
        StreamTimeout{"crc_missing",
                      {0x8002, 0x0101, 0x0202},
                      {"CRC read failed - timeout (command channel data receiving)."}},
        StreamTimeout{"second_header_missing", chunk(1, {0x0101}), {}}),
    [](const ::testing::TestParamInfo<StreamTimeout>& info) { return info.param.name; });

TEST_F(DataStream, StreamThatNeverEndsStopsAtItsLimit) {
    // 50 non-final one-word chunks take three queue words each, and 20 may be read before
    // stream_expired reports 1.
    for (int i = 0; i < 50; ++i)
        feed(fake_, chunk(1, {0x0101}));
    fake_.chunks_left = 20;
    EXPECT_EQ(receive(4), -1);
    // Taking 20 chunks leaves 30. The third chunk overflows the 4-byte buffer, so the overrun is
    // logged before the expiry.
    EXPECT_EQ(fake_.rx.size(), 30u * 3);
    EXPECT_EQ(fake_.log, (Lines{"data overrun detected (command channel data receiving).",
                                "data stream did not end in time (command channel data "
                                "receiving)."}));
}

TEST_F(DataStream, StreamLongerThanAnyTheCardSendsStopsWithoutWaitingForTime) {
    // The queue holds more 62-word chunks than LPC_DRAIN_MAX_WORDS allows while chunks_left stays
    // large, so the word limit ends the read, not expiry.
    for (int i = 0; i < LPC_DRAIN_MAX_WORDS / 62 + 2; ++i)
        feed(fake_, chunk(62, words(62, 0x0101)));
    EXPECT_EQ(receive(4), -1);
    // Words past the limit stay queued.
    EXPECT_FALSE(fake_.rx.empty());
    EXPECT_EQ(fake_.log, (Lines{"data overrun detected (command channel data receiving).",
                                "data stream too long (command channel data receiving)."}));
}

TEST(Drain, EmptiesTheReceiveFifo) {
    FakeLink fake;
    // 100 words are within the drain limit.
    fake.rx.assign(100, 0x1234);
    lpc_link link = fake.link();
    EXPECT_EQ(lpc_drain_rx(&link), 0);
    EXPECT_TRUE(fake.rx.empty());
    EXPECT_TRUE(fake.log.empty());
}

TEST(Drain, GivesUpOnAFifoThatNeverEmpties) {
    FakeLink fake;
    fake.rx.assign(LPC_DRAIN_MAX_WORDS + 5, 0x1234);
    lpc_link link = fake.link();
    EXPECT_EQ(lpc_drain_rx(&link), -1);
    // 4 of LPC_DRAIN_MAX_WORDS + 5 are left, so the drain reads LPC_DRAIN_MAX_WORDS + 1 words
    // before giving up.
    EXPECT_EQ(fake.rx.size(), 4u);
    EXPECT_EQ(fake.log, Lines{"receive FIFO does not drain (command channel flushing)."});
}

} // namespace
