/*
 * Drives a modelled SD card through the host fixture and checks how the card answers. It covers
 * address range errors on block commands, illegal and unsupported commands, and the contents of
 * the SCR and switch status. It also covers a host clock or bus width that differs from what the
 * card was set up for. Each test starts from the fixture's bring_up, and read_short arms a data
 * phase, sends one command and drains the short block the card returns. Error bits are checked in
 * the first word of a reply or of card_status(), and the sticky ones clear once reported.
 */
#include "sd_fixture.hpp"

using namespace sdhost;
using card_model::SdProfile;
using card_model::SdState;

namespace {

constexpr uint64_t mib = 1024 * 1024;
// These are bits of the first response word; the mask 0xC0000000 used below is exactly
// out_of_range plus address_error.
constexpr uint32_t out_of_range = 1u << 31;
constexpr uint32_t address_error = 1u << 30;
constexpr uint32_t com_crc_error = 1u << 23;
constexpr uint32_t illegal_command = 1u << 22;

// Reverses the byte order of a FIFO word; field checks such as scr[0] >> 24 read the words after
// this swap.
uint32_t swap(uint32_t w) {
    return __builtin_bswap32(w);
}

} // namespace

class SdProtocolTest : public SdTest {
protected:
    // Reads `words` FIFO words of a short data block the card sends after the command.
    std::vector<uint32_t> read_short(uint32_t control, uint32_t length, uint8_t index,
                                     uint32_t argument, bool app) {
        // The data registers are set before the command so the block the card sends is taken in;
        // stopping first clears any phase an earlier call left.
        host.stop_data();
        // By the slot test's scale of 250000 = 10 ms at 25 MHz, this is 100 ms.
        host.set(reg_data_timeout, 2500000);
        host.set(reg_data_length, length);
        host.set(reg_data_control, control);
        const Reply r = app ? host.app_command(index, argument, id.rca)
                            : host.command(index, argument, short_response);
        EXPECT_EQ(r.state(), 0x900u);
        EXPECT_TRUE(host.wait(st_data_end | st_data_errors));
        std::vector<uint32_t> words;
        // Drains whatever arrived: 8 bytes give 2 words, 64 bytes give 16.
        while (host.status() & st_rx_not_empty)
            words.push_back(swap(host.reg(reg_fifo)));
        host.stop_data();
        return words;
    }
};

struct AddressCase {
    SdProfile profile;
    uint64_t size;
    uint32_t argument;
    uint32_t error;
};

TEST_F(SdProtocolTest, AddressesOutsideTheCardAreRefusedInTheResponse) {
    // SDHC addresses count 512-byte blocks, so a 1 MiB card has 2048 and 2048 is the first past
    // the end. SDSC and MMC addresses count bytes, so 1 MiB is past the end, 1 MiB - 512 starts
    // the last block, and 513 is off a block boundary.
    const AddressCase cases[] = {
        {SdProfile::sdhc, 1 * mib, 2048, out_of_range}, // block number = sector count
        {SdProfile::sdhc, 1 * mib, 2047, 0},
        {SdProfile::sdsc, 1 * mib, 1 * mib, out_of_range}, // byte address = size
        {SdProfile::sdsc, 1 * mib, 1 * mib - 512, 0},
        {SdProfile::sdsc, 1 * mib, 513, address_error},
        {SdProfile::mmc, 1 * mib, 0xFFFFFE00, out_of_range},
    };
    for (const AddressCase& c : cases) {
        bring_up(c.profile, c.size);
        // bring_up may fail an assertion; stop rather than send commands to a card that is not up.
        if (HasFatalFailure())
            return;
        // Single and multiple block reads and writes must all check the address the same way.
        for (uint8_t index : {17, 18, 24, 25}) {
            const Reply r = host.command(index, c.argument, short_response);
            EXPECT_EQ(r.words[0] & 0xC0000000, c.error) << int(index) << " " << c.argument;
            EXPECT_EQ(r.state(), 0x900u);
            // A refused command starts no transfer, so the card stays in tran.
            if (c.error)
                EXPECT_EQ(card_model::sd_card_view(card)->state, SdState::tran);
            // CMD12 ends any transfer an accepted address began; virtual time then runs in 1 µs
            // steps until the state is back at 0x900 for the next command.
            host.command(12, 0, short_response);
            while (card_status().state() != 0x900)
                vclock_advance_ns(1000);
        }
    }
}

TEST_F(SdProtocolTest, AMultipleBlockReadStopsAtTheEndOfTheCard) {
    bring_up(SdProfile::sdhc, 1 * mib);
    Bytes read;
    // Blocks 2046 and 2047 are the last two of 2048, so 1024 bytes arrive and the third block
    // times out.
    EXPECT_EQ(host.read_fifo(18, 2046, 3, read), st_data_timeout);
    EXPECT_EQ(read.size(), 1024u) << "the last two blocks came";
    EXPECT_EQ(card_status().words[0] & out_of_range, 0u) << "reported with CMD12 already";
}

TEST_F(SdProtocolTest, AnIllegalCommandGetsNoAnswerAndTheNextResponseSaysSo) {
    bring_up(SdProfile::sdhc);
    // CMD2 is not accepted in this state, so it gets no response at all, only the flag in the next
    // status.
    EXPECT_EQ(host.command(2, 0, long_response).status, st_cmd_timeout);
    EXPECT_EQ(card_status().words[0] & illegal_command, illegal_command);
    EXPECT_EQ(card_status().words[0] & illegal_command, 0u) << "cleared once reported";
}

TEST_F(SdProtocolTest, ScrAndSwitchStatusComeAsTheDriversReadThem) {
    bring_up(SdProfile::sdhc);
    const auto scr = read_short(0x87, 8, 51, 0, true);
    ASSERT_EQ(scr.size(), 2u);
    EXPECT_EQ((scr[0] >> 24) & 0xF, 2u) << "SD_SPEC";
    EXPECT_EQ((scr[0] >> 16) & 0xF, 5u) << "1- and 4-bit bus";
    // With bit 31 clear, CMD6 only reads the 64-byte status and changes no function.
    const auto check = read_short(0x07, 64, 6, 0x00FFFFFF, false);
    ASSERT_EQ(check.size(), 16u);
    // Bit 401: word 3 (bits 415:384), bit 17.
    EXPECT_TRUE(check[3] & (1u << 17)) << "high speed supported";
    EXPECT_FALSE(card_model::sd_card_view(card)->high_speed);
    // With bit 31 set, function group 1 switches to function 1; no data phase is armed, so only
    // the response is checked.
    EXPECT_EQ(host.command(6, 0x80FFFFF1, short_response).state(), 0x900u);
    EXPECT_TRUE(card_model::sd_card_view(card)->high_speed);
}

TEST_F(SdProtocolTest, VersionOneCardsKnowNoSwitch) {
    bring_up(SdProfile::sd_v1);
    const auto scr = read_short(0x87, 8, 51, 0, true);
    ASSERT_EQ(scr.size(), 2u);
    EXPECT_EQ((scr[0] >> 24) & 0xF, 0u);
    // A version 1 card has no CMD6, so it goes unanswered.
    EXPECT_EQ(host.command(6, 0x00FFFFFF, short_response).status, st_cmd_timeout);
}

TEST_F(SdProtocolTest, ACommandFasterThanTheCardAllowsGetsNoAnswer) {
    bring_up(SdProfile::sdhc);
    host.set_clock_bits(clk_high_speed, true); // 50 MHz without the switch
    EXPECT_EQ(host.command(16, 512, short_response).status, st_cmd_timeout);
    // The clock goes back down before card_status, so that reply comes at a speed the card
    // accepts.
    host.set_clock_bits(clk_high_speed, false);
    EXPECT_TRUE(card_status().words[0] & com_crc_error) << "the card saw a garbled command";
    EXPECT_EQ(card_status().words[0] & com_crc_error, 0u);
}

TEST_F(SdProtocolTest, DataFasterThanTheCardAllowsFailsItsCrc) {
    bring_up(SdProfile::sdhc);
    card_model::sd_write_image(card, 0, Bytes(512, 0x42));
    // The command goes out at 25 MHz; its data block comes after the clock went up to 50 MHz.
    host.stop_data();
    host.set(reg_data_timeout, 2500000);
    host.set(reg_data_length, 512);
    host.set(reg_data_control, 0x93);
    EXPECT_TRUE(host.command(17, 0, short_response).ok());
    // The clock rises only after the response, so the command passes and only the data block is
    // garbled.
    host.set_clock_bits(clk_high_speed, true);
    EXPECT_TRUE(host.wait(st_data_end | st_data_errors));
    // Only the CRC flag is set, with no data end, and nothing garbled reaches the FIFO.
    EXPECT_EQ(host.status() & (st_data_end | st_data_errors), st_data_crc);
    EXPECT_FALSE(host.status() & st_rx_not_empty);
    host.set_clock_bits(clk_high_speed, false);
    host.stop_data();
    // Switched to high speed, the card takes 50 MHz.
    read_short(0x07, 64, 6, 0x80FFFFF1, false);
    host.set_clock_bits(clk_high_speed, true);
    Bytes read;
    EXPECT_EQ(host.read_fifo(17, 0, 1, read), 0u);
    EXPECT_EQ(read, Bytes(512, 0x42));
}

TEST_F(SdProtocolTest, ABusWidthTheCardDidNotChooseFailsTheData) {
    bring_up(SdProfile::sdhc);
    // Clearing clk_bus4 puts the host on a width the card was not set to, so read and write both
    // fail their CRC.
    host.set_clock_bits(clk_bus4, false);
    Bytes read;
    EXPECT_EQ(host.read_fifo(17, 0, 1, read), st_data_crc);
    EXPECT_EQ(host.write_fifo(24, 0, Bytes(512, 1)), st_data_crc);
}

TEST_F(SdProtocolTest, ALoweredHighSpeedLimitFailsTheSwitchedCardAtFiftyMegahertz) {
    bring_up(SdProfile::sdhc);
    // 50 MHz is a 20 ns period, below the 40 set here, so even a switched card fails at that
    // clock.
    card_model::sd_clock_limits(card).high_speed_ns = 40;
    read_short(0x07, 64, 6, 0x80FFFFF1, false);
    EXPECT_TRUE(card_model::sd_card_view(card)->high_speed);
    host.set_clock_bits(clk_high_speed, true);
    EXPECT_EQ(host.app_command(6, 2, id.rca).status, st_cmd_timeout);
    host.set_clock_bits(clk_high_speed, false);
    // Back at the low clock the same app command is answered, so the card is still usable.
    EXPECT_EQ(host.app_command(6, 2, id.rca).state(), 0x900u);
}
