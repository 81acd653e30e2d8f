/*
 * Dispatches Plug and Play requests for both device objects and handles those of the main device.
 * Requests for a removed device fail; the rest are split by is_main between win_fdo_pnp here and
 * the child's handler. The main device records stop and remove queries in its PnP state and
 * restores that state on cancel. Under the device mutex it appends the child disk to the bus
 * relations, and after doing its part it passes every request to the lower device. Removal stops
 * the threads and releases the child, the interrupt and the names before the device detaches and
 * deletes itself.
 */
#include "win_driver.h"

static NTSTATUS win_pass_down(struct win_fdo_extension *ext, PIRP irp)
{
	IoSkipCurrentIrpStackLocation(irp);
	return IoCallDriver(ext->lower, irp);
}

static NTSTATUS win_complete(PIRP irp, NTSTATUS status)
{
	irp->IoStatus.Status = status;
	IoCompleteRequest(irp, IO_NO_INCREMENT);
	return status;
}

NTSTATUS win_dispatch_pnp(PDEVICE_OBJECT device, PIRP irp)
{
	struct win_fdo_extension *ext = device->DeviceExtension;

	if (ext->pnp_state == WIN_PNP_REMOVED)
		return win_complete(irp, STATUS_NO_SUCH_DEVICE);
	if (ext->is_main)
		return win_fdo_pnp(device, irp);
	return win_pdo_pnp(device, irp);
}

/* The bus relations from below, followed by the child disk while it exists and
 * the card is present. */
static NTSTATUS win_bus_relations(struct win_fdo_extension *ext, PIRP irp)
{
	PDEVICE_RELATIONS old, merged;
	BOOLEAN add_child;
	ULONG count, i;
	size_t size;

	ExAcquireFastMutex(&ext->mutex);
	/* Information holds the relations already built by a driver above, or 0 when no list exists
	   yet. */
	old = (PDEVICE_RELATIONS)irp->IoStatus.Information;
	add_child = ext->child && ext->card_present;
	/* When a list exists and there is no child to add, the list goes down untouched. */
	if (old && !add_child) {
		ExReleaseFastMutex(&ext->mutex);
		return win_pass_down(ext, irp);
	}
	count = (old ? old->Count : 0) + (add_child ? 1 : 0);
	/* DEVICE_RELATIONS already has room for one object, so count - 1 more are added. For example,
	   2 existing relations plus the child give count 3 and room for 3 objects. With no list and no
	   child, a structure with Count 0 is still returned. */
	size = sizeof(DEVICE_RELATIONS) +
	       (count ? count - 1 : 0) * sizeof(PDEVICE_OBJECT);
	merged = ExAllocatePoolWithTag(PagedPool, size, WIN_POOL_TAG);
	if (!merged) {
		ExReleaseFastMutex(&ext->mutex);
		/* An allocation failure completes the IRP here instead of passing it down. */
		return win_complete(irp, STATUS_INSUFFICIENT_RESOURCES);
	}
	merged->Count = count;
	for (i = 0; old && i < old->Count; i++)
		merged->Objects[i] = old->Objects[i];
	if (add_child) {
		/* The added reference belongs to whoever receives the relations. */
		ObReferenceObject(ext->child);
		merged->Objects[count - 1] = ext->child;
	}
	/* The old list's objects move into merged along with their references, so only the old list's
	   memory is freed. */
	if (old)
		ExFreePool(old);
	irp->IoStatus.Information = (ULONG_PTR)merged;
	irp->IoStatus.Status = STATUS_SUCCESS;
	ExReleaseFastMutex(&ext->mutex);
	return win_pass_down(ext, irp);
}

static NTSTATUS win_remove(struct win_fdo_extension *ext, PIRP irp)
{
	PDEVICE_OBJECT lower = ext->lower;
	PDEVICE_OBJECT child;
	NTSTATUS status;

	/* The state is marked removed first, so win_dispatch_pnp refuses later requests. The threads
	   are stopped before the child and the hardware are released. */
	win_set_pnp_state(&ext->pnp_state, &ext->prev_pnp_state,
			  WIN_PNP_REMOVED);
	win_stop_threads(ext);
	/* The child is taken under the mutex but deleted after it: deleting a
	 * device wants PASSIVE_LEVEL, and the mutex holds APC_LEVEL. */
	ExAcquireFastMutex(&ext->mutex);
	child = ext->child;
	ext->child = NULL;
	ExReleaseFastMutex(&ext->mutex);
	if (child)
		IoDeleteDevice(child);
	if (ext->interrupt)
		win_disconnect_interrupt(ext);
	ExFreePoolWithTag(ext->device_name_buffer, WIN_POOL_TAG);
	if (ext->link_created) {
		IoDeleteSymbolicLink(&ext->link_name);
		ExFreePoolWithTag(ext->link_name_buffer, WIN_POOL_TAG);
	}
	/* Success is set before the IRP is passed down. The device detaches and deletes itself only
	   after the lower driver has been called. */
	irp->IoStatus.Status = STATUS_SUCCESS;
	status = win_pass_down(ext, irp);
	IoDetachDevice(lower);
	IoDeleteDevice(ext->self);
	IoGetConfigurationInformation()->ScsiPortCount--;
	return status;
}

static NTSTATUS win_query_change(struct win_fdo_extension *ext, PIRP irp,
				 int pending_state)
{
	/* Only a started device enters the pending state. A query in any other state still succeeds
	   and goes down. */
	if (ext->pnp_state == WIN_PNP_STARTED)
		win_set_pnp_state(&ext->pnp_state, &ext->prev_pnp_state,
				  pending_state);
	irp->IoStatus.Status = STATUS_SUCCESS;
	return win_pass_down(ext, irp);
}

static NTSTATUS win_cancel_change(struct win_fdo_extension *ext, PIRP irp,
				  int pending_state)
{
	/* The previous state returns only if the matching query had set this pending state. */
	if (ext->pnp_state == pending_state)
		ext->pnp_state = ext->prev_pnp_state;
	irp->IoStatus.Status = STATUS_SUCCESS;
	return win_pass_down(ext, irp);
}

NTSTATUS win_fdo_pnp(PDEVICE_OBJECT device, PIRP irp)
{
	struct win_fdo_extension *ext = device->DeviceExtension;
	PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);

	switch (stack->MinorFunction) {
	case IRP_MN_START_DEVICE:
		return win_start_device(device, irp);
	case IRP_MN_QUERY_STOP_DEVICE:
		return win_query_change(ext, irp, WIN_PNP_STOP_PENDING);
	case IRP_MN_QUERY_REMOVE_DEVICE:
		return win_query_change(ext, irp, WIN_PNP_REMOVE_PENDING);
	case IRP_MN_CANCEL_STOP_DEVICE:
		return win_cancel_change(ext, irp, WIN_PNP_STOP_PENDING);
	case IRP_MN_CANCEL_REMOVE_DEVICE:
		return win_cancel_change(ext, irp, WIN_PNP_REMOVE_PENDING);
	case IRP_MN_STOP_DEVICE:
		win_set_pnp_state(&ext->pnp_state, &ext->prev_pnp_state,
				  WIN_PNP_STOPPED);
		irp->IoStatus.Status = STATUS_SUCCESS;
		return win_pass_down(ext, irp);
	case IRP_MN_REMOVE_DEVICE:
		return win_remove(ext, irp);
	case IRP_MN_QUERY_DEVICE_RELATIONS:
		if (stack->Parameters.QueryDeviceRelations.Type == BusRelations)
			return win_bus_relations(ext, irp);
		return win_pass_down(ext, irp);
	default:
		return win_pass_down(ext, irp);
	}
}
