#include "win_driver.h"

#include "tvrl_regs.h"
#include "tvrl_sdm_regs.h"

#define WIN_LOOPBACK_FIRST 0x55AA
#define WIN_LOOPBACK_SECOND 0xAA55
#define WIN_THREAD_END_WAIT (-11000000LL) /* 1.1 s in 100-ns units */

NTSTATUS win_irp_completion_signal(PDEVICE_OBJECT device, PIRP irp,
				   PVOID context)
{
	(void)device;
	(void)irp;
	KeSetEvent((PKEVENT)context, IO_NO_INCREMENT, FALSE);
	return STATUS_MORE_PROCESSING_REQUIRED;
}

static NTSTATUS win_forward_and_wait(struct win_fdo_extension *ext, PIRP irp)
{
	KEVENT done;
	NTSTATUS status;

	KeInitializeEvent(&done, NotificationEvent, FALSE);
	IoCopyCurrentIrpStackLocationToNext(irp);
	IoSetCompletionRoutine(irp, win_irp_completion_signal, &done, TRUE,
			       TRUE, TRUE);
	status = IoCallDriver(ext->lower, irp);
	if (status == STATUS_PENDING) {
		KeWaitForSingleObject(&done, Executive, KernelMode, FALSE,
				      NULL);
		status = irp->IoStatus.Status;
	}
	return status;
}

static BOOLEAN win_is_card_port(const CM_PARTIAL_RESOURCE_DESCRIPTOR *d)
{
	return d->Type == CmResourceTypePort &&
	       (d->u.Port.Length == 256 || d->u.Port.Length == 128);
}

/* The first fitting port range is the control block, the second the SD master.
 */
static NTSTATUS win_take_resources(struct win_fdo_extension *ext,
				   PCM_RESOURCE_LIST list)
{
	PCM_PARTIAL_RESOURCE_LIST partial;
	PCM_PARTIAL_RESOURCE_DESCRIPTOR d;
	unsigned int ports = 0;
	ULONG i;

	ext->ctrl_base = 0;
	ext->sd_base = 0;
	if (!list || !list->Count)
		return STATUS_INSUFFICIENT_RESOURCES;
	partial = &list->List[0].PartialResourceList;
	for (i = 0; i < partial->Count; i++) {
		d = &partial->PartialDescriptors[i];
		if (win_is_card_port(d) && ports < 2) {
			ULONG_PTR base = (ULONG_PTR)d->u.Port.Start.QuadPart;

			*(ports++ ? &ext->sd_base : &ext->ctrl_base) = base;
		} else if (d->Type == CmResourceTypeInterrupt) {
			ext->irq_level = (KIRQL)d->u.Interrupt.Level;
			ext->irq_vector = d->u.Interrupt.Vector;
			ext->irq_affinity = d->u.Interrupt.Affinity;
			ext->irq_share = d->ShareDisposition;
			ext->irq_flags = d->Flags;
		}
	}
	return ports == 2 ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

static NTSTATUS win_check_card(struct win_fdo_extension *ext)
{
	if (win_ctrl_read(ext, FPGA_REG_REVISION) < FPGA_REV_MIN)
		return STATUS_DEVICE_CONFIGURATION_ERROR;
	win_ctrl_write(ext, FPGA_REG_LOOPBACK, WIN_LOOPBACK_FIRST);
	if (win_ctrl_read(ext, FPGA_REG_LOOPBACK) != WIN_LOOPBACK_FIRST)
		return STATUS_DEVICE_DATA_ERROR;
	win_ctrl_write(ext, FPGA_REG_LOOPBACK, WIN_LOOPBACK_SECOND);
	if (win_ctrl_read(ext, FPGA_REG_LOOPBACK) != WIN_LOOPBACK_SECOND)
		return STATUS_DEVICE_DATA_ERROR;
	return STATUS_SUCCESS;
}

static NTSTATUS win_create_thread(struct win_fdo_extension *ext,
				  PKSTART_ROUTINE routine, PKEVENT event,
				  PETHREAD *thread)
{
	LARGE_INTEGER wait;
	HANDLE handle;
	NTSTATUS status;

	status = PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, NULL, NULL,
				      NULL, routine, ext);
	if (!NT_SUCCESS(status))
		return status;
	status = ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS,
					   *PsThreadType, KernelMode,
					   (PVOID *)thread, NULL);
	if (!NT_SUCCESS(status)) {
		/* Without a reference the thread can only be given time to end.
		 */
		*thread = NULL;
		ext->stop_threads = TRUE;
		KeSetEvent(event, IO_NO_INCREMENT, FALSE);
		wait.QuadPart = WIN_THREAD_END_WAIT;
		ZwWaitForSingleObject(handle, FALSE, &wait);
	}
	ZwClose(handle);
	return status;
}

static NTSTATUS win_start_threads(struct win_fdo_extension *ext)
{
	NTSTATUS status;

	ext->stop_threads = FALSE;
	ext->worker_closed = FALSE;
	status = win_create_thread(ext, win_card_detect_thread,
				   &ext->detect_event, &ext->detect_thread);
	if (NT_SUCCESS(status))
		status = win_create_thread(ext, win_irp_worker_thread,
					   &ext->worker_event,
					   &ext->worker_thread);
	if (!NT_SUCCESS(status))
		win_stop_threads(ext);
	return status;
}

static NTSTATUS win_connect_interrupt(struct win_fdo_extension *ext)
{
	KINTERRUPT_MODE mode = (ext->irq_flags & CM_RESOURCE_INTERRUPT_LATCHED)
				       ? Latched
				       : LevelSensitive;

	return IoConnectInterrupt(&ext->interrupt, win_isr, ext, NULL,
				  ext->irq_vector, ext->irq_level,
				  ext->irq_level, mode,
				  ext->irq_share == CmResourceShareShared,
				  ext->irq_affinity, FALSE);
}

/* Interrupts off at the card and in the controller, the service routine gone,
 * and no DPC of it left to run. */
void win_disconnect_interrupt(struct win_fdo_extension *ext)
{
	win_ctrl_write(ext, FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_NONE);
	win_sd_write(ext, SDM_REG_INT_ENABLE, 0);
	IoDisconnectInterrupt(ext->interrupt);
	ext->interrupt = NULL;
	KeFlushQueuedDpcs();
	/* A DPC that ran meanwhile unmasked the controller again. */
	win_ctrl_write(ext, FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_NONE);
}

/* The service routine masks the controller while it defers to its DPC: with a
 * card already raising the line, it could run between the write and the
 * read-back and make a sound start look failed. */
static BOOLEAN win_unmask_controller(PVOID context)
{
	struct win_fdo_extension *ext = context;

	win_ctrl_write(ext, FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_WINDOWS);
	return win_ctrl_read(ext, FPGA_REG_IRQ_MASK) == FPGA_IRQ_MASK_WINDOWS;
}

static NTSTATUS win_enable_interrupts(struct win_fdo_extension *ext)
{
	win_set_pnp_state(&ext->pnp_state, &ext->prev_pnp_state,
			  WIN_PNP_STARTED);
	if (KeSynchronizeExecution(ext->interrupt, win_unmask_controller, ext))
		return STATUS_SUCCESS;
	ext->pnp_state = ext->prev_pnp_state;
	return STATUS_INSUFFICIENT_RESOURCES;
}

/* Steps that create something; a failure undoes what this start created. A
 * restart after STOP_DEVICE keeps the threads and the interrupt it already has.
 */
static NTSTATUS win_bring_up(struct win_fdo_extension *ext)
{
	BOOLEAN new_threads = !ext->worker_thread && !ext->detect_thread;
	BOOLEAN new_interrupt = !ext->interrupt;
	NTSTATUS status = STATUS_SUCCESS;

	if (new_threads)
		status = win_start_threads(ext);
	if (NT_SUCCESS(status)) {
		win_ctrl_write(ext, FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_NONE);
		win_sd_write(ext, SDM_REG_INT_ENABLE, 0);
		if (new_interrupt)
			status = win_connect_interrupt(ext);
	}
	if (NT_SUCCESS(status) && win_sd_controller_init(ext))
		status = STATUS_DEVICE_POWER_FAILURE;
	if (NT_SUCCESS(status))
		status = win_enable_interrupts(ext);
	if (NT_SUCCESS(status))
		return status;
	if (new_interrupt && ext->interrupt)
		win_disconnect_interrupt(ext);
	if (new_threads)
		win_stop_threads(ext);
	return status;
}

NTSTATUS win_start_device(PDEVICE_OBJECT device, PIRP irp)
{
	struct win_fdo_extension *ext = device->DeviceExtension;
	PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
	NTSTATUS status;

	status = win_forward_and_wait(ext, irp);
	if (NT_SUCCESS(status))
		status = win_take_resources(
			ext, stack->Parameters.StartDevice
				     .AllocatedResourcesTranslated);
	if (NT_SUCCESS(status)) {
		status = win_check_card(ext);
		if (NT_SUCCESS(status))
			status = win_bring_up(ext);
		/* A card that is not in service raises no interrupt. */
		if (!NT_SUCCESS(status))
			win_ctrl_write(ext, FPGA_REG_IRQ_MASK,
				       FPGA_IRQ_MASK_NONE);
	}
	irp->IoStatus.Status = status;
	irp->IoStatus.Information = 0;
	IoCompleteRequest(irp, IO_NO_INCREMENT);
	return status;
}
