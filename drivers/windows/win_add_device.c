/*
 * AddDevice for the tavrel main device. It creates a device object under the first free
 * "\Device\hw_tpm_N" name, sets up its extension's locks, events and DPC, and keeps pool copies of
 * that name and of a "\DosDevices\hw_tpm_M" link. It then attaches the device to the PDO's stack.
 * The device name must be copied before the link is made, because the link points at
 * ext->device_name. Any failure after the device exists goes through win_undo_add, which deletes
 * the link, frees both name buffers and deletes the device.
 */
#include "win_driver.h"

#include <ntstrsafe.h>
#include <string.h>

/* The longest name, "\DosDevices\hw_tpm_255", is 22 characters plus the terminator, so it fits. */
#define WIN_NAME_CHARS 40

/* A pool copy of name, kept in the extension as the counted string and its
 * buffer. */
static NTSTATUS win_copy_name(const WCHAR *name, UNICODE_STRING *copy,
			      PWCH *buffer)
{
	UNICODE_STRING source;

	/* MaximumLength counts the terminator, so the allocation and the copy include it. For example,
	   "\Device\hw_tpm_0" has Length 32 and MaximumLength 34. */
	RtlInitUnicodeString(&source, name);
	*buffer = ExAllocatePoolWithTag(NonPagedPool, source.MaximumLength,
					WIN_POOL_TAG);
	if (!*buffer)
		return STATUS_INSUFFICIENT_RESOURCES;
	memcpy(*buffer, name, source.MaximumLength);
	/* The copy points into the pool buffer, so it outlives the caller's stack array; win_undo_add
	   frees that buffer. */
	RtlInitUnicodeString(copy, *buffer);
	return STATUS_SUCCESS;
}

static NTSTATUS win_create_named_device(PDRIVER_OBJECT driver,
					PDEVICE_OBJECT *device,
					WCHAR name[WIN_NAME_CHARS])
{
	/* When all 256 names clash, the last clash status is returned. */
	NTSTATUS status = STATUS_OBJECT_NAME_COLLISION;
	UNICODE_STRING text;
	int n;

	for (n = 0; n < WIN_MAX_DEVICE_NUMBER; n++) {
		RtlStringCbPrintfW(name, WIN_NAME_CHARS * sizeof(WCHAR),
				   u"\\Device\\hw_tpm_%d", n);
		RtlInitUnicodeString(&text, name);
		status =
			IoCreateDevice(driver, sizeof(struct win_fdo_extension),
				       &text, FILE_DEVICE_BUS_EXTENDER,
				       FILE_DEVICE_SECURE_OPEN, FALSE, device);
		/* Only a name clash moves on to the next number; success or any other failure ends the
		   search. */
		if (status != STATUS_OBJECT_NAME_COLLISION &&
		    status != STATUS_OBJECT_NAME_EXISTS)
			return status;
	}
	return status;
}

/* The first free link number wins; with none free, the last failure. */
static NTSTATUS win_create_link(struct win_fdo_extension *ext)
{
	WCHAR name[WIN_NAME_CHARS];
	NTSTATUS status = STATUS_OBJECT_NAME_COLLISION;
	UNICODE_STRING text;
	int m;

	/* Any failure, not only a clash, moves on to the next link number. */
	for (m = 0; m < WIN_MAX_DEVICE_NUMBER; m++) {
		RtlStringCbPrintfW(name, sizeof(name),
				   u"\\DosDevices\\hw_tpm_%d", m);
		RtlInitUnicodeString(&text, name);
		status = IoCreateSymbolicLink(&text, &ext->device_name);
		if (NT_SUCCESS(status))
			break;
	}
	if (!NT_SUCCESS(status))
		return status;
	/* The break leaves name holding the link that was just created. */
	status = win_copy_name(name, &ext->link_name, &ext->link_name_buffer);
	if (!NT_SUCCESS(status)) {
		/* text still describes that link, so the link is removed when its name cannot be kept. */
		IoDeleteSymbolicLink(&text);
		return status;
	}
	ext->link_created = TRUE;
	return STATUS_SUCCESS;
}

static void win_init_extension(struct win_fdo_extension *ext,
			       PDRIVER_OBJECT driver, PDEVICE_OBJECT device,
			       PDEVICE_OBJECT pdo)
{
	ext->driver = driver;
	ext->self = device;
	ext->is_main = TRUE;
	ext->pdo = pdo;
	ext->pnp_state = WIN_PNP_NOT_STARTED;
	ext->prev_pnp_state = WIN_PNP_NOT_STARTED;
	/* win_isr queues this DPC with IoRequestDpc on the same device. */
	IoInitializeDpcRequest(device, win_dpc);
	ExInitializeFastMutex(&ext->mutex);
	KeInitializeSpinLock(&ext->work_lock);
	InitializeListHead(&ext->work_list);
	KeInitializeSpinLock(&ext->sd_enable_lock);
	KeInitializeSpinLock(&ext->sd_cmd_lock);
	KeInitializeEvent(&ext->worker_event, SynchronizationEvent, FALSE);
	KeInitializeEvent(&ext->detect_event, SynchronizationEvent, FALSE);
	KeInitializeEvent(&ext->sd_event, SynchronizationEvent, FALSE);
}

/* Undoes what AddDevice made before a failure. */
static void win_undo_add(struct win_fdo_extension *ext)
{
	/* link_created is set only once both the link and its name copy exist, so both can be released
	   here. */
	if (ext->link_created) {
		IoDeleteSymbolicLink(&ext->link_name);
		ExFreePoolWithTag(ext->link_name_buffer, WIN_POOL_TAG);
	}
	/* This buffer stays NULL, from the zeroed extension, when the name copy failed. */
	if (ext->device_name_buffer)
		ExFreePoolWithTag(ext->device_name_buffer, WIN_POOL_TAG);
	IoDeleteDevice(ext->self);
}

NTSTATUS win_add_device(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo)
{
	WCHAR name[WIN_NAME_CHARS];
	struct win_fdo_extension *ext;
	PDEVICE_OBJECT device;
	NTSTATUS status;

	status = win_create_named_device(driver, &device, name);
	if (!NT_SUCCESS(status))
		return status;
	ext = device->DeviceExtension;
	win_init_extension(ext, driver, device, pdo);
	status = win_copy_name(name, &ext->device_name,
			       &ext->device_name_buffer);
	if (NT_SUCCESS(status))
		status = win_create_link(ext);
	if (!NT_SUCCESS(status)) {
		win_undo_add(ext);
		return status;
	}
	/* The device still carries DO_DEVICE_INITIALIZING here; it is cleared only after the attach
	   succeeds. */
	device->Flags |= DO_DIRECT_IO | DO_POWER_PAGABLE | DO_DEVICE_HAS_NAME;
	if (device->AlignmentRequirement < FILE_WORD_ALIGNMENT)
		device->AlignmentRequirement = FILE_WORD_ALIGNMENT;
	ext->lower = IoAttachDeviceToDeviceStack(device, pdo);
	if (!ext->lower) {
		win_undo_add(ext);
		return STATUS_NO_SUCH_DEVICE;
	}
	/* The flag is cleared last, so the I/O manager sends requests only to a fully set-up, attached
	   device. */
	device->Flags &= ~DO_DEVICE_INITIALIZING;
	IoGetConfigurationInformation()->ScsiPortCount++;
	return STATUS_SUCCESS;
}
