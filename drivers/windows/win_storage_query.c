/* The storage-property query of the child disk: the device descriptor built
 * from the card's CID, and the adapter descriptor. */
#include "win_driver.h"

#include <stdio.h>
#include <string.h>

/* Shorter inputs are refused. Of these 12 bytes, only the first two 32-bit words are read: the
   property, then the query type. */
#define WIN_PROPERTY_QUERY_BYTES 12
#define WIN_DEVICE_PROPERTY 0
#define WIN_ADAPTER_PROPERTY 1
#define WIN_STANDARD_QUERY 0

/* The 40-byte header's offset words point at strings from byte 36 on. The last one, the serial,
   ends at byte 57, and the rest stays zero. */
#define WIN_DEVICE_DESCRIPTOR_BYTES 61
#define WIN_ADAPTER_DESCRIPTOR_BYTES 32
#define WIN_BUS_TYPE_SCSI 1

/* Stores little-endian one byte at a time, so the target need not be aligned. */
static void win_put32(PUCHAR at, ULONG value)
{
	at[0] = (UCHAR)value;
	at[1] = (UCHAR)(value >> 8);
	at[2] = (UCHAR)(value >> 16);
	at[3] = (UCHAR)(value >> 24);
}

static void win_device_descriptor(const struct win_sd_card *card, PUCHAR d)
{
	UCHAR pnm[5];
	UCHAR prv = win_cid_revision(card);
	char text[10];
	int i;

	win_cid_product_name(card, pnm);
	memset(d, 0, WIN_DEVICE_DESCRIPTOR_BYTES);
	win_put32(d, 40);
	win_put32(d + 4, WIN_DEVICE_DESCRIPTOR_BYTES);
	d[10] = win_removable_disk_flag ? 1 : 0;
	win_put32(d + 12, 36);
	win_put32(d + 16, 39);
	win_put32(d + 20, 45);
	win_put32(d + 24, 49);
	win_put32(d + 28, WIN_BUS_TYPE_SCSI);
	/* Two bytes of the first CID word make the string at 36; byte 38 stays zero from the memset
	   and ends it. */
	d[36] = (UCHAR)(card->cid[0] >> 8);
	d[37] = (UCHAR)(card->cid[0] >> 16);
	/* The name is stored reversed: pnm[4] goes to byte 39 and pnm[0] to byte 43, with byte 44 left
	   as the terminator. */
	for (i = 0; i < 5; i++)
		d[39 + i] = pnm[4 - i];
	/* Each revision nibble becomes a digit, e.g. prv 0x21 gives "2.1"; the four bytes copied
	   include the terminator. */
	snprintf(text, sizeof(text), "%c.%c", '0' + (prv >> 4),
		 '0' + (prv & 0xF));
	memcpy(d + 45, text, 4);
	/* At least eight hex digits; the nine bytes copied to 49..57 include the terminator. */
	snprintf(text, sizeof(text), "%08X",
		 (unsigned int)win_cid_serial(card));
	memcpy(d + 49, text, 9);
}

/* Fixed values, the same for every card. */
static void win_adapter_descriptor(PUCHAR d)
{
	memset(d, 0, WIN_ADAPTER_DESCRIPTOR_BYTES);
	win_put32(d, WIN_ADAPTER_DESCRIPTOR_BYTES);
	win_put32(d + 4, WIN_ADAPTER_DESCRIPTOR_BYTES);
	win_put32(d + 8, 0xFE00);
	win_put32(d + 12, 17);
	d[20] = 1; /* programmed I/O */
	d[24] = WIN_BUS_TYPE_SCSI;
	d[26] = 1; /* bus major version */
}

static NTSTATUS win_copy_out(PIRP irp, ULONG out_len, const UCHAR *d,
			     ULONG size)
{
	/* A short output buffer gets the descriptor's first bytes and still succeeds. Eight bytes
	   already hold the size word at offset 4, which gives the full length. */
	ULONG n = out_len < size ? out_len : size;

	memcpy(irp->AssociatedIrp.SystemBuffer, d, n);
	irp->IoStatus.Information = n;
	return STATUS_SUCCESS;
}

NTSTATUS win_storage_query_property(struct win_fdo_extension *ext, PIRP irp)
{
	PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
	ULONG in_len = stack->Parameters.DeviceIoControl.InputBufferLength;
	ULONG out_len = stack->Parameters.DeviceIoControl.OutputBufferLength;
	const ULONG *query = irp->AssociatedIrp.SystemBuffer;
	UCHAR adapter[WIN_ADAPTER_DESCRIPTOR_BYTES];
	ULONG property, type;
	PUCHAR device;
	NTSTATUS status;

	if (in_len < WIN_PROPERTY_QUERY_BYTES)
		return STATUS_INVALID_PARAMETER;
	/* A zero-length output succeeds with nothing written. */
	if (!out_len)
		return STATUS_SUCCESS;
	memcpy(&property, &query[0], sizeof(property));
	memcpy(&type, &query[1], sizeof(type));
	if (type != WIN_STANDARD_QUERY)
		return STATUS_INVALID_PARAMETER;
	if (property == WIN_ADAPTER_PROPERTY) {
		win_adapter_descriptor(adapter);
		return win_copy_out(irp, out_len, adapter, sizeof(adapter));
	}
	if (property != WIN_DEVICE_PROPERTY)
		return STATUS_INVALID_PARAMETER;
	/* Freed again on the one path below, since win_copy_out always succeeds. */
	device = ExAllocatePoolWithTag(
		NonPagedPool, WIN_DEVICE_DESCRIPTOR_BYTES, WIN_POOL_TAG);
	if (!device)
		return STATUS_INSUFFICIENT_RESOURCES;
	win_device_descriptor(&ext->card, device);
	status =
		win_copy_out(irp, out_len, device, WIN_DEVICE_DESCRIPTOR_BYTES);
	ExFreePoolWithTag(device, WIN_POOL_TAG);
	return status;
}
