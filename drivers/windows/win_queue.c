/*
 * Moves requests from the device queues to a worker thread, which runs them where waiting is
 * allowed. Dispatch marks each IRP pending and queues it through IoStartPacket. StartIo appends
 * the IRP to a list under the spin lock and wakes the worker. For each IRP the worker runs it,
 * starts the next packet and completes it. Once the worker sees stop_threads, it closes the list,
 * and requests left over or arriving later complete with STATUS_DELETE_PENDING.
 */
#include "win_driver.h"

NTSTATUS win_dispatch_queue_irp(PDEVICE_OBJECT device, PIRP irp)
{
	IoMarkIrpPending(irp);
	IoStartPacket(device, irp, NULL, NULL);
	return STATUS_PENDING;
}

/* Runs at DISPATCH_LEVEL. */
void win_refuse_request(PDEVICE_OBJECT device, PIRP irp)
{
	irp->IoStatus.Status = STATUS_DELETE_PENDING;
	irp->IoStatus.Information = 0;
	/* The next packet is started before completion, so the device queue keeps moving when a
	   request is refused. */
	IoStartNextPacket(device, FALSE);
	IoCompleteRequest(irp, IO_NO_INCREMENT);
}

/* StartIo may not wait, and the queues of both device objects start requests,
 * so hand-overs are kept in order in a list that the worker empties. */
void win_start_io(PDEVICE_OBJECT device, PIRP irp)
{
	struct win_fdo_extension *ext = win_main_extension(device);
	BOOLEAN closed;

	KeAcquireSpinLockAtDpcLevel(&ext->work_lock);
	closed = ext->worker_closed;
	if (!closed)
		InsertTailList(&ext->work_list, &irp->Tail.Overlay.ListEntry);
	KeReleaseSpinLockFromDpcLevel(&ext->work_lock);
	if (closed)
		win_refuse_request(device, irp);
	else
		KeSetEvent(&ext->worker_event, IO_NO_INCREMENT, FALSE);
}

static PIRP win_take_work(struct win_fdo_extension *ext, BOOLEAN close)
{
	PLIST_ENTRY entry = NULL;
	KIRQL old;

	KeAcquireSpinLock(&ext->work_lock, &old);
	if (!IsListEmpty(&ext->work_list))
		entry = RemoveHeadList(&ext->work_list);
	else if (close)
		ext->worker_closed = TRUE;
	KeReleaseSpinLock(&ext->work_lock, old);
	return entry ? CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry)
		     : NULL;
}

static PDEVICE_OBJECT win_request_device(PIRP irp)
{
	return IoGetCurrentIrpStackLocation(irp)->DeviceObject;
}

void win_close_work(struct win_fdo_extension *ext)
{
	PIRP irp;
	KIRQL old;

	while ((irp = win_take_work(ext, TRUE)) != NULL) {
		/* win_refuse_request expects DISPATCH_LEVEL, but this thread runs below it. */
		KeRaiseIrql(DISPATCH_LEVEL, &old);
		win_refuse_request(win_request_device(irp), irp);
		KeLowerIrql(old);
	}
}

static void win_run_request(PIRP irp)
{
	PDEVICE_OBJECT device = win_request_device(irp);
	KIRQL old;

	switch (IoGetCurrentIrpStackLocation(irp)->MajorFunction) {
	case IRP_MJ_DEVICE_CONTROL:
		win_tpm_device_control(device, irp);
		break;
	case IRP_MJ_INTERNAL_DEVICE_CONTROL:
		win_disk_execute_srb(device, irp);
		break;
	default:
		/* Any other major function fails with no information. */
		irp->IoStatus.Status = STATUS_UNSUCCESSFUL;
		irp->IoStatus.Information = 0;
		break;
	}
	KeRaiseIrql(DISPATCH_LEVEL, &old);
	IoStartNextPacket(device, FALSE);
	IoCompleteRequest(irp, IO_NO_INCREMENT);
	KeLowerIrql(old);
}

void win_irp_worker_thread(PVOID context)
{
	struct win_fdo_extension *ext = context;
	PIRP irp;

	for (;;) {
		KeWaitForSingleObject(&ext->worker_event, Executive, KernelMode,
				      FALSE, NULL);
		if (ext->stop_threads)
			break;
		while ((irp = win_take_work(ext, FALSE)) != NULL)
			win_run_request(irp);
	}
	win_close_work(ext);
	PsTerminateSystemThread(STATUS_SUCCESS);
}
