// SCSI request blocks as the disk class driver sends them, and its view of a disk: the capacity,
// the adapter's transfer limit, and reads and writes cut to that limit.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "ntddstor.h"
#include "wdm_disk.h"
#include "wdm_internal.hpp"
#include "wdm_pnp.h"

// A claimed disk. capacity holds bytes from READ CAPACITY, and max_transfer is the adapter's limit
// rounded down to whole sectors and never zero. The disk holds a reference on device, which
// wdm_disk_release drops.
struct wdm_disk {
    PDEVICE_OBJECT device;
    ULONGLONG capacity;
    ULONG max_transfer;
};

namespace {

constexpr ULONG storage_query_bytes = 12;
constexpr ULONG adapter_descriptor_bytes = 32;
// Byte offset of the maximum transfer length inside the adapter descriptor, read as four
// little-endian bytes.
constexpr ULONG adapter_max_transfer_at = 8;

// SCSI replies are big-endian. Example: the bytes 00 00 07 FF give 2047.
ULONG be32(const UCHAR* at) {
    return (ULONG{at[0]} << 24) | (ULONG{at[1]} << 16) | (ULONG{at[2]} << 8) | at[3];
}

ULONG le32(const UCHAR* at) {
    return ULONG{at[0]} | (ULONG{at[1]} << 8) | (ULONG{at[2]} << 16) | (ULONG{at[3]} << 24);
}

// One SCSI operation; a request that succeeds with an SRB that does not is a device error, as
// the class driver sees it without sense data.
NTSTATUS scsi(PDEVICE_OBJECT device, std::initializer_list<UCHAR> cdb, wdm_data_space space,
              void* buffer, ULONG length, ULONG offset, ULONG transfer, ULONG flags,
              ULONG* information) {
    SCSI_REQUEST_BLOCK srb{};
    srb.Function = SRB_FUNCTION_EXECUTE_SCSI;
    srb.CdbLength = static_cast<UCHAR>(cdb.size());
    std::memcpy(srb.Cdb, cdb.begin(), cdb.size());
    srb.SrbFlags = flags;
    srb.DataTransferLength = transfer;
    srb.TimeOutValue = 10;
    const NTSTATUS status =
        wdm_scsi_execute(device, &srb, space, buffer, length, offset, information);
    // A request that succeeds at the IRP level but whose SRB reports any other status counts as a
    // device error. No sense data is fetched.
    if (NT_SUCCESS(status) && srb.SrbStatus != SRB_STATUS_SUCCESS)
        return STATUS_IO_DEVICE_ERROR;
    return status;
}

NTSTATUS read_capacity(PDEVICE_OBJECT device, ULONGLONG* bytes) {
    UCHAR reply[8];
    ULONG information = 0;
    const NTSTATUS status =
        scsi(device, {SCSIOP_READ_CAPACITY, 0, 0, 0, 0, 0, 0, 0, 0, 0}, WDM_DATA_NONPAGED, reply,
             sizeof reply, 0, sizeof reply, SRB_FLAGS_DATA_IN, &information);
    if (!NT_SUCCESS(status))
        return status;
    // The reply holds the last block address and then the block length. Example: 2047 and 512 give
    // (2047 + 1) * 512 = 1,048,576 bytes. Any reply that is not the full 8 bytes is a device
    // error.
    if (information != sizeof reply)
        return STATUS_IO_DEVICE_ERROR;
    *bytes = (ULONGLONG{be32(reply)} + 1) * be32(reply + 4);
    return STATUS_SUCCESS;
}

NTSTATUS adapter_max_transfer(PDEVICE_OBJECT device, ULONG* max_transfer) {
    const ULONG query[3] = {StorageAdapterProperty, PropertyStandardQuery, 0};
    UCHAR descriptor[adapter_descriptor_bytes];
    ULONG information = 0;
    const NTSTATUS status =
        wdm_io_device_control(device, IOCTL_STORAGE_QUERY_PROPERTY, query, storage_query_bytes,
                              descriptor, sizeof descriptor, &information);
    if (!NT_SUCCESS(status))
        return status;
    // The returned descriptor must reach past the end of the 4-byte limit field.
    if (information < adapter_max_transfer_at + 4)
        return STATUS_IO_DEVICE_ERROR;
    *max_transfer = le32(descriptor + adapter_max_transfer_at) / WDM_SECTOR_SIZE * WDM_SECTOR_SIZE;
    // The limit is rounded down to whole sectors. With 512-byte sectors, 65,000 becomes 64,512. A
    // limit below one sector rounds to 0 and fails the claim.
    return *max_transfer ? STATUS_SUCCESS : STATUS_IO_DEVICE_ERROR;
}

// Moves length bytes as a series of READ(10) or WRITE(10) commands, each at most max_transfer
// bytes. done counts bytes actually moved, including a short final piece, so callers learn how far
// a failed transfer got.
NTSTATUS transfer(wdm_disk* disk, bool write, ULONGLONG offset, void* buffer, ULONG length,
                  ULONG* done) {
    *done = 0;
    // Both the offset and the length must be whole sectors.
    if (offset % WDM_SECTOR_SIZE || length % WDM_SECTOR_SIZE)
        return STATUS_INVALID_PARAMETER;
    // Checked against the disk before any sector number is formed: nothing wraps, and a
    // transfer at the disk's end moves nothing, so it is refused as one past it is.
    if (offset >= disk->capacity || length > disk->capacity - offset)
        return STATUS_INVALID_PARAMETER;
    const UCHAR op = write ? SCSIOP_WRITE : SCSIOP_READ;
    while (*done < length) {
        // Example: with max_transfer 64 KiB, a length of 160 KiB goes as pieces of 64, 64 and 32
        // KiB.
        const ULONG piece = std::min(length - *done, disk->max_transfer);
        // The block address goes big-endian into CDB bytes 2 to 5, and the block count into bytes
        // 7 and 8.
        const ULONG lba = static_cast<ULONG>((offset + *done) / WDM_SECTOR_SIZE);
        const ULONG blocks = piece / WDM_SECTOR_SIZE;
        // Each SRB describes the whole buffer; the offset *done points it at the current piece.
        ULONG information = 0;
        const NTSTATUS status = scsi(disk->device,
                                     {op, 0, UCHAR(lba >> 24), UCHAR(lba >> 16), UCHAR(lba >> 8),
                                      UCHAR(lba), 0, UCHAR(blocks >> 8), UCHAR(blocks), 0},
                                     WDM_DATA_REQUESTOR, buffer, length, *done, piece,
                                     write ? SRB_FLAGS_DATA_OUT : SRB_FLAGS_DATA_IN, &information);
        *done += std::min(information, piece);
        if (!NT_SUCCESS(status))
            return status;
        // A short piece is first added to done, and then the transfer fails.
        if (information != piece)
            return STATUS_IO_DEVICE_ERROR;
    }
    return STATUS_SUCCESS;
}

} // namespace

extern "C" {

NTSTATUS wdm_scsi_execute(PDEVICE_OBJECT device, PSCSI_REQUEST_BLOCK srb, wdm_data_space space,
                          void* buffer, ULONG length, ULONG offset, ULONG* information) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "wdm_scsi_execute");
    // Each SRB travels in its own internal device control IRP, which is freed below once it
    // completes.
    PIRP irp = wdm::allocate_for(device, IRP_MJ_INTERNAL_DEVICE_CONTROL, 0, STATUS_SUCCESS);
    // The MDL covers the whole buffer, and DataBuffer points offset bytes into it. With no buffer
    // there is no MDL, and DataBuffer is null.
    PMDL mdl = buffer ? wdm::mdl_describe(buffer, length, space == WDM_DATA_REQUESTOR) : nullptr;
    irp->MdlAddress = mdl;
    srb->Length = sizeof(SCSI_REQUEST_BLOCK);
    srb->DataBuffer = mdl ? static_cast<PUCHAR>(MmGetMdlVirtualAddress(mdl)) + offset : nullptr;
    srb->OriginalRequest = irp;
    IoGetNextIrpStackLocation(irp)->Parameters.Scsi.Srb = srb;
    // Blocks until the driver completes the IRP; Information is read only after that.
    const NTSTATUS status = wdm::send_and_wait(device, irp);
    if (information)
        *information = static_cast<ULONG>(irp->IoStatus.Information);
    if (mdl)
        wdm::mdl_free(mdl);
    IoFreeIrp(irp);
    return status;
}

// Runs TEST UNIT READY, then READ CAPACITY, then the adapter query, stopping at the first failure.
// On failure *disk stays null and no reference is taken.
NTSTATUS wdm_disk_claim(PDEVICE_OBJECT device, struct wdm_disk** disk) {
    *disk = nullptr;
    ULONG information = 0;
    NTSTATUS status = scsi(device, {SCSIOP_TEST_UNIT_READY, 0, 0, 0, 0, 0}, WDM_DATA_NONPAGED,
                           nullptr, 0, 0, 0, SRB_FLAGS_NO_DATA_TRANSFER, &information);
    ULONGLONG capacity = 0;
    ULONG max_transfer = 0;
    if (NT_SUCCESS(status))
        status = read_capacity(device, &capacity);
    if (NT_SUCCESS(status))
        status = adapter_max_transfer(device, &max_transfer);
    if (!NT_SUCCESS(status))
        return status;
    // The reference keeps the device object alive for as long as the disk exists.
    ObReferenceObject(device);
    *disk = new wdm_disk{device, capacity, max_transfer};
    return STATUS_SUCCESS;
}

void wdm_disk_release(struct wdm_disk* disk) {
    if (!disk)
        return;
    ObDereferenceObject(disk->device);
    delete disk;
}

PDEVICE_OBJECT wdm_disk_device(const struct wdm_disk* disk) {
    return disk->device;
}

NTSTATUS wdm_disk_length(struct wdm_disk* disk, ULONGLONG* bytes) {
    // Re-reads the capacity and stores it, so later transfers are checked against the new size. On
    // failure the stored capacity is unchanged and *bytes is 0.
    const NTSTATUS status = read_capacity(disk->device, &disk->capacity);
    *bytes = NT_SUCCESS(status) ? disk->capacity : 0;
    return status;
}

NTSTATUS wdm_disk_read(struct wdm_disk* disk, ULONGLONG offset, void* buffer, ULONG length,
                       ULONG* done) {
    return transfer(disk, false, offset, buffer, length, done);
}

NTSTATUS wdm_disk_write(struct wdm_disk* disk, ULONGLONG offset, const void* buffer, ULONG length,
                        ULONG* done) {
    return transfer(disk, true, offset, const_cast<void*>(buffer), length, done);
}

} // extern "C"
