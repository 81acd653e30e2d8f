/* The identifiers and the description of the child disk, built from the CID of
 * the configured card. */
#include "win_driver.h"

#include <ntstrsafe.h>

/* Byte sizes of the answer buffers. Each buffer is zeroed first, so shorter text stays terminated
   and a list keeps its closing NULs. */
#define WIN_DEVICE_ID_BYTES 64
#define WIN_HARDWARE_IDS_BYTES 84
#define WIN_COMPATIBLE_IDS_BYTES 50
#define WIN_INSTANCE_ID_BYTES 18
#define WIN_TEXT_BYTES 70
#define WIN_TEXT_BYTES_RUSSIAN 80
#define WIN_LOCALE_RUSSIAN 1049

/* Lists of identifiers, each ending in a NUL and the list in a second one. */
static const WCHAR win_hardware_ids[] =
	u"HW_TPM\\GenDisk\0LEXARUSB\\GenDisk\0GenDisk\0";
static const WCHAR win_compatible_ids[] = u"HW_TPM\\Disk\0HW_TPM\\RAW\0";

static const WCHAR win_prefix[] = u"Storage medium Tavrel-";
static const WCHAR win_prefix_russian[] = u"Устройство хранения Таврел-";

/* Any type other than 1, 2 or 3, including 0, is named "Unkn". */
static const char *win_card_type_name(UCHAR type)
{
	switch (type) {
	case 1:
		return "MMC";
	case 2:
		return "SD";
	case 3:
		return "SDHC";
	default:
		return "Unkn";
	}
}

static PWCHAR win_id_buffer(ULONG bytes)
{
	PWCHAR text = ExAllocatePoolWithTag(PagedPool, bytes, WIN_POOL_TAG);

	if (text)
		RtlZeroMemory(text, bytes);
	return text;
}

/* Takes ownership of text. On a failed status it frees the buffer and returns that status;
   otherwise it hands the buffer to the IRP as Information and returns success. */
static NTSTATUS win_answer(PIRP irp, PWCHAR text, NTSTATUS status)
{
	if (!NT_SUCCESS(status)) {
		ExFreePoolWithTag(text, WIN_POOL_TAG);
		return status;
	}
	irp->IoStatus.Information = (ULONG_PTR)text;
	return STATUS_SUCCESS;
}

/* list_bytes must not exceed bytes. The copy includes the list's terminating NULs. */
static NTSTATUS win_answer_list(PIRP irp, const WCHAR *list, ULONG list_bytes,
				ULONG bytes)
{
	PWCHAR text = win_id_buffer(bytes);

	if (!text)
		return STATUS_INSUFFICIENT_RESOURCES;
	RtlCopyMemory(text, list, list_bytes);
	return win_answer(irp, text, STATUS_SUCCESS);
}

NTSTATUS win_pdo_query_id(struct win_fdo_extension *ext, PIRP irp)
{
	PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
	const struct win_sd_card *card = &ext->card;
	PWCHAR text;

	switch (stack->Parameters.QueryId.IdType) {
	case BusQueryDeviceID:
		text = win_id_buffer(WIN_DEVICE_ID_BYTES);
		if (!text)
			return STATUS_INSUFFICIENT_RESOURCES;
		/* The ID is the prefix followed by the two CID words and the revision in hex. For example,
		   cid[0]=1, cid[1]=2 and revision 3 give HW_TPM\Disk&000000010000000203. A formatting
		   failure frees the buffer and returns that status. */
		return win_answer(irp, text,
				  RtlStringCbPrintfW(text, WIN_DEVICE_ID_BYTES,
						     u"%s&%08x%08x%02x",
						     u"HW_TPM\\Disk",
						     card->cid[0], card->cid[1],
						     win_cid_revision(card)));
	case BusQueryHardwareIDs:
		return win_answer_list(irp, win_hardware_ids,
				       sizeof(win_hardware_ids),
				       WIN_HARDWARE_IDS_BYTES);
	case BusQueryCompatibleIDs:
		return win_answer_list(irp, win_compatible_ids,
				       sizeof(win_compatible_ids),
				       WIN_COMPATIBLE_IDS_BYTES);
	case BusQueryInstanceID:
		text = win_id_buffer(WIN_INSTANCE_ID_BYTES);
		if (!text)
			return STATUS_INSUFFICIENT_RESOURCES;
		return win_answer(
			irp, text,
			RtlStringCbPrintfW(text, WIN_INSTANCE_ID_BYTES, u"%08X",
					   win_cid_serial(card)));
	/* Other ID types return the status the IRP arrived with, and the dispatcher completes it with
	   that status. */
	default:
		return irp->IoStatus.Status;
	}
}

NTSTATUS win_pdo_query_text(struct win_fdo_extension *ext, PIRP irp)
{
	PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
	/* The Russian locale gets the Cyrillic prefix and a larger buffer. */
	BOOLEAN russian = stack->Parameters.QueryDeviceText.LocaleId ==
			  WIN_LOCALE_RUSSIAN;
	ULONG bytes = russian ? WIN_TEXT_BYTES_RUSSIAN : WIN_TEXT_BYTES;
	UCHAR pnm[5];
	PWCHAR text;

	/* Only the description is answered. Any other text type keeps the status it arrived with. */
	if (stack->Parameters.QueryDeviceText.DeviceTextType !=
	    DeviceTextDescription)
		return irp->IoStatus.Status;
	/* An answer already placed in Information by another driver is kept, and nothing is allocated. */
	if (irp->IoStatus.Information)
		return STATUS_SUCCESS;
	text = win_id_buffer(bytes);
	if (!text)
		return STATUS_INSUFFICIENT_RESOURCES;
	win_cid_product_name(&ext->card, pnm);
	/* %S takes the narrow type name and %C takes each narrow product-name byte. For example, an SD
	   card gives "Storage medium Tavrel-SD (" followed by its five characters and ")". */
	return win_answer(
		irp, text,
		RtlStringCbPrintfW(text, bytes, u"%s%S (%C%C%C%C%C)",
				   russian ? win_prefix_russian : win_prefix,
				   win_card_type_name(ext->card.type), pnm[0],
				   pnm[1], pnm[2], pnm[3], pnm[4]));
}
