// The Windows driver's buffer transfers against the card's image, and how they fail.
#include "sd_card_fixture.hpp"

#include <algorithm>

using card_model::SdFault;
using card_model::SdFaultKind;

namespace {

// The NTSTATUS values the driver's transfers return, named for the checks below.
const NTSTATUS no_media = NTSTATUS(0xC0000013L);
const NTSTATUS bad_state = NTSTATUS(0xC0000184L);
const NTSTATUS not_ready = NTSTATUS(0xC00000A3L);
const NTSTATUS timed_out = NTSTATUS(0xC00000B5L);
const NTSTATUS data_error = NTSTATUS(0xC000009CL);

// One more block than this is refused by the multiple-block calls.
constexpr ULONG max_blocks = 127;

// Moves count blocks from sector on, in calls of at most 127 blocks, as the disk device does;
// one block goes by the one-block operation.
NTSTATUS transfer(win_fdo_extension* ext, bool write, uint8_t* buffer, ULONG sector, ULONG count) {
    // A single block never goes through the multiple-block calls.
    if (count == 1)
        return write ? win_sd_write_block(ext, buffer, sector)
                     : win_sd_read_block(ext, buffer, sector);
    // 257 blocks from sector 100 become calls of 127 blocks at 100, 127 at 227 and 3 at 354, with
    // the buffer advanced 512 bytes per block; the first failure stops the loop and leaves earlier
    // calls' blocks in place.
    for (ULONG done = 0; done < count;) {
        const ULONG n = std::min(max_blocks, count - done);
        const NTSTATUS status =
            write ? win_sd_write_multiple_block(ext, buffer + done * 512, sector + done, n)
                  : win_sd_read_multiple_block(ext, buffer + done * 512, sector + done, n);
        if (!NT_SUCCESS(status))
            return status;
        done += n;
    }
    return STATUS_SUCCESS;
}

struct TransferCase {
    SdProfile profile;
    // ~0u places the run so that it ends at the card's last sector.
    ULONG sector;
    ULONG count;
};

} // namespace

class WinSdTransferCases : public WinSdCardTest,
                           public ::testing::WithParamInterface<TransferCase> {};

TEST_P(WinSdTransferCases, WritesReachTheImageAndReadsBringThemBack) {
    const TransferCase& c = GetParam();
    configured(c.profile);
    // The sdhc default of 64 MiB has 131072 sectors, so ~0u with 3 blocks starts at 131069.
    const ULONG sector = c.sector == ~0u ? ULONG(ext()->card.capacity / 512 - c.count) : c.sector;
    std::vector<uint8_t> data =
        card_model::sd_distinct_bytes(c.count * 512, static_cast<uint8_t>(c.count));
    EXPECT_EQ(locked([&] { return transfer(ext(), true, data.data(), sector, c.count); }),
              STATUS_SUCCESS);
    EXPECT_EQ(image(sector, c.count), data);
    // The data time-out the driver programs, checked after the writes.
    EXPECT_EQ(card_sd_read32(card, SDM_REG_DATA_TIMEOUT), 6560000u);
    // The neighbouring sectors must still read as zeros, so the write touched only its own
    // sectors.
    if (sector > 0)
        EXPECT_EQ(image(sector - 1, 1), std::vector<uint8_t>(512, 0)) << "nothing before";
    if (sector + c.count < ext()->card.capacity / 512)
        EXPECT_EQ(image(sector + c.count, 1), std::vector<uint8_t>(512, 0)) << "nothing after";
    // Filled with 0xEE so that any byte the read does not deliver shows up in the comparison.
    std::vector<uint8_t> read(c.count * 512, 0xEE);
    EXPECT_EQ(locked([&] { return transfer(ext(), false, read.data(), sector, c.count); }),
              STATUS_SUCCESS);
    EXPECT_EQ(read, data);
}

// One block, exactly 127, 257 spread over three calls, the last sectors of two cards, and each
// other profile.
INSTANTIATE_TEST_SUITE_P(Transfers, WinSdTransferCases,
                         ::testing::Values(TransferCase{SdProfile::sdhc, 100, 1},
                                           TransferCase{SdProfile::sdhc, 100, 127},
                                           TransferCase{SdProfile::sdhc, 100, 257},
                                           TransferCase{SdProfile::sdhc, ~0u, 3}, // the last
                                           TransferCase{SdProfile::sdsc, 7, 127},
                                           TransferCase{SdProfile::sdsc_4g, ~0u, 1},
                                           TransferCase{SdProfile::sd_v1, 0, 2},
                                           TransferCase{SdProfile::mmc, 33, 5}));

namespace {

struct FaultCase {
    const char* name;
    SdFault fault;
    bool write;
    ULONG count;
    NTSTATUS status;
    // The fault is handed to the model as given; issues counts how often `counted` went out during
    // the failed transfer.
    uint8_t counted; // the command whose issues are counted
    size_t issues;
    // The transfer's time must fall in [min_ms, max_ms).
    uint64_t min_ms, max_ms; // how long the transfer took
};

} // namespace

TEST_F(WinSdCardTest, FailedTransfersReportWhyAndLeaveTheCardUsable) {
    const uint64_t s = 1000;
    const FaultCase cases[] = {
        {"data CRC error in block 2",
         {18, false, SdFaultKind::data_crc_error, 2},
         false,
         4,
         data_error,
         12,
         1,
         0,
         s},
        {"write block refused by its CRC",
         {25, false, SdFaultKind::data_crc_error, 1},
         true,
         3,
         data_error,
         12,
         1,
         0,
         s},
        {"status response failing its check, then a good try",
         {13, false, SdFaultKind::crc_error},
         false,
         1,
         STATUS_SUCCESS,
         13,
         2,
         0,
         s},
        {"status response echoing another index, then a good try",
         {13, false, SdFaultKind::wrong_echo},
         false,
         1,
         STATUS_SUCCESS,
         13,
         2,
         0,
         s},
        // The read command cannot be issued: 1 s, then the transfer gives up.
        {"controller busy for good",
         {13, false, SdFaultKind::busy_stuck},
         false,
         2,
         not_ready,
         18,
         0,
         s,
         2 * s},
        {"lost command interrupt, then a good try",
         {17, false, SdFaultKind::lost_interrupt},
         false,
         1,
         STATUS_SUCCESS,
         17,
         2,
         500,
         s},
        {"card never answers the read",
         {18, false, SdFaultKind::no_response, 0, 0, 0},
         false,
         2,
         not_ready,
         18,
         4,
         0,
         s},
        // A write is not failed by its command: its data phase never ends, n seconds.
        {"card never answers the write",
         {25, false, SdFaultKind::no_response, 0, 0, 0},
         true,
         3,
         timed_out,
         25,
         4,
         3 * s,
         4 * s},
        // Four tries of CMD13 fail: CMD12, four tries too, as the card is in no data phase.
        {"card never answers the status",
         {13, false, SdFaultKind::no_response, 0, 0, 0},
         false,
         1,
         bad_state,
         12,
         4,
         0,
         s},
    };
    // One card serves every row, so each row also shows that the failure before it left the card
    // usable.
    configured(SdProfile::sdhc);
    const std::vector<uint8_t> data = card_model::sd_distinct_bytes(4 * 512, 3);
    // Four known blocks at sector 0 for the check after each row.
    card_model::sd_write_image(card, 0, data);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        card_model::sd_add_fault(card, c.fault);
        const size_t before = card_model::sd_command_count(card, c.counted);
        const uint64_t start = vclock_now_ns();
        std::vector<uint8_t> buffer(c.count * 512);
        // Write rows send the same bytes the image already holds, so the check at the end of the
        // row still expects the seeded data.
        if (c.write)
            std::copy_n(data.begin(), buffer.size(), buffer.begin());
        EXPECT_EQ(locked([&] { return transfer(ext(), c.write, buffer.data(), 0, c.count); }),
                  c.status);
        // Whole milliseconds, truncated.
        const uint64_t took_ms = (vclock_now_ns() - start) / VCLOCK_NS_PER_MS;
        EXPECT_GE(took_ms, c.min_ms);
        EXPECT_LT(took_ms, c.max_ms);
        EXPECT_EQ(card_model::sd_command_count(card, c.counted) - before, c.issues);
        // Faults are cleared before the follow-up read, which must succeed and return the seeded
        // data.
        card_model::sd_clear_faults(card);
        std::vector<uint8_t> read(4 * 512);
        EXPECT_EQ(locked([&] { return transfer(ext(), false, read.data(), 0, 4); }), STATUS_SUCCESS)
            << "the next transfer works";
        EXPECT_EQ(read, data);
    }
}

TEST_F(WinSdCardTest, SectorsOffTheCardAreRefusedBeforeAnyCommand) {
    // 2046 + 3 = 2049 passes the last sector and sector 2049 lies beyond it, while 2044 + 4 = 2048
    // ends exactly at the last one.
    configured(SdProfile::sdhc, 1 << 20); // 2048 sectors
    std::vector<uint8_t> buffer(4 * 512);
    const size_t before = card_model::sd_commands(card).size();
    EXPECT_EQ(locked([&] { return win_sd_read_multiple_block(ext(), buffer.data(), 2046, 3); }),
              not_ready);
    EXPECT_EQ(locked([&] { return win_sd_write_block(ext(), buffer.data(), 2049); }), not_ready);
    // Between the two refusals and the accepted read, the card receives nothing but CMD13.
    for (size_t i = before; i < card_model::sd_commands(card).size(); ++i)
        EXPECT_EQ(card_model::sd_commands(card)[i].index, 13) << "only the status check";
    EXPECT_EQ(locked([&] { return win_sd_read_multiple_block(ext(), buffer.data(), 2044, 4); }),
              STATUS_SUCCESS);
}

TEST_F(WinSdCardTest, RemovalEndsATransferAtOnceAndTheNextFindsNoMedia) {
    configured(SdProfile::sdhc);
    std::vector<uint8_t> buffer(127 * 512);
    // Gives the virtual clock a plain function and context to call at 20 ms, partway through the
    // 127-block read.
    struct Removal {
        struct card* card;
        static void run(void* ctx) { card_model::sd_remove(static_cast<Removal*>(ctx)->card); }
    } removal{card};
    vclock_schedule_ns(20 * VCLOCK_NS_PER_MS, &Removal::run, &removal);
    const uint64_t start = vclock_now_ns();
    // The data phase is ended by the removal and reported as a data error.
    EXPECT_EQ(locked([&] { return win_sd_read_multiple_block(ext(), buffer.data(), 0, 127); }),
              data_error);
    EXPECT_LT(vclock_now_ns() - start, 1000 * VCLOCK_NS_PER_MS) << "not after 127 s";
    // Lets the driver's card-detect work run, after which the card is known absent.
    wdm_settle();
    EXPECT_EQ(locked([&] { return win_sd_read_block(ext(), buffer.data(), 0); }), no_media);
}

TEST_F(WinSdCardTest, ACardLeftSendingFailsTheNextStatusCheckAfterFiveSeconds) {
    configured(SdProfile::sdhc);
    std::vector<uint8_t> buffer(512);
    // CMD17's data phase times out and leaves the card sending.
    card_model::sd_add_fault(card, SdFault{17, false, SdFaultKind::data_timeout, 0});
    uint64_t start = vclock_now_ns();
    EXPECT_EQ(locked([&] { return win_sd_read_block(ext(), buffer.data(), 0); }), data_error);
    // 6560000 cycles at 25 MHz: the controller's own time-out, before the 1 s wait ends
    EXPECT_GE(vclock_now_ns() - start, 262 * VCLOCK_NS_PER_MS);
    EXPECT_LT(vclock_now_ns() - start, 1000 * VCLOCK_NS_PER_MS);
    // The card is still in the data state after the failed read.
    EXPECT_EQ(card_model::sd_card_view(card)->state, card_model::SdState::data);
    start = vclock_now_ns();
    const size_t stops = card_model::sd_command_count(card, 12);
    // The next read's status check waits at least 5 s, sends one CMD12 and returns bad_state, and
    // the read after that works.
    EXPECT_EQ(locked([&] { return win_sd_read_block(ext(), buffer.data(), 0); }), bad_state);
    EXPECT_GE(vclock_now_ns() - start, 5000 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(card_model::sd_command_count(card, 12) - stops, 1u);
    EXPECT_EQ(locked([&] { return win_sd_read_block(ext(), buffer.data(), 0); }), STATUS_SUCCESS);
}
