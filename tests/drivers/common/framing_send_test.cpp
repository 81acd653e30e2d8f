/*
 * Checks how lpc_send frames a buffer by running it against FakeLink and reading the recorded wire
 * back into chunks. Each chunk is a header word, then payload words, then a CRC word, and then, if
 * asked, a doorbell entry. The low 15 bits of the header count the payload words. The expected
 * tables set the top bit only on the final chunk and never put more than 62 words in one chunk.
 * The checks cover each chunk's CRC, the bytes carried, the doorbell flag, the log on a transmit
 * time-out, and a buffer of odd length.
 */
#include "fake_link.h"
#include "tvrl_regs.h"

#include <gtest/gtest.h>

namespace {

// The wire entry that stands for a doorbell; parse looks for exactly this value right after a CRC.
constexpr uint32_t kDoorbell = FakeLink::kControl | FPGA_CTL_DOORBELL;

// One chunk as the framing put it on the wire.
struct SentChunk {
    uint16_t header;
    std::vector<uint16_t> words;
    uint16_t crc;
    bool doorbell;
};

// Walks the wire as header, (header & 0x7FFF) payload words, CRC, then an optional doorbell entry.
// Each 32-bit entry is cut to 16 bits. The at() calls throw std::out_of_range if a header claims
// more words than the wire holds, so a short wire fails the test instead of reading past the end.
std::vector<SentChunk> parse(const std::vector<uint32_t>& wire) {
    std::vector<SentChunk> chunks;
    size_t at = 0;
    while (at < wire.size()) {
        SentChunk c{};
        c.header = static_cast<uint16_t>(wire.at(at++));
        for (unsigned i = 0; i < (c.header & 0x7FFFu); ++i)
            c.words.push_back(static_cast<uint16_t>(wire.at(at++)));
        c.crc = static_cast<uint16_t>(wire.at(at++));
        // Only an exact kDoorbell counts; any other value is taken as the next chunk's header.
        c.doorbell = at < wire.size() && wire[at] == kDoorbell;
        if (c.doorbell)
            ++at;
        chunks.push_back(c);
    }
    return chunks;
}

std::vector<uint8_t> pattern(size_t len) {
    std::vector<uint8_t> bytes(len);
    for (size_t i = 0; i < len; ++i)
        bytes[i] = static_cast<uint8_t>(0x30 + i * 13);
    return bytes;
}

struct FramingCase {
    const char* name;
    size_t bytes;
    std::vector<uint16_t> headers;
};

class FramingTable : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTable, ChunksCarryTheBufferWithTheirHeadersAndCrcs) {
    const FramingCase& param = GetParam();
    const std::vector<uint8_t> data = pattern(param.bytes);
    // Each length is sent once without the doorbell and once with it, and every chunk must carry
    // the flag that was passed.
    for (int doorbell = 0; doorbell <= 1; ++doorbell) {
        FakeLink fake;
        lpc_link link = fake.link();
        ASSERT_EQ(lpc_send(&link, doorbell, data.data(), data.size()), 0);
        std::vector<SentChunk> chunks = parse(fake.wire);
        std::vector<uint16_t> headers;
        std::vector<uint8_t> carried;
        for (const SentChunk& c : chunks) {
            headers.push_back(c.header);
            // The CRC covers only the payload bytes, taken low byte first, and not the header.
            EXPECT_EQ(c.crc, reference_crc16(bytes_of(c.words)));
            EXPECT_EQ(c.doorbell, doorbell != 0);
            std::vector<uint8_t> bytes = bytes_of(c.words);
            carried.insert(carried.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(headers, param.headers);
        // An odd-length buffer goes out with a zero byte added to fill its last word.
        std::vector<uint8_t> padded = data;
        if (padded.size() % 2)
            padded.push_back(0);
        EXPECT_EQ(carried, padded);
        // A send that succeeds writes nothing to the log.
        EXPECT_TRUE(fake.log.empty());
    }
}

// Gives times copies of header followed by last; for example, repeat(0x003E, 8, 0x8015) gives nine
// headers.
std::vector<uint16_t> repeat(uint16_t header, size_t times, uint16_t last) {
    std::vector<uint16_t> headers(times, header);
    headers.push_back(last);
    return headers;
}

// Worked sizes: 124 bytes is 62 words, which fills one final chunk (0x803E). 125 bytes is padded
// to 63 words, which splits into 62 and 1. 1034 bytes is 517 words, which is 8 full chunks of 62
// (496 words) and a last chunk of 21 words (0x15 with the top bit set).
INSTANTIATE_TEST_SUITE_P(
    Lengths, FramingTable,
    ::testing::Values(FramingCase{"empty", 0, {}}, FramingCase{"command_alone", 2, {0x8001}},
                      FramingCase{"command_and_one_byte", 3, {0x8002}},
                      FramingCase{"command_and_122_bytes", 124, {0x803E}},
                      FramingCase{"one_word_more", 126, {0x003E, 0x8001}},
                      FramingCase{"odd_tail_after_full_chunk", 125, {0x003E, 0x8001}},
                      FramingCase{"list_location", 1034, repeat(0x003E, 8, 0x8015)}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

TEST(FramingSend, CommandWithoutParametersIsOneChunkOfItsCode) {
    const uint8_t command[2] = {0x00, 0x09};
    FakeLink fake;
    lpc_link link = fake.link();
    ASSERT_EQ(lpc_send(&link, 1, command, sizeof(command)), 0);
    // The bytes 0x00, 0x09 make the word 0x0900 because the low byte comes first.
    const std::vector<uint32_t> expected{0x8001, 0x0900, reference_crc16({0x00, 0x09}), kDoorbell};
    EXPECT_EQ(fake.wire, expected);
}

TEST(FramingSend, OddTailIsZeroExtendedAndCoveredByTheCrc) {
    const uint8_t command[3] = {0x00, 0x00, 'K'};
    FakeLink fake;
    lpc_link link = fake.link();
    ASSERT_EQ(lpc_send(&link, 1, command, sizeof(command)), 0);
    // 'K' is 0x4B, and with its zero pad it forms the word 0x004B; the CRC includes the pad byte.
    const std::vector<uint32_t> expected{0x8002, 0x0000, 0x004B,
                                         reference_crc16({0x00, 0x00, 'K', 0x00}), kDoorbell};
    EXPECT_EQ(fake.wire, expected);
}

// The 200 bytes need two chunks, of 62 and 38 words. With tx_ready_left at 1, only the first whole
// chunk reaches the wire. lpc_send then returns -1 and logs one FIFO time-out line.
TEST(FramingSend, TransmitTimeOutStopsBeforeTheChunkAndLogs) {
    const std::vector<uint8_t> data = pattern(200);
    FakeLink fake;
    fake.tx_ready_left = 1;
    lpc_link link = fake.link();
    EXPECT_EQ(lpc_send(&link, 0, data.data(), data.size()), -1);
    EXPECT_EQ(parse(fake.wire).size(), 1u);
    EXPECT_EQ(fake.log, std::vector<std::string>{"data transfer failed - FIFO timeout "
                                                 "(command channel data transmitting)."});
}

} // namespace
