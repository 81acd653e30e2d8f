/*
 * Sets up the driver and reads its options. Two DWORD values from the service key's Parameters
 * subkey become driver-wide flags, then AddDevice, StartIo and the dispatch routines are
 * registered. Create and close always succeed. The extension lookup accepts either device object,
 * and PnP state changes keep the previous state.
 */
#include "win_driver.h"

#include <string.h>

ULONG win_removable_disk_flag;
ULONG win_prevent_removal_flag;

/* sizeof includes the terminator, so the joined path comes out terminated. */
static const WCHAR win_parameters_suffix[] = u"\\Parameters";

/* Both values default to 0: the key is optional, and so is each value. */
static void win_read_parameters(PWSTR path)
{
	/* The third entry stays zeroed and ends the table. */
	RTL_QUERY_REGISTRY_TABLE table[3];
	ULONG zero = 0;
	ULONG removable = 0, prevent = 0;
	NTSTATUS status;

	memset(table, 0, sizeof(table));
	/* DIRECT stores the DWORD straight into the ULONG that EntryContext points at. */
	table[0].Flags = RTL_QUERY_REGISTRY_DIRECT;
	table[0].Name = (PWSTR)u"RemovableDiskFlag";
	table[0].EntryContext = &removable;
	table[0].DefaultType = REG_DWORD;
	table[0].DefaultData = &zero;
	table[0].DefaultLength = sizeof(ULONG);
	/* Copies the flags and default, so the second value also defaults to 0. */
	table[1] = table[0];
	table[1].Name = (PWSTR)u"SupportPreventAllowMediumRemovalCommand";
	table[1].EntryContext = &prevent;

	/* RTL_REGISTRY_OPTIONAL keeps a missing key from being treated as an error. */
	status = RtlQueryRegistryValues(RTL_REGISTRY_ABSOLUTE |
						RTL_REGISTRY_OPTIONAL,
					path, table, NULL, NULL);
	if (!NT_SUCCESS(status))
		removable = prevent = 0;
	win_removable_disk_flag = removable;
	win_prevent_removal_flag = prevent;
}

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registry_path)
{
	/* Key length without a terminator plus the suffix with its terminator. For example, 100 + 24
	   gives 124 bytes. */
	size_t bytes = registry_path->Length + sizeof(win_parameters_suffix);
	PWSTR path;

	path = ExAllocatePoolWithTag(PagedPool, bytes, WIN_POOL_TAG);
	if (!path)
		return STATUS_INSUFFICIENT_RESOURCES;
	memcpy(path, registry_path->Buffer, registry_path->Length);
	memcpy((PUCHAR)path + registry_path->Length, win_parameters_suffix,
	       sizeof(win_parameters_suffix));
	win_read_parameters(path);
	ExFreePoolWithTag(path, WIN_POOL_TAG);

	driver->DriverExtension->AddDevice = win_add_device;
	driver->MajorFunction[IRP_MJ_CREATE] = win_dispatch_create_close;
	driver->MajorFunction[IRP_MJ_CLOSE] = win_dispatch_create_close;
	/* Both device-control kinds go through the same queueing dispatch. */
	driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = win_dispatch_queue_irp;
	driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] =
		win_dispatch_queue_irp;
	driver->DriverStartIo = win_start_io;
	driver->MajorFunction[IRP_MJ_PNP] = win_dispatch_pnp;
	driver->MajorFunction[IRP_MJ_POWER] = win_dispatch_power;
	driver->DriverUnload = win_unload;
	return STATUS_SUCCESS;
}

void win_unload(PDRIVER_OBJECT driver)
{
	(void)driver;
}

NTSTATUS win_dispatch_create_close(PDEVICE_OBJECT device, PIRP irp)
{
	(void)device;
	irp->IoStatus.Status = STATUS_SUCCESS;
	irp->IoStatus.Information = 0;
	IoCompleteRequest(irp, IO_NO_INCREMENT);
	return STATUS_SUCCESS;
}

struct win_fdo_extension *win_main_extension(PDEVICE_OBJECT device)
{
	/* is_main is read through the main layout; this works because the child extension starts with
	   the same fields. */
	struct win_fdo_extension *ext = device->DeviceExtension;
	struct win_pdo_extension *child;

	if (ext->is_main)
		return ext;
	child = device->DeviceExtension;
	return child->main_device->DeviceExtension;
}

/* The previous state is kept so that a later step can return to it. */
void win_set_pnp_state(int *state, int *previous, int new_state)
{
	*previous = *state;
	*state = new_state;
}
