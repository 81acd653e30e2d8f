/*
 * Tests the faults that the card model's SD interface can be set to inject, on a card brought up
 * as SDHC before each test. A fault is registered with sd_add_fault for one command index, as an
 * application command or not. The tests check how the fault shows in the controller's status bits,
 * the response echo, the card's command record, and the data that reached the host or the image.
 * Each test also checks that later issues are not hit, either because the fault was spent or
 * because sd_clear_faults removed it.
 */
#include "sd_fixture.hpp"

using namespace sdhost;
using card_model::SdFault;
using card_model::SdFaultKind;
using card_model::SdProfile;

namespace {

// Nanoseconds in one millisecond of virtual time, so 1000 * ms is one second.
constexpr uint64_t ms = VCLOCK_NS_PER_MS;

// Each byte depends on its index and its block number, so blocks differ from one another and a
// misplaced block shows up when compared.
Bytes pattern(size_t blocks) {
    Bytes b(blocks * 512);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 13 + i / 512 + 1);
    return b;
}

// Cuts count whole 512-byte blocks out of bytes, starting at block first.
Bytes blocks_of(const Bytes& bytes, size_t first, size_t count) {
    return Bytes(bytes.begin() + static_cast<long>(first * 512),
                 bytes.begin() + static_cast<long>((first + count) * 512));
}

} // namespace

class SdFaultTest : public SdTest {
protected:
    void SetUp() override { bring_up(SdProfile::sdhc); }
    // Whether the card took the last command as the start of an application command.
    bool last_was_app() const { return card_model::sd_commands(card).back().app; }
};

struct CommandFaultCase {
    SdFaultKind kind;
    uint32_t status; // the command bits seen within 1 s
    bool echo_ok;
    bool executed; // the card did the command
};

// CMD55 shows whether the card did it: the next command is then an application command.
TEST_F(SdFaultTest, CommandFaultsShowAsTheControllerReportsThem) {
    // Four kinds of fault on CMD55. With no response only the timeout bit is set and the card
    // never acts. A CRC error completes with the error bit, a wrong echo completes with another
    // index, and a lost interrupt leaves no bits, although in the last three the card did act.
    const CommandFaultCase cases[] = {
        {SdFaultKind::no_response, st_cmd_timeout, true, false},
        {SdFaultKind::crc_error, st_cmd_done | st_cmd_error, true, true},
        {SdFaultKind::wrong_echo, st_cmd_done, false, true},
        {SdFaultKind::lost_interrupt, 0, true, true},
    };
    for (const CommandFaultCase& c : cases) {
        const auto name = static_cast<int>(c.kind);
        card_model::sd_add_fault(card, SdFault{55, false, c.kind});
        // The fault is set for CMD55 only, so the CMD13 issued by card_status must still complete.
        EXPECT_EQ(card_status().status, st_cmd_done) << name << ": another index is not hit";
        const Reply r = host.command(55, id.rca, short_response);
        EXPECT_EQ(r.status, c.status) << name;
        // The echo is checked only when the command completed; after a timeout there is none.
        if (r.status & st_cmd_done)
            EXPECT_EQ(r.echo == 55, c.echo_ok) << name;
        // The command card_status issues is the last one recorded, and its app flag shows whether
        // CMD55 took effect.
        card_status();
        EXPECT_EQ(last_was_app(), c.executed) << name;
        // A second CMD55 must succeed, which shows the fault hit only one issue. The card_status
        // after it ends that application command before the next case.
        const Reply again = host.command(55, id.rca, short_response);
        EXPECT_TRUE(again.ok() && again.echo == 55) << name << ": the fault hit one issue";
        card_status();
    }
}

TEST_F(SdFaultTest, FaultsOfApplicationCommandsHitOnlyThem) {
    // With times 0 the ACMD6 fault hits both issues below, not just the first.
    card_model::sd_add_fault(card, SdFault{6, true, SdFaultKind::no_response, 0, 0, 0});
    EXPECT_EQ(host.app_command(6, 2, id.rca).status, st_cmd_timeout);
    EXPECT_EQ(host.app_command(6, 2, id.rca).status, st_cmd_timeout) << "times 0: every issue";
    card_status(); // the card never heard the ACMD6: this ends its application command
    // Plain CMD6 has the same index but is not an application command, so it must pass.
    EXPECT_EQ(host.command(6, 0x00FFFFFF, short_response).status, st_cmd_done) << "CMD6 is not hit";
    vclock_advance_ns(ms);
    card_model::sd_clear_faults(card);
    EXPECT_EQ(host.app_command(6, 2, id.rca).status, st_cmd_done);
}

TEST_F(SdFaultTest, AFaultCanLetTheFirstIssuesPass) {
    // With these settings the first CMD13 completes, the next two time out, and the fourth
    // completes again.
    card_model::sd_add_fault(card, SdFault{13, false, SdFaultKind::no_response, 0, 0, 2, 1});
    std::vector<uint32_t> seen;
    for (int i = 0; i < 4; ++i)
        seen.push_back(card_status().status);
    EXPECT_EQ(seen,
              (std::vector<uint32_t>{st_cmd_done, st_cmd_timeout, st_cmd_timeout, st_cmd_done}));
}

TEST_F(SdFaultTest, BusyStuckKeepsTheControllerBusyUntilCleared) {
    // The stuck busy bit outlasts a cancel at the command register and a second of virtual time.
    // While it holds, a further command is not even issued.
    card_model::sd_add_fault(card, SdFault{13, false, SdFaultKind::busy_stuck});
    card_status();
    EXPECT_TRUE(host.status() & st_cmd_busy);
    host.set(reg_command, 0);
    vclock_advance_ns(1000 * ms);
    EXPECT_TRUE(host.status() & st_cmd_busy) << "neither cancel nor time frees it";
    const size_t issued = card_model::sd_commands(card).size();
    EXPECT_EQ(card_status().status, 0u);
    EXPECT_EQ(card_model::sd_commands(card).size(), issued) << "nothing issued";
    // Clearing the faults frees the busy bit at once, and commands complete again.
    card_model::sd_clear_faults(card);
    EXPECT_FALSE(host.status() & st_cmd_busy);
    EXPECT_EQ(card_status().status, st_cmd_done);
}

TEST_F(SdFaultTest, ALateEndOfACancelledCommandComesAfterTheNextCommandWasIssued) {
    // The CMD13 response is held back 1.5 s, longer than the one second the host waits before
    // cancelling.
    card_model::sd_add_fault(card, SdFault{13, false, SdFaultKind::late_response, 0, 1500 * ms});
    // Issues CMD13 directly through the registers, without a helper's waiting, so the test
    // controls every step.
    host.set(reg_int_clear, st_latched);
    host.set(reg_argument, id.rca);
    host.set(reg_command, 13 | cmd_short | cmd_start);
    vclock_advance_ns(1000 * ms);
    EXPECT_FALSE(host.status() & st_cmd_done);
    host.set(reg_command, 0); // the host gives up
    host.set(reg_argument, 0xFFFFFFFF);
    // After the cancel the controller is no longer busy, so a new command can start.
    EXPECT_FALSE(host.status() & st_cmd_busy);
    host.set(reg_argument, 0);
    host.set(reg_command, 0 | cmd_start); // CMD0, no response
    vclock_advance_ns(ms);
    // One ms after CMD0 only the sent bit shows under the mask. A second later the late end of the
    // cancelled CMD13 also sets done, after CMD0 was already issued.
    EXPECT_EQ(host.status() & 0xC5, st_cmd_sent);
    vclock_advance_ns(1000 * ms);
    EXPECT_EQ(host.status() & 0xC5, st_cmd_sent | st_cmd_done);
}

struct DataFaultCase {
    uint8_t index;
    SdFaultKind kind;
    uint32_t block; // the faulty block
    size_t blocks;  // of the transfer
    uint32_t error;
    size_t intact;  // blocks that reached the host (reads) or the image (writes)
    uint32_t state; // the card's state bits afterwards, until a CMD12
};

TEST_F(SdFaultTest, DataFaultsHitTheirBlock) {
    const Bytes data = pattern(4);
    // For reads (17, 18), intact counts the blocks received before the faulty one. For writes (24,
    // 25), a CRC error on block 1 leaves only block 0 in the image, while a timeout on block 2 of
    // 3 still leaves all three written.
    const DataFaultCase cases[] = {
        {18, SdFaultKind::data_crc_error, 2, 4, st_data_crc, 2, 0x900},
        {18, SdFaultKind::data_timeout, 3, 4, st_data_timeout, 3, 0x900},
        {17, SdFaultKind::data_timeout, 0, 1, st_data_timeout, 0, 0xB00}, // still sending
        {25, SdFaultKind::data_crc_error, 1, 3, st_data_crc, 1, 0x900},
        {25, SdFaultKind::data_timeout, 2, 3, st_data_timeout, 3, 0x900},
        {24, SdFaultKind::data_crc_error, 0, 1, st_data_crc, 0, 0x900},
    };
    for (const DataFaultCase& c : cases) {
        const std::string name = std::to_string(c.index) + "/" + std::to_string(c.block);
        // Writes start from a zeroed image, so only blocks that really arrived show; reads start
        // from the pattern.
        const bool write = c.index == 24 || c.index == 25;
        card_model::sd_write_image(card, 0, write ? Bytes(4 * 512, 0) : data);
        card_model::sd_add_fault(card, SdFault{c.index, false, c.kind, c.block});
        const uint64_t before = vclock_now_ns();
        Bytes read;
        const Bytes sent = blocks_of(data, 0, c.blocks);
        EXPECT_EQ(write ? host.write_fifo(c.index, 0, sent)
                        : host.read_fifo(c.index, 0, c.blocks, read),
                  c.error)
            << name;
        if (c.kind == SdFaultKind::data_timeout) // 2500000 cycles at 25 MHz
            EXPECT_GE(vclock_now_ns() - before, 100 * ms) << name;
        vclock_advance_ns(200 * ms); // a write's last block is programmed at last
        if (write) {
            Bytes expected = blocks_of(data, 0, c.intact);
            // Blocks past the intact ones must still be zero in the image.
            expected.resize(4 * 512, 0);
            EXPECT_EQ(card_model::sd_read_image(card, 0, 4 * 512), expected) << name;
        } else
            EXPECT_EQ(read, blocks_of(data, 0, c.intact)) << name;
        EXPECT_EQ(card_status().state(), c.state) << name;
        // A card left in any state other than the one the other cases reach is stopped with CMD12
        // before the repeat.
        if (c.state != 0x900)
            host.command(12, 0, short_response);
        // The same transfer repeated must succeed, because the fault was spent on the first issue.
        EXPECT_EQ(write ? host.write_fifo(c.index, 0, sent)
                        : host.read_fifo(c.index, 0, c.blocks, read),
                  0u)
            << name << ": the fault hit one issue";
    }
}

TEST_F(SdFaultTest, DmaStuckHangsTheEngineUntilItIsStopped) {
    const Bytes data = pattern(4);
    card_model::sd_write_image(card, 0, data);
    card_model::sd_add_fault(card, SdFault{18, false, SdFaultKind::dma_stuck});
    Bytes read;
    // The stuck DMA makes the helper give up. The next read then succeeds and returns all four
    // blocks, so giving up freed the engine.
    EXPECT_EQ(host.read_dma(18, 0, 4, 4, read), host_gave_up);
    EXPECT_EQ(host.read_dma(18, 0, 4, 4, read), 0u) << "the stop freed the engine";
    EXPECT_EQ(read, data);
}
