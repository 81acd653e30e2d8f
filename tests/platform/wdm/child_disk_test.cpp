// The PnP manager's passes over a bus driver's children and the disk class layer above a child
// disk, against a small bus driver with a RAM disk of 16 sectors.
#include "kernel_fixture.hpp"

#include <cstring>

#include "wdm_children.h"
#include "wdm_disk.h"

namespace {

// Each of the 16 sectors is backed by `bus.disk`, and the READ CAPACITY reply in `dispatch_srb`
// reports the last LBA as `disk_sectors - 1`, so 15.
constexpr ULONG disk_sectors = 16;
// The transfer limit is four sectors. A 10-sector write must therefore reach the device in pieces
// of 4, 4 and 2 sectors.
constexpr ULONG adapter_limit = 4 * WDM_SECTOR_SIZE;

// One record per SRB the device receives. `lba` comes from CDB bytes 2 to 5 and `blocks` from
// bytes 7 to 8. `system` stays null except for reads and writes, where it holds the mapped address
// actually used.
struct Seen {
    UCHAR op;
    ULONG lba;
    ULONG blocks;
    PVOID data_buffer;
    PVOID system;
};

// This state is shared by every dispatch routine and every test. `SetUp` replaces it with a fresh
// `Bus`, so child lists, logs and disk contents never carry over between tests.
struct Bus {
    std::vector<PDEVICE_OBJECT> reported; // the children the bus reports
    std::vector<std::string> pnp;         // minor functions the children saw, in order
    std::vector<Seen> srbs;
    // The disk starts all zero because the vector value-initialises its 16 sectors.
    std::vector<UCHAR> disk = std::vector<UCHAR>(disk_sectors * WDM_SECTOR_SIZE);
    LCID text_locale = 0;
} bus;

// Copies a narrow string into paged pool as wide characters, one per byte, followed by `1 +
// extra_nul` zero characters. The block is handed back as IRP Information for the PnP code to
// take. `extra_nul = 1` yields the double terminator of a multi-string.
PWCHAR pool_text(const std::string& text, size_t extra_nul = 0) {
    auto* out = static_cast<PWCHAR>(
        ExAllocatePoolWithTag(PagedPool, (text.size() + 1 + extra_nul) * sizeof(WCHAR), 0));
    // For example, "BUS\\Disk" has 8 characters. With `extra_nul = 1` the loop writes indexes 0 to
    // 9: the 8 characters and then two zeros.
    for (size_t i = 0; i <= text.size() + extra_nul; ++i)
        out[i] = i < text.size() ? static_cast<WCHAR>(text[i]) : 0;
    return out;
}

// Sets both status fields before completing the IRP. It returns the same status so each dispatch
// routine can return it directly.
NTSTATUS finish(PIRP irp, NTSTATUS status, ULONG_PTR information = 0) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Answers PnP requests sent to a child. Each handled minor function is appended to `bus.pnp`,
// which the tests compare against an exact expected sequence.
NTSTATUS child_pnp(PIRP irp, PIO_STACK_LOCATION s) {
    switch (s->MinorFunction) {
    case IRP_MN_QUERY_ID:
        bus.pnp.push_back("id " + std::to_string(s->Parameters.QueryId.IdType));
        // Instance ID requests get "7" and every other ID type gets "BUS\\Disk". Only hardware-ID
        // replies get the extra NUL that ends a multi-string.
        return finish(irp, STATUS_SUCCESS,
                      reinterpret_cast<ULONG_PTR>(pool_text(
                          s->Parameters.QueryId.IdType == BusQueryInstanceID ? "7" : "BUS\\Disk",
                          s->Parameters.QueryId.IdType == BusQueryHardwareIDs)));
    case IRP_MN_QUERY_DEVICE_TEXT:
        bus.pnp.push_back("text");
        bus.text_locale = s->Parameters.QueryDeviceText.LocaleId;
        return finish(irp, STATUS_SUCCESS, reinterpret_cast<ULONG_PTR>(pool_text("RAM disk")));
    case IRP_MN_QUERY_CAPABILITIES:
        bus.pnp.push_back("capabilities");
        // The PnP manager must fill in `Version` 1 before it sends this query down.
        EXPECT_EQ(s->Parameters.DeviceCapabilities.Capabilities->Version, 1);
        return finish(irp, STATUS_SUCCESS);
    case IRP_MN_START_DEVICE:
        bus.pnp.push_back("start");
        return finish(irp, STATUS_SUCCESS);
    case IRP_MN_SURPRISE_REMOVAL:
        bus.pnp.push_back("surprise removal");
        return finish(irp, STATUS_SUCCESS);
    case IRP_MN_REMOVE_DEVICE:
        bus.pnp.push_back("remove");
        return finish(irp, STATUS_SUCCESS);
    default:
        // Minor functions not handled here are completed with whatever status the IRP already
        // carries, leaving it unchanged.
        return finish(irp, irp->IoStatus.Status);
    }
}

// `DEVICE_RELATIONS` already holds one `Objects` slot, so only `n - 1` more are added. With no
// children nothing extra is allocated and `Count` is 0.
NTSTATUS parent_relations(PIRP irp) {
    const size_t n = bus.reported.size();
    auto* list = static_cast<PDEVICE_RELATIONS>(ExAllocatePoolWithTag(
        PagedPool, sizeof(DEVICE_RELATIONS) + (n ? n - 1 : 0) * sizeof(PDEVICE_OBJECT), 0));
    list->Count = static_cast<ULONG>(n);
    for (size_t i = 0; i < n; ++i) {
        list->Objects[i] = bus.reported[i];
        // Every listed child gets a reference of its own, which goes to whoever receives the
        // relations list.
        ObReferenceObject(bus.reported[i]);
    }
    return finish(irp, STATUS_SUCCESS, reinterpret_cast<ULONG_PTR>(list));
}

NTSTATUS dispatch_pnp(PDEVICE_OBJECT device, PIRP irp) {
    PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(irp);
    // Children and parent share one driver, so they are told apart by `DeviceType`, which
    // `add_child` sets to `FILE_DEVICE_DISK`. The parent answers only BusRelations queries.
    if (device->DeviceType == FILE_DEVICE_DISK)
        return child_pnp(irp, s);
    if (s->MinorFunction == IRP_MN_QUERY_DEVICE_RELATIONS &&
        s->Parameters.QueryDeviceRelations.Type == BusRelations)
        return parent_relations(irp);
    return finish(irp, irp->IoStatus.Status);
}

// The storage query of the adapter: 32 bytes with the transfer limit at byte 8.
NTSTATUS dispatch_control(PDEVICE_OBJECT, PIRP irp) {
    auto* buffer = static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer);
    std::memset(buffer, 0, 32);
    std::memcpy(buffer + 8, &adapter_limit, 4);
    return finish(irp, STATUS_SUCCESS, 32);
}

// Decodes a big-endian 32-bit field as SCSI CDBs store it. For example, bytes 00 00 00 05 give 5.
ULONG be32(const UCHAR* at) {
    return (ULONG{at[0]} << 24) | (ULONG{at[1]} << 16) | (ULONG{at[2]} << 8) | at[3];
}

// Serves the RAM disk's SCSI side. Every SRB that gets past the mapping step is recorded.
// Operations other than READ CAPACITY, READ and WRITE, such as TEST UNIT READY, succeed with
// nothing moved.
NTSTATUS dispatch_srb(PDEVICE_OBJECT, PIRP irp) {
    PSCSI_REQUEST_BLOCK srb = IoGetCurrentIrpStackLocation(irp)->Parameters.Scsi.Srb;
    const UCHAR op = srb->Cdb[0];
    Seen seen{op, be32(srb->Cdb + 2), ULONG{srb->Cdb[7]} << 8 | srb->Cdb[8], srb->DataBuffer,
              nullptr};
    ULONG moved = 0;
    if (op == SCSIOP_READ_CAPACITY) {
        // Holds the last LBA (15) in big-endian, then a block length of 0x00000200, that is 512
        // bytes. The disk layer derives the disk's length from the two values.
        const UCHAR reply[8] = {0, 0, 0, disk_sectors - 1, 0, 0, 2, 0};
        std::memcpy(srb->DataBuffer, reply, sizeof reply);
        moved = sizeof reply;
    } else if (op == SCSIOP_READ || op == SCSIOP_WRITE) {
        // The data is reached through the system mapping of the MDL, not through `DataBuffer`.
        // `DataBuffer`'s offset within the MDL's virtual range is added to the mapped base, so a
        // piece starting 4 sectors into the buffer lands at system + 4 sectors.
        PMDL mdl = static_cast<PMDL>(irp->MdlAddress);
        auto* system = static_cast<UCHAR*>(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority));
        // When the mapping fails, as under fault injection, the request fails before it is
        // recorded in `srbs`.
        if (!system)
            return finish(irp, STATUS_INSUFFICIENT_RESOURCES);
        UCHAR* data = system + (static_cast<UCHAR*>(srb->DataBuffer) -
                                static_cast<UCHAR*>(MmGetMdlVirtualAddress(mdl)));
        seen.system = data;
        moved = seen.blocks * WDM_SECTOR_SIZE;
        // LBA 5, for example, starts 5 sectors into `bus.disk`.
        UCHAR* sector = bus.disk.data() + seen.lba * WDM_SECTOR_SIZE;
        if (op == SCSIOP_READ)
            std::memcpy(data, sector, moved);
        else
            std::memcpy(sector, data, moved);
    }
    bus.srbs.push_back(seen);
    srb->SrbStatus = SRB_STATUS_SUCCESS;
    srb->ScsiStatus = SCSISTAT_GOOD;
    return finish(irp, STATUS_SUCCESS, moved);
}

// Loads the "ramdisk" driver and routes PnP, device control and internal device control (SRBs) to
// the routines above. Children appear only when a test adds them.
class ChildDiskTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        bus = Bus{};
        driver = load("ramdisk");
        driver->MajorFunction[IRP_MJ_PNP] = dispatch_pnp;
        driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = dispatch_control;
        driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = dispatch_srb;
        parent = create(driver);
    }
    void TearDown() override {
        // Children are removed while the parent and the kernel still exist, before the base
        // teardown runs.
        wdm_pnp_remove_children(parent);
        KernelTest::TearDown();
    }

    // Creates a disk-type device and adds it to the reported list. The invalidation only schedules
    // a pass: PnP learns of the child at the next `wdm_pnp_run`.
    PDEVICE_OBJECT add_child() {
        PDEVICE_OBJECT child = create(driver);
        child->DeviceType = FILE_DEVICE_DISK;
        bus.reported.push_back(child);
        IoInvalidateDeviceRelations(parent, BusRelations);
        return child;
    }

    // Returns null both when there is no first child and when the disk class layer has not claimed
    // it.
    struct wdm_disk* disk() {
        const wdm_child* c = wdm_pnp_child(parent, 0);
        return c ? c->disk : nullptr;
    }

    PDRIVER_OBJECT driver = nullptr;
    PDEVICE_OBJECT parent = nullptr;
};

TEST_F(ChildDiskTest, NewChildIsIdentifiedStartedAndClaimedAsADisk) {
    // The locale is set before the pass. The test then checks that the same value reaches
    // `IRP_MN_QUERY_DEVICE_TEXT` as `LocaleId`.
    wdm_pnp_set_locale(1049);
    PDEVICE_OBJECT child = add_child();
    wdm_pnp_run(parent);

    const wdm_child* c = wdm_pnp_child(parent, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->device, child);
    EXPECT_STREQ(c->device_id, "BUS\\Disk");
    EXPECT_STREQ(c->instance_id, "7");
    EXPECT_STREQ(c->description, "RAM disk");
    EXPECT_EQ(bus.text_locale, 1049u);
    EXPECT_EQ(bus.pnp,
              (std::vector<std::string>{"id 0", "id 3", "text", "id 1", "capabilities", "start"}));
    ASSERT_NE(c->disk, nullptr);
    // Claiming the child as a disk sends exactly two SRBs, TEST UNIT READY and then READ CAPACITY,
    // and nothing else.
    ASSERT_EQ(bus.srbs.size(), 2u);
    EXPECT_EQ(bus.srbs[0].op, SCSIOP_TEST_UNIT_READY);
    EXPECT_EQ(bus.srbs[1].op, SCSIOP_READ_CAPACITY);
    ULONGLONG length = 0;
    EXPECT_EQ(wdm_disk_length(c->disk, &length), STATUS_SUCCESS);
    EXPECT_EQ(length, disk_sectors * WDM_SECTOR_SIZE);
}

TEST_F(ChildDiskTest, PassesFollowInvalidationsAndRemoveChildrenNoLongerReported) {
    add_child();
    wdm_pnp_run(parent);
    ASSERT_NE(wdm_pnp_child(parent, 0), nullptr);

    bus.reported.clear();
    bus.pnp.clear();
    wdm_pnp_run(parent); // nothing invalidated: no pass, the child stays
    EXPECT_NE(wdm_pnp_child(parent, 0), nullptr);
    EXPECT_TRUE(bus.pnp.empty());

    // The new pass finds the child absent from the relations list, so it sends surprise removal
    // and then remove, and forgets the child.
    IoInvalidateDeviceRelations(parent, BusRelations);
    wdm_pnp_run(parent);
    EXPECT_EQ(wdm_pnp_child(parent, 0), nullptr);
    EXPECT_EQ(bus.pnp, (std::vector<std::string>{"surprise removal", "remove"}));
}

TEST_F(ChildDiskTest, ReadsAndWritesGoInPiecesOfTheAdapterLimitThroughTheRequestorsMdl) {
    add_child();
    wdm_pnp_run(parent);
    ASSERT_NE(disk(), nullptr);
    bus.srbs.clear();
    // Ten sectors written at byte offset one sector cover LBAs 1 to 10. At four sectors per piece
    // this gives (1,4), (5,4) and (9,2).
    std::vector<UCHAR> data(10 * WDM_SECTOR_SIZE);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<UCHAR>(i * 7 + 3);
    ULONG done = 0;
    ASSERT_EQ(wdm_disk_write(disk(), WDM_SECTOR_SIZE, data.data(), ULONG(data.size()), &done),
              STATUS_SUCCESS);
    EXPECT_EQ(done, data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bus.disk.begin() + WDM_SECTOR_SIZE));

    ASSERT_EQ(bus.srbs.size(), 3u);
    const ULONG lbas[] = {1, 5, 9}, blocks[] = {4, 4, 2};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bus.srbs[i].op, SCSIOP_WRITE);
        EXPECT_EQ(bus.srbs[i].lba, lbas[i]);
        EXPECT_EQ(bus.srbs[i].blocks, blocks[i]);
        // Each piece's mapped address lies inside the caller's buffer at the piece's offset. For
        // example, LBA 5 maps to `data.data()` + 4 sectors.
        EXPECT_EQ(bus.srbs[i].system, data.data() + (lbas[i] - 1) * WDM_SECTOR_SIZE);
        // The requestor's address is not one the driver could use directly.
        EXPECT_NE(bus.srbs[i].data_buffer, bus.srbs[i].system);
    }

    std::vector<UCHAR> back(data.size());
    ASSERT_EQ(wdm_disk_read(disk(), WDM_SECTOR_SIZE, back.data(), ULONG(back.size()), &done),
              STATUS_SUCCESS);
    EXPECT_EQ(back, data);
}

TEST_F(ChildDiskTest, UnalignedOrOutOfRangeTransfersAreRefusedBeforeTheDevice) {
    add_child();
    wdm_pnp_run(parent);
    ASSERT_NE(disk(), nullptr);
    bus.srbs.clear();
    std::vector<UCHAR> buffer(2 * WDM_SECTOR_SIZE);
    // `done` starts at 1, so each refusal must visibly reset it to 0. It is set back to 1 again
    // between the read and the write.
    ULONG done = 1;
    const ULONGLONG end = disk_sectors * WDM_SECTOR_SIZE;
    struct Case {
        ULONGLONG offset;
        ULONG length;
        NTSTATUS status;
    } cases[] = {
        {1, WDM_SECTOR_SIZE, STATUS_INVALID_PARAMETER},
        {0, 100, STATUS_INVALID_PARAMETER},
        {end - WDM_SECTOR_SIZE, 2 * WDM_SECTOR_SIZE, STATUS_INVALID_PARAMETER},
        {end + WDM_SECTOR_SIZE, WDM_SECTOR_SIZE, STATUS_INVALID_PARAMETER},
        {end, WDM_SECTOR_SIZE, STATUS_INVALID_PARAMETER}, // at the end: it would move nothing
        {end, 0, STATUS_INVALID_PARAMETER},
        // An end past 64 bits would wrap onto the disk's first sectors.
        {~0ull - WDM_SECTOR_SIZE + 1, 2 * WDM_SECTOR_SIZE, STATUS_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(wdm_disk_read(disk(), c.offset, buffer.data(), c.length, &done), c.status);
        EXPECT_EQ(done, 0u);
        done = 1;
        EXPECT_EQ(wdm_disk_write(disk(), c.offset, buffer.data(), c.length, &done), c.status);
        EXPECT_EQ(done, 0u);
    }
    // Every case was refused by the disk layer, because no SRB reached the device.
    EXPECT_TRUE(bus.srbs.empty());
}

TEST_F(ChildDiskTest, AnUnmappableRequestorBufferFailsInTheDriver) {
    add_child();
    wdm_pnp_run(parent);
    ASSERT_NE(disk(), nullptr);
    std::vector<UCHAR> buffer(WDM_SECTOR_SIZE);
    ULONG done = 1;
    // The read after the injected failure succeeds, so the fault affects only the first mapping.
    wdm_fault_inject(WDM_FAULT_MAP_MDL, 0, 0);
    EXPECT_EQ(wdm_disk_read(disk(), 0, buffer.data(), WDM_SECTOR_SIZE, &done),
              STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(wdm_disk_read(disk(), 0, buffer.data(), WDM_SECTOR_SIZE, &done), STATUS_SUCCESS);
    EXPECT_EQ(done, WDM_SECTOR_SIZE);
}

} // namespace
