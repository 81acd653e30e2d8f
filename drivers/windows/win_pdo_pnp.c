/*
 * Handles Plug and Play requests sent to the child disk, and completes each one here without
 * passing any down. While the card is absent, every request except removal fails with
 * STATUS_NO_SUCH_DEVICE. State changes go through win_set_pnp_state, which keeps the previous
 * state so that a cancelled query can restore it. Capability, text and ID queries go to their own
 * helpers. Removal deletes the child only once the card has gone.
 */
#include "win_driver.h"

static NTSTATUS win_pdo_complete(PIRP irp, NTSTATUS status)
{
	irp->IoStatus.Status = status;
	IoCompleteRequest(irp, IO_NO_INCREMENT);
	return status;
}

/* Deleting a device wants PASSIVE_LEVEL, so the child is let go under the
 * mutex and deleted after it. */
static NTSTATUS win_pdo_remove(struct win_pdo_extension *child)
{
	struct win_fdo_extension *ext = child->main_device->DeviceExtension;
	BOOLEAN gone;

	ExAcquireFastMutex(&ext->mutex);
	/* The child is deleted only when the card is absent and the main device still records a child.
	   A removal while the card is present keeps the device object, so it can be started again
	   later. */
	gone = !ext->card_present && ext->child;
	if (gone) {
		ext->child = NULL;
		win_set_pnp_state(&child->pnp_state, &child->prev_pnp_state,
				  WIN_PNP_REMOVED);
	}
	ExReleaseFastMutex(&ext->mutex);
	/* IoDeleteDevice runs after the fast mutex is released, because the mutex holds the thread at
	   APC_LEVEL. */
	if (gone)
		IoDeleteDevice(child->self);
	return STATUS_SUCCESS;
}

static NTSTATUS win_pdo_target_relation(struct win_pdo_extension *child,
					PIRP irp)
{
	PDEVICE_RELATIONS relations;

	relations = ExAllocatePoolWithTag(PagedPool, sizeof(DEVICE_RELATIONS),
					  WIN_POOL_TAG);
	if (!relations)
		return STATUS_INSUFFICIENT_RESOURCES;
	relations->Count = 1;
	/* The only relation is the child itself. A reference is added here for the requester to
	   release. */
	relations->Objects[0] = child->self;
	ObReferenceObject(child->self);
	irp->IoStatus.Information = (ULONG_PTR)relations;
	return STATUS_SUCCESS;
}

NTSTATUS win_pdo_pnp(PDEVICE_OBJECT device, PIRP irp)
{
	struct win_pdo_extension *child = device->DeviceExtension;
	struct win_fdo_extension *ext = child->main_device->DeviceExtension;
	PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
	int *state = &child->pnp_state, *previous = &child->prev_pnp_state;

	if (!ext->card_present && stack->MinorFunction != IRP_MN_REMOVE_DEVICE)
		return win_pdo_complete(irp, STATUS_NO_SUCH_DEVICE);
	switch (stack->MinorFunction) {
	case IRP_MN_START_DEVICE:
		win_set_pnp_state(state, previous, WIN_PNP_STARTED);
		return win_pdo_complete(irp, STATUS_SUCCESS);
	case IRP_MN_QUERY_REMOVE_DEVICE:
		win_set_pnp_state(state, previous, WIN_PNP_REMOVE_PENDING);
		return win_pdo_complete(irp, STATUS_SUCCESS);
	case IRP_MN_QUERY_STOP_DEVICE:
		win_set_pnp_state(state, previous, WIN_PNP_STOP_PENDING);
		return win_pdo_complete(irp, STATUS_SUCCESS);
	case IRP_MN_STOP_DEVICE:
		win_set_pnp_state(state, previous, WIN_PNP_STOPPED);
		return win_pdo_complete(irp, STATUS_SUCCESS);
	case IRP_MN_CANCEL_REMOVE_DEVICE:
	case IRP_MN_CANCEL_STOP_DEVICE:
		/* A cancel restores the previous state only when the matching query set the pending state.
		   For example, a cancelled stop after a query-remove leaves the state as it is. */
		if (*state == (stack->MinorFunction == IRP_MN_CANCEL_STOP_DEVICE
				       ? WIN_PNP_STOP_PENDING
				       : WIN_PNP_REMOVE_PENDING))
			*state = *previous;
		return win_pdo_complete(irp, STATUS_SUCCESS);
	case IRP_MN_REMOVE_DEVICE:
		return win_pdo_complete(irp, win_pdo_remove(child));
	case IRP_MN_QUERY_DEVICE_RELATIONS:
		if (stack->Parameters.QueryDeviceRelations.Type ==
		    TargetDeviceRelation)
			return win_pdo_complete(
				irp, win_pdo_target_relation(child, irp));
		break;
	case IRP_MN_QUERY_CAPABILITIES:
		return win_pdo_complete(irp,
					win_pdo_query_capabilities(ext, irp));
	case IRP_MN_QUERY_DEVICE_TEXT:
		return win_pdo_complete(irp, win_pdo_query_text(ext, irp));
	case IRP_MN_QUERY_ID:
		return win_pdo_complete(irp, win_pdo_query_id(ext, irp));
	default:
		break;
	}
	/* Requests not handled above complete unchanged, with the status and information they arrived
	   with. */
	return win_pdo_complete(irp, irp->IoStatus.Status);
}
