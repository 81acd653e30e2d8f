// The child disk's SCSI requests against the card model: the SRB functions and operations, the
// replies, reads and writes in chunks of 127 blocks, and the refusals.
#include "child_disk_fixture.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Status the driver gives a read or write whose block range runs past the card's last block; the
// refusal table below expects it for ranges that start at, cross or wrap past sectors().
constexpr NTSTATUS status_nonexistent_sector = static_cast<NTSTATUS>(0xC0000015);

// Every test starts with an SDHC card inserted; SetUp stops the test when no child disk exists, so
// the tests below can use child() without a null check.
class DiskSrbTest : public ChildDiskTest {
protected:
    void SetUp() override {
        ChildDiskTest::SetUp();
        start_with(SdProfile::sdhc);
        ASSERT_NE(child(), nullptr);
    }
    // The card's capacity in 512-byte blocks, cut to ULONG; READ CAPACITY reports sectors() - 1 as
    // the last block.
    ULONG sectors() { return ULONG(ext()->card.capacity / 512); }
};

// One row of the function and operation table; rows with scsi_status 0xEE are the functions the
// driver refuses before any CDB is looked at.
struct Expect {
    std::string name;
    UCHAR function;
    std::vector<UCHAR> cdb;
    UCHAR srb_status;
    UCHAR scsi_status; // 0xEE: left as it was
    NTSTATUS status;
};

// Functions other than EXECUTE_SCSI (0) are sent with an empty CDB and judged by function alone;
// EXECUTE_SCSI rows are judged by opcode. Refused opcodes get 0x22, the value of
// SCSISTAT_COMMAND_TERMINATED. PREVENT ALLOW is refused here because win_prevent_removal_flag is
// 0; the next test sets it.
TEST_F(DiskSrbTest, FunctionAndOperationTable) {
    const UCHAR ok = SRB_STATUS_SUCCESS, bad = SRB_STATUS_INVALID_REQUEST;
    const std::vector<Expect> cases = {
        {"claim device", SRB_FUNCTION_CLAIM_DEVICE, {}, ok, SCSISTAT_GOOD, STATUS_SUCCESS},
        {"flush", SRB_FUNCTION_FLUSH, {}, ok, SCSISTAT_GOOD, STATUS_SUCCESS},
        {"io control", SRB_FUNCTION_IO_CONTROL, {}, bad, 0xEE, STATUS_NOT_SUPPORTED},
        {"release device", SRB_FUNCTION_RELEASE_DEVICE, {}, bad, 0xEE, STATUS_NOT_SUPPORTED},
        {"test unit ready", 0, {0x00, 0, 0, 0, 0, 0}, ok, SCSISTAT_GOOD, STATUS_SUCCESS},
        {"start stop unit", 0, {0x1B, 0, 0, 0, 1, 0}, ok, SCSISTAT_GOOD, STATUS_SUCCESS},
        {"verify", 0, cdb10(0x2F, 0, 8), ok, SCSISTAT_GOOD, STATUS_SUCCESS},
        {"prevent allow, parameter missing",
         0,
         {0x1E, 0, 0, 0, 1, 0},
         bad,
         0x22,
         STATUS_NOT_SUPPORTED},
        {"inquiry", 0, {0x12, 0, 0, 0, 36, 0}, bad, 0x22, STATUS_NOT_SUPPORTED},
        {"request sense", 0, {0x03, 0, 0, 0, 18, 0}, bad, 0x22, STATUS_NOT_SUPPORTED},
        {"read(12)", 0, {0xA8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, bad, 0x22, STATUS_NOT_SUPPORTED},
        {"read(16)", 0, std::vector<UCHAR>(16, 0), bad, 0x22, STATUS_NOT_SUPPORTED},
    };
    // c is taken by value so the read(16) row can be patched without touching the const table.
    for (Expect c : cases) {
        SCOPED_TRACE(c.name);
        // That row is built as sixteen zero bytes, so its opcode is written in here.
        if (c.name == "read(16)")
            c.cdb[0] = 0x88;
        // No data buffer and a zero transfer length, so information must stay 0 whether the
        // request is accepted or refused.
        const Srb r = srb(c.cdb, nullptr, 0, WDM_DATA_NONPAGED, 0, c.function);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.srb_status, c.srb_status);
        EXPECT_EQ(r.scsi_status, c.scsi_status);
        EXPECT_EQ(r.information, 0u);
    }
    // None of these refusals is reported to the user as a hard error; compare the removal test,
    // where each failed request counts.
    EXPECT_EQ(wdm_hard_errors_reported(), 0u);
}

// The flag is the global that DriverEntry reads from SupportPreventAllowMediumRemovalCommand; it
// is cleared right after the request so it does not outlive this test.
TEST_F(DiskSrbTest, PreventAllowIsAcceptedWithTheServiceParameter) {
    win_prevent_removal_flag = 1;
    const Srb r = srb({0x1E, 0, 0, 0, 1, 0});
    win_prevent_removal_flag = 0;
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    EXPECT_EQ(r.srb_status, SRB_STATUS_SUCCESS);
}

// Page 0x3F with allocation length 8, but the driver returns only the 4-byte header: byte 0 is the
// mode data length (3 bytes follow it) and byte 2 carries 0x80 when the card's switch is set. The
// trailing 0xEE bytes show nothing is written past those 4.
TEST_F(DiskSrbTest, ModeSenseShowsTheWriteProtectSwitch) {
    std::vector<UCHAR> reply(8, 0xEE);
    Srb r = srb({0x1A, 0, 0x3F, 0, 8, 0}, &reply, 8);
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    // Both the SRB's transfer length and the IRP's information shrink from the requested 8 to the
    // 4 bytes written.
    EXPECT_EQ(r.transfer_length, 4u);
    EXPECT_EQ(r.information, 4u);
    EXPECT_EQ(reply, (std::vector<UCHAR>{3, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));

    card_model::sd_set_write_protect(card, true);
    // The reply buffer still holds the first answer, so only the header is compared.
    r = srb({0x1A, 0, 0x3F, 0, 8, 0}, &reply, 8);
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    EXPECT_EQ(std::vector<UCHAR>(reply.begin(), reply.begin() + 4),
              (std::vector<UCHAR>{3, 0, 0x80, 0}));

    // A 3-byte buffer cannot take the header: the request fails and the buffer is left untouched.
    std::vector<UCHAR> small(3, 0xEE);
    r = srb({0x1A, 0, 0x3F, 0, 3, 0}, &small, 3);
    EXPECT_EQ(r.status, STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(r.srb_status, SRB_STATUS_ERROR);
    EXPECT_EQ(r.scsi_status, SCSISTAT_COMMAND_TERMINATED);
    EXPECT_EQ(r.transfer_length, 0u);
    EXPECT_EQ(small, std::vector<UCHAR>(3, 0xEE));
    // A length without a buffer is refused with a different status than a buffer that is too
    // short.
    r = srb({0x1A, 0, 0x3F, 0, 4, 0}, nullptr, 4);
    EXPECT_EQ(r.status, STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(r.srb_status, SRB_STATUS_ERROR);
}

// The reply is the last block address in big-endian order, then the block length 512 as 0, 0, 2,
// 0. For example, with 1,000,000 sectors the last block is 999,999 = 0x000F423F, giving bytes 00
// 0F 42 3F.
TEST_F(DiskSrbTest, ReadCapacityGivesTheLastBlockAndChecksItsBuffer) {
    std::vector<UCHAR> reply(8, 0xEE);
    Srb r = srb({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &reply, 8);
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    EXPECT_EQ(r.information, 8u);
    EXPECT_EQ(r.transfer_length, 8u);
    const ULONG last = sectors() - 1;
    EXPECT_EQ(reply, (std::vector<UCHAR>{UCHAR(last >> 24), UCHAR(last >> 16), UCHAR(last >> 8),
                                         UCHAR(last), 0, 0, 2, 0}));
    // The reported size agrees with the image the card model holds for the slot.
    EXPECT_EQ(uint64_t{last} + 1, card_model::sd_slot(card).size / 512);

    reply.assign(8, 0xEE);
    // The buffer array is 8 bytes, but the SRB offers only 4: too short, so nothing is written.
    r = srb({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &reply, 4);
    EXPECT_EQ(r.status, STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(r.srb_status, SRB_STATUS_ERROR);
    EXPECT_EQ(reply, std::vector<UCHAR>(8, 0xEE));
    // Only failure is required here, not a particular status.
    r = srb({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, 8);
    EXPECT_FALSE(NT_SUCCESS(r.status));
    EXPECT_EQ(r.srb_status, SRB_STATUS_ERROR);
    EXPECT_EQ(r.transfer_length, 0u);
}

// A pass-through request of a program carries that program's buffer address, which the driver's
// worker thread cannot write: replies reach the buffer through its MDL, at the SRB's offset.
TEST_F(DiskSrbTest, RepliesReachARequestorsBufferThroughItsMdl) {
    // The replies are the same ones the two tests above expect from nonpaged buffers.
    const ULONG last = sectors() - 1;
    const struct {
        std::vector<UCHAR> cdb;
        std::vector<UCHAR> reply;
    } cases[] = {
        {{0x1A, 0, 0x3F, 0, 8, 0}, {3, 0, 0, 0}},
        {{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {UCHAR(last >> 24), UCHAR(last >> 16), UCHAR(last >> 8), UCHAR(last), 0, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.cdb[0]));
        // A 12-byte buffer with an 8-byte transfer at offset 2: bytes 0 and 1 and every byte after
        // the reply must stay 0xEE. For READ CAPACITY the 8 bytes land at 2 to 9, leaving 10 and
        // 11 untouched.
        std::vector<UCHAR> buffer(12, 0xEE);
        const Srb r = srb(c.cdb, &buffer, 8, WDM_DATA_REQUESTOR, 2);
        EXPECT_EQ(r.status, STATUS_SUCCESS);
        EXPECT_EQ(r.transfer_length, c.reply.size());
        std::vector<UCHAR> expected(12, 0xEE);
        std::copy(c.reply.begin(), c.reply.end(), expected.begin() + 2);
        EXPECT_EQ(buffer, expected);
    }
}

// After the removal each of the three requests fails with no medium and is reported as a hard
// error, hence 3 below.
TEST_F(DiskSrbTest, WithTheCardGoneTheDiskReportsNoMedium) {
    card_model::sd_remove(card);
    wdm_settle(); // the driver sees the removal; the PnP manager has not yet made its pass
    ASSERT_NE(child(), nullptr);
    std::vector<UCHAR> data(512);
    const Srb ready = srb({0x00, 0, 0, 0, 0, 0});
    const Srb capacity = srb({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &data, 8);
    const Srb read = srb(cdb10(0x28, 0, 1), &data, 512, WDM_DATA_REQUESTOR);
    for (const Srb& r : {ready, capacity, read}) {
        EXPECT_EQ(r.status, STATUS_NO_MEDIA_IN_DEVICE);
        EXPECT_EQ(r.srb_status, SRB_STATUS_ERROR);
        EXPECT_EQ(r.scsi_status, SCSISTAT_COMMAND_TERMINATED);
    }
    EXPECT_EQ(wdm_hard_errors_reported(), 3u);
}

// 300 blocks split as 127 + 127 + 46: three SD WRITE_MULTIPLE_BLOCK commands (25). On SDHC the
// argument is a block address, so they run at lba, lba + 127 and lba + 254.
TEST_F(DiskSrbTest, ReadsAndWritesGoInChunksOf127Blocks) {
    const ULONG lba = 1000;
    std::vector<UCHAR> data = card_model::sd_distinct_bytes(300 * 512, 1);
    // Only data commands logged after this mark are compared.
    size_t mark = command_mark();
    Srb r = srb(cdb10(0x2A, lba, 300), &data, ULONG(data.size()), WDM_DATA_REQUESTOR);
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    EXPECT_EQ(r.information, data.size());
    EXPECT_EQ(data_commands(mark),
              (std::vector<std::pair<int, uint32_t>>{{25, lba}, {25, lba + 127}, {25, lba + 254}}));
    // The written bytes are in the card's image at byte 1000 * 512.
    EXPECT_EQ(card_model::sd_read_image(card, uint64_t{lba} * 512, data.size()), data);

    // From the middle of a larger buffer, as a class driver sends the pieces of a transfer.
    std::vector<UCHAR> back(130 * 512, 0xEE);
    mark = command_mark();
    // 128 blocks from offset 1024 in the buffer: 127 through READ_MULTIPLE_BLOCK (18), then the
    // one block left through READ_SINGLE_BLOCK (17) at lba + 128.
    r = srb(cdb10(0x28, lba + 1, 128), &back, 128 * 512, WDM_DATA_REQUESTOR, 2 * 512);
    EXPECT_EQ(r.status, STATUS_SUCCESS);
    EXPECT_EQ(r.srb_status, SRB_STATUS_SUCCESS);
    EXPECT_EQ(r.transfer_length, 128u * 512);
    EXPECT_EQ(data_commands(mark),
              (std::vector<std::pair<int, uint32_t>>{{18, lba + 1}, {17, lba + 128}}));
    // The read starts at lba + 1, so it matches the written data from its second block on; the
    // 1024 bytes before the offset stay 0xEE.
    EXPECT_TRUE(std::equal(back.begin() + 1024, back.end(), data.begin() + 512));
    EXPECT_EQ(std::vector<UCHAR>(back.begin(), back.begin() + 1024),
              std::vector<UCHAR>(1024, 0xEE));
}

TEST_F(DiskSrbTest, AFailureInTheSecondChunkReportsTheFirst) {
    // The first multiple-block read passes its fault by (no block 200); the second takes the next.
    card_model::sd_add_fault(card, {18, false, card_model::SdFaultKind::data_crc_error, 200});
    // Both faults are on command 18; per the comment above, the first read passes and the second
    // fails.
    card_model::sd_add_fault(card, {18, false, card_model::SdFaultKind::data_crc_error, 5});
    std::vector<UCHAR> data(300 * 512);
    const Srb r = srb(cdb10(0x28, 0, 300), &data, ULONG(data.size()), WDM_DATA_REQUESTOR);
    EXPECT_EQ(r.status, STATUS_DEVICE_DATA_ERROR);
    EXPECT_EQ(r.srb_status, SRB_STATUS_ERROR);
    EXPECT_EQ(r.scsi_status, SCSISTAT_COMMAND_TERMINATED);
    // Only the chunk that completed is counted: 127 * 512 = 65,024 bytes, in both the SRB and the
    // IRP.
    EXPECT_EQ(r.transfer_length, 127u * 512);
    EXPECT_EQ(r.information, 127u * 512);
}

// buffer says whether a data buffer is passed, transfer is the SRB's transfer length in bytes, and
// unmappable arms a fault on mapping the MDL.
struct Refusal {
    std::string name;
    std::vector<UCHAR> cdb;
    bool buffer;
    ULONG transfer;
    bool unmappable;
    NTSTATUS status;
};

// Every case is refused before any command reaches the card: nothing is transferred, and the data
// command log stays empty.
TEST_F(DiskSrbTest, ReadsAndWritesRefusedBeforeTheCard) {
    // "read past the last block" asks for last and last + 1; "write far past the end" asks for a
    // start whose sum with its count of 8 wraps in 32 bits, and it must still be refused.
    const ULONG last = sectors() - 1;
    const std::vector<Refusal> cases = {
        {"no blocks", cdb10(0x28, 0, 0), true, 4096, false, STATUS_INVALID_DEVICE_REQUEST},
        {"short transfer length", cdb10(0x28, 0, 8), true, 7 * 512, false, STATUS_BUFFER_OVERFLOW},
        {"no MDL", cdb10(0x28, 0, 1), false, 512, false, STATUS_UNSUCCESSFUL},
        {"unmappable MDL", cdb10(0x2A, 0, 1), true, 512, true, STATUS_UNSUCCESSFUL},
        {"read past the last block", cdb10(0x28, last, 2), true, 1024, false,
         status_nonexistent_sector},
        {"write past the last block", cdb10(0x2A, last + 1, 1), true, 512, false,
         status_nonexistent_sector},
        {"write far past the end", cdb10(0x2A, 0xFFFFFFFFu, 8), true, 4096, false,
         status_nonexistent_sector},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh buffer for each case, so no case sees data left by another.
        std::vector<UCHAR> data(4096, 0x5A);
        if (c.unmappable)
            wdm_fault_inject(WDM_FAULT_MAP_MDL, 0, 0);
        const size_t mark = command_mark();
        const Srb r = srb(c.cdb, c.buffer ? &data : nullptr, c.transfer, WDM_DATA_REQUESTOR);
        // Cleared after every case, so an injected fault the driver never consumed cannot carry
        // into the next case.
        wdm_fault_clear();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.srb_status, SRB_STATUS_ERROR);
        EXPECT_EQ(r.scsi_status, SCSISTAT_COMMAND_TERMINATED);
        EXPECT_EQ(r.transfer_length, 0u);
        EXPECT_EQ(r.information, 0u);
        EXPECT_TRUE(data_commands(mark).empty());
    }
}

// The protect switch stops the write before any data command, leaves the image unchanged and
// raises one hard error; reads still work afterwards.
TEST_F(DiskSrbTest, AWriteToAProtectedCardFailsAndTellsTheUser) {
    card_model::sd_set_write_protect(card, true);
    std::vector<UCHAR> data = card_model::sd_distinct_bytes(2 * 512, 9);
    // A snapshot of the first two blocks, to show the refused write changed nothing.
    const auto before = card_model::sd_read_image(card, 0, data.size());
    const size_t mark = command_mark();
    const Srb r = srb(cdb10(0x2A, 0, 2), &data, ULONG(data.size()), WDM_DATA_REQUESTOR);
    EXPECT_EQ(r.status, STATUS_MEDIA_WRITE_PROTECTED);
    EXPECT_EQ(r.srb_status, SRB_STATUS_ERROR);
    EXPECT_EQ(r.information, 0u);
    EXPECT_TRUE(data_commands(mark).empty());
    EXPECT_EQ(card_model::sd_read_image(card, 0, data.size()), before);
    EXPECT_EQ(wdm_hard_errors_reported(), 1u);
    // Reads go on.
    const Srb read = srb(cdb10(0x28, 0, 2), &data, ULONG(data.size()), WDM_DATA_REQUESTOR);
    EXPECT_EQ(read.status, STATUS_SUCCESS);
}

// Three refusals in turn: a request sent to the main device instead of the child; a request while
// the child is marked removed; and a request at DISPATCH_LEVEL.
TEST_F(DiskSrbTest, RequestsOutsideTheChildDiskAreRefused) {
    EXPECT_EQ(srb({0x00, 0, 0, 0, 0, 0}, nullptr, 0, WDM_DATA_NONPAGED, 0,
                  SRB_FUNCTION_EXECUTE_SCSI, fdo())
                  .status,
              STATUS_INVALID_DEVICE_REQUEST);

    auto* child_ext = static_cast<win_pdo_extension*>(child()->DeviceExtension);
    // The state is put back to STARTED right after the request, so the fixture's teardown removes
    // the child normally.
    child_ext->pnp_state = WIN_PNP_REMOVED;
    const Srb removed = srb({0x00, 0, 0, 0, 0, 0});
    child_ext->pnp_state = WIN_PNP_STARTED;
    EXPECT_EQ(removed.status, STATUS_DELETE_PENDING);
    EXPECT_EQ(removed.srb_status, 0xEE); // the SRB is not looked at

    // At DISPATCH_LEVEL the handler may not take the mutex.
    SCSI_REQUEST_BLOCK block{};
    block.Function = SRB_FUNCTION_EXECUTE_SCSI;
    PIRP irp = IoAllocateIrp(1, FALSE);
    // IoAllocateIrp leaves no current stack location; stepping both fields back as IoCallDriver
    // would makes IoGetCurrentIrpStackLocation return the one that was allocated.
    irp->CurrentLocation--;
    irp->Tail.Overlay.CurrentStackLocation--;
    IoGetCurrentIrpStackLocation(irp)->Parameters.Scsi.Srb = &block;
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    // The handler is called directly, since sending the IRP would not keep the raised IRQL; IRQL
    // is lowered before the IRP is freed and before any check.
    const NTSTATUS raised = win_disk_execute_srb(child(), irp);
    KeLowerIrql(old);
    IoFreeIrp(irp);
    EXPECT_EQ(raised, STATUS_UNSUCCESSFUL);
    EXPECT_EQ(block.SrbStatus, SRB_STATUS_ERROR);
    EXPECT_EQ(block.ScsiStatus, SCSISTAT_COMMAND_TERMINATED);
}

// 200 blocks written at block 2048 must appear in the saved image file at byte 2048 * 512 =
// 1,048,576.
TEST_F(DiskSrbTest, APatternWrittenIsInTheImageFile) {
    const ULONG lba = 2048;
    std::vector<UCHAR> data = card_model::sd_distinct_bytes(200 * 512, 42);
    ASSERT_EQ(srb(cdb10(0x2A, lba, 200), &data, ULONG(data.size()), WDM_DATA_REQUESTOR).status,
              STATUS_SUCCESS);
    char dir[] = "/tmp/tavrel-disk-XXXXXX";
    // mkdtemp fills in the X characters, so each run gets its own directory.
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(card_save_state(card, dir), 0);
    std::ifstream image(card_model::sd_folder_image_path(dir), std::ios::binary);
    ASSERT_TRUE(image);
    image.seekg(std::streamoff(lba) * 512);
    std::vector<UCHAR> back(data.size());
    image.read(reinterpret_cast<char*>(back.data()), std::streamsize(back.size()));
    EXPECT_EQ(back, data);
    std::filesystem::remove_all(dir);
}

} // namespace
