/* The SCSI requests of the child disk: the operations a disk class driver
 * needs, served from the configured card by the buffer transfers of the SD
 * master. No sense data is kept: the SRB status, the SCSI status and the
 * request status tell the outcome. */
#include "win_sd_master.h"

#include <srb.h>

#include "tvrl_sdm_regs.h"

#define WIN_SECTOR 512
/* Largest transfer per card command. For example, 300 blocks go as 127, 127 and 46. */
#define WIN_CHUNK_BLOCKS 127
/* Mode parameter header: data length 3, medium type 0, device-specific byte (bit 7 is write
   protect) and block descriptor length 0. */
#define WIN_MODE_SENSE_BYTES 4
/* Last LBA and block length, each a big-endian 32-bit value. */
#define WIN_CAPACITY_BYTES 8
#define WIN_MODE_WRITE_PROTECTED 0x80

/* Sets both SRB status fields and returns the status the IRP completes with. */
static NTSTATUS win_srb_end(PSCSI_REQUEST_BLOCK srb, UCHAR srb_status,
			    UCHAR scsi_status, NTSTATUS status)
{
	srb->SrbStatus = srb_status;
	srb->ScsiStatus = scsi_status;
	return status;
}

static NTSTATUS win_srb_good(PSCSI_REQUEST_BLOCK srb)
{
	return win_srb_end(srb, SRB_STATUS_SUCCESS, SCSISTAT_GOOD,
			   STATUS_SUCCESS);
}

/* A failure that moved nothing. */
static NTSTATUS win_srb_failed(PSCSI_REQUEST_BLOCK srb, NTSTATUS status)
{
	/* Zero length tells the class driver that no data moved. */
	srb->DataTransferLength = 0;
	return win_srb_end(srb, SRB_STATUS_ERROR, SCSISTAT_COMMAND_TERMINATED,
			   status);
}

static BOOLEAN win_card_ready(struct win_fdo_extension *ext)
{
	/* A present card also needs card.valid, which card configuration sets; until then disk
	   requests see no media. */
	return ext->card_present && ext->card.valid;
}

static ULONG win_be32(const UCHAR *at)
{
	return ((ULONG)at[0] << 24) | ((ULONG)at[1] << 16) |
	       ((ULONG)at[2] << 8) | at[3];
}

static void win_put_be32(PUCHAR at, ULONG value)
{
	at[0] = (UCHAR)(value >> 24);
	at[1] = (UCHAR)(value >> 16);
	at[2] = (UCHAR)(value >> 8);
	at[3] = (UCHAR)value;
}

/* The data of a request: the system mapping of the request's MDL, at the
 * SRB's offset into the buffer it describes. */
static PUCHAR win_srb_data(PSCSI_REQUEST_BLOCK srb, PIRP irp)
{
	/* The reply goes to the MDL's system mapping, moved on by however far DataBuffer lies past the
	   MDL's virtual start. For example, a DataBuffer 0x200 bytes in gives system + 0x200. */
	PMDL mdl = irp->MdlAddress;
	PUCHAR system;

	if (!mdl)
		return NULL;
	system = MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority);
	if (!system)
		return NULL;
	return system +
	       ((PUCHAR)srb->DataBuffer - (PUCHAR)MmGetMdlVirtualAddress(mdl));
}

/* A reply of size bytes into the SRB's buffer. DataBuffer may be an address
 * of the requesting process, which this worker thread cannot write: where the
 * request has an MDL, the reply goes through the MDL's system mapping. */
static NTSTATUS win_srb_reply(PSCSI_REQUEST_BLOCK srb, PIRP irp,
			      const UCHAR *reply, ULONG size)
{
	PUCHAR target = irp->MdlAddress ? win_srb_data(srb, irp)
					: (PUCHAR)srb->DataBuffer;

	if (!srb->DataBuffer || !target)
		return win_srb_failed(srb, STATUS_INVALID_DEVICE_REQUEST);
	/* A short buffer fails. A longer buffer gets DataTransferLength cut down to the reply size. */
	if (srb->DataTransferLength < size)
		return win_srb_failed(srb, STATUS_BUFFER_OVERFLOW);
	RtlCopyMemory(target, reply, size);
	srb->DataTransferLength = size;
	irp->IoStatus.Information = size;
	return win_srb_good(srb);
}

static NTSTATUS win_mode_sense(struct win_fdo_extension *ext,
			       PSCSI_REQUEST_BLOCK srb, PIRP irp)
{
	UCHAR reply[WIN_MODE_SENSE_BYTES] = {3, 0, 0, 0};

	if (win_sd_read(ext, SDM_REG_STATUS) & SDM_ST_WRITE_PROTECT)
		reply[2] = WIN_MODE_WRITE_PROTECTED;
	return win_srb_reply(srb, irp, reply, sizeof(reply));
}

static NTSTATUS win_read_capacity(struct win_fdo_extension *ext,
				  PSCSI_REQUEST_BLOCK srb, PIRP irp)
{
	UCHAR reply[WIN_CAPACITY_BYTES];

	if (!win_card_ready(ext))
		return win_srb_failed(srb, STATUS_NO_MEDIA_IN_DEVICE);
	/* Last block number is capacity / 512 - 1. For example, 2147483648 bytes gives 4194304 blocks,
	   so the reply says 4194303. */
	win_put_be32(reply, (ULONG)(ext->card.capacity / WIN_SECTOR - 1));
	win_put_be32(reply + 4, WIN_SECTOR);
	return win_srb_reply(srb, irp, reply, sizeof(reply));
}

static NTSTATUS win_chunk(struct win_fdo_extension *ext, BOOLEAN write,
			  PUCHAR buffer, ULONG lba, ULONG blocks)
{
	/* A single block uses the single-block commands; larger runs use the multiple-block ones. */
	if (blocks == 1)
		return write ? win_sd_write_block(ext, buffer, lba)
			     : win_sd_read_block(ext, buffer, lba);
	return write ? win_sd_write_multiple_block(ext, buffer, lba, blocks)
		     : win_sd_read_multiple_block(ext, buffer, lba, blocks);
}

/* Whether the request may reach the card: a status of failure, or success. */
static NTSTATUS win_transfer_allowed(struct win_fdo_extension *ext,
				     BOOLEAN write, ULONG lba, ULONG n)
{
	if (!win_card_ready(ext))
		return STATUS_NO_MEDIA_IN_DEVICE;
	/* Widened to 64 bits so lba + n cannot wrap. For example, lba 0xFFFFFFFF with n 2 is refused
	   rather than passing as 1. */
	if ((ULONGLONG)lba + n > ext->card.capacity / WIN_SECTOR)
		return STATUS_NONEXISTENT_SECTOR;
	if (write && (win_sd_read(ext, SDM_REG_STATUS) & SDM_ST_WRITE_PROTECT))
		return STATUS_MEDIA_WRITE_PROTECTED;
	return STATUS_SUCCESS;
}

static NTSTATUS win_read_write(struct win_fdo_extension *ext,
			       PSCSI_REQUEST_BLOCK srb, PIRP irp, BOOLEAN write)
{
	/* READ(10) and WRITE(10) carry the LBA in CDB bytes 2-5 and the block count in bytes 7-8, so n
	   is at most 65535 and n * 512 fits in a ULONG. */
	ULONG lba = win_be32(srb->Cdb + 2);
	ULONG n = ((ULONG)srb->Cdb[7] << 8) | srb->Cdb[8];
	PUCHAR buffer = win_srb_data(srb, irp);
	/* With n 0 the checks and the loop are skipped, so the request ends as an error with this
	   status and nothing moved. */
	NTSTATUS status = STATUS_INVALID_DEVICE_REQUEST;
	ULONG done = 0, chunk;

	if (!buffer)
		return win_srb_failed(srb, STATUS_UNSUCCESSFUL);
	if (srb->DataTransferLength < n * WIN_SECTOR)
		return win_srb_failed(srb, STATUS_BUFFER_OVERFLOW);
	if (n) {
		status = win_transfer_allowed(ext, write, lba, n);
		if (!NT_SUCCESS(status))
			return win_srb_failed(srb, status);
	}
	/* Stops at the first chunk that fails. done counts only whole chunks that succeeded, and that
	   partial length is reported. */
	while (done < n) {
		chunk = n - done < WIN_CHUNK_BLOCKS ? n - done
						    : WIN_CHUNK_BLOCKS;
		status = win_chunk(ext, write, buffer + done * WIN_SECTOR,
				   lba + done, chunk);
		if (!NT_SUCCESS(status))
			break;
		done += chunk;
	}
	srb->DataTransferLength = done * WIN_SECTOR;
	irp->IoStatus.Information = done * WIN_SECTOR;
	if (!NT_SUCCESS(status))
		return win_srb_end(srb, SRB_STATUS_ERROR,
				   SCSISTAT_COMMAND_TERMINATED, status);
	return win_srb_good(srb);
}

static NTSTATUS win_scsi_operation(struct win_fdo_extension *ext,
				   PSCSI_REQUEST_BLOCK srb, PIRP irp)
{
	switch (srb->Cdb[0]) {
	case SCSIOP_TEST_UNIT_READY:
		if (!win_card_ready(ext))
			return win_srb_failed(srb, STATUS_NO_MEDIA_IN_DEVICE);
		return win_srb_good(srb);
	case SCSIOP_MODE_SENSE:
		return win_mode_sense(ext, srb, irp);
	/* Accepted without touching the card. */
	case SCSIOP_START_STOP_UNIT:
	case SCSIOP_VERIFY:
		return win_srb_good(srb);
	case SCSIOP_MEDIUM_REMOVAL:
		/* Succeeds only when the registry's SupportPreventAllowMediumRemovalCommand value is
		   non-zero; otherwise the request is refused as invalid. */
		if (win_prevent_removal_flag)
			return win_srb_good(srb);
		break;
	case SCSIOP_READ_CAPACITY:
		return win_read_capacity(ext, srb, irp);
	case SCSIOP_READ:
		return win_read_write(ext, srb, irp, FALSE);
	case SCSIOP_WRITE:
		return win_read_write(ext, srb, irp, TRUE);
	default:
		break;
	}
	return win_srb_end(srb, SRB_STATUS_INVALID_REQUEST,
			   SCSISTAT_COMMAND_TERMINATED, STATUS_NOT_SUPPORTED);
}

static NTSTATUS win_execute_scsi(struct win_fdo_extension *ext,
				 PSCSI_REQUEST_BLOCK srb, PIRP irp)
{
	NTSTATUS status;

	/* A fast mutex can only be acquired below DISPATCH_LEVEL. */
	if (KeGetCurrentIrql() >= DISPATCH_LEVEL)
		return win_srb_end(srb, SRB_STATUS_ERROR,
				   SCSISTAT_COMMAND_TERMINATED,
				   STATUS_UNSUCCESSFUL);
	/* Serialises card access with the card-detect thread, which takes the same mutex. */
	ExAcquireFastMutex(&ext->mutex);
	status = win_scsi_operation(ext, srb, irp);
	ExReleaseFastMutex(&ext->mutex);
	return status;
}

static NTSTATUS win_srb_function(struct win_fdo_extension *ext,
				 PSCSI_REQUEST_BLOCK srb, PIRP irp)
{
	switch (srb->Function) {
	case SRB_FUNCTION_EXECUTE_SCSI:
		return win_execute_scsi(ext, srb, irp);
	case SRB_FUNCTION_CLAIM_DEVICE:
	case SRB_FUNCTION_FLUSH:
		return win_srb_good(srb);
	default:
		/* Only the SRB status is set; ScsiStatus keeps whatever the request carried. */
		srb->SrbStatus = SRB_STATUS_INVALID_REQUEST;
		return STATUS_NOT_SUPPORTED;
	}
}

static NTSTATUS win_srb_request(PDEVICE_OBJECT device, PIRP irp)
{
	struct win_pdo_extension *child = device->DeviceExtension;
	PSCSI_REQUEST_BLOCK srb;

	/* SRBs are served only by the child disk; the main device's extension has is_main set. */
	if (child->is_main)
		return STATUS_INVALID_DEVICE_REQUEST;
	irp->IoStatus.Information = 0;
	if (child->pnp_state == WIN_PNP_REMOVED)
		return STATUS_DELETE_PENDING;
	srb = IoGetCurrentIrpStackLocation(irp)->Parameters.Scsi.Srb;
	if (!srb)
		return STATUS_INVALID_DEVICE_REQUEST;
	/* Card state and registers live in the main device's extension. */
	return win_srb_function(child->main_device->DeviceExtension, srb, irp);
}

NTSTATUS win_disk_execute_srb(PDEVICE_OBJECT device, PIRP irp)
{
	NTSTATUS status = win_srb_request(device, irp);

	irp->IoStatus.Status = status;
	/* For a user-induced error (such as no media or write protect) on a request with a thread, the
	   IRP is marked so the system can raise a hard-error prompt or verify the device. */
	if (IoIsErrorUserInduced(status) && irp->Tail.Overlay.Thread)
		IoSetHardErrorOrVerifyDevice(irp, device);
	return status;
}
