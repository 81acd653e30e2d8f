/* The capabilities of the child disk: the main device's stack answers for the
 * power mapping, the child masks what a card slot cannot offer. */
#include "win_driver.h"

#define WIN_CAPS_UNKNOWN 0xFFFFFFFFu

/* Sends a capabilities query of its own to the top of the stack holding device. If the call pends,
   it waits for the event, then returns the IRP's status; caps is filled in by the drivers that
   answer. The IRP and the reference to the top device are released on every path after the
   allocation. */
NTSTATUS win_query_lower_capabilities(PDEVICE_OBJECT device,
				      PDEVICE_CAPABILITIES caps)
{
	PDEVICE_OBJECT top = IoGetAttachedDeviceReference(device);
	PIO_STACK_LOCATION stack;
	NTSTATUS status;
	KEVENT done;
	PIRP irp;

	irp = IoAllocateIrp(top->StackSize, FALSE);
	if (!irp) {
		ObDereferenceObject(top);
		return STATUS_INSUFFICIENT_RESOURCES;
	}
	RtlZeroMemory(caps, sizeof(*caps));
	caps->Size = sizeof(*caps);
	caps->Version = 1;
	/* Both fields start at WIN_CAPS_UNKNOWN, so a stack that does not fill them leaves that value. */
	caps->Address = WIN_CAPS_UNKNOWN;
	caps->UINumber = WIN_CAPS_UNKNOWN;
	/* A PnP request starts as not supported, so a stack in which no driver handles it returns that
	   status. */
	irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
	stack = IoGetNextIrpStackLocation(irp);
	stack->MajorFunction = IRP_MJ_PNP;
	stack->MinorFunction = IRP_MN_QUERY_CAPABILITIES;
	stack->Parameters.DeviceCapabilities.Capabilities = caps;
	KeInitializeEvent(&done, NotificationEvent, FALSE);
	IoSetCompletionRoutine(irp, win_irp_completion_signal, &done, TRUE,
			       TRUE, TRUE);
	status = IoCallDriver(top, irp);
	/* Only a pending call needs the wait. Otherwise IoCallDriver's result is already the final
	   status. */
	if (status == STATUS_PENDING) {
		KeWaitForSingleObject(&done, Executive, KernelMode, FALSE,
				      NULL);
		status = irp->IoStatus.Status;
	}
	IoFreeIrp(irp);
	ObDereferenceObject(top);
	return status;
}

static void win_mask_capabilities(PDEVICE_CAPABILITIES caps)
{
	caps->DeviceD1 = 0;
	caps->DeviceD2 = 0;
	caps->EjectSupported = 0;
	caps->UniqueID = 0;
	caps->SilentInstall = 0;
	caps->SurpriseRemovalOK = 0;
	caps->WakeFromD0 = 0;
	caps->WakeFromD1 = 0;
	caps->WakeFromD2 = 0;
	caps->WakeFromD3 = 0;
	caps->HardwareDisabled = 0;
	/* Removable follows the global flag. Every other field named here is cleared, whatever the
	   parent reported. */
	caps->Removable = win_removable_disk_flag ? 1 : 0;
}

NTSTATUS win_pdo_query_capabilities(struct win_fdo_extension *ext, PIRP irp)
{
	PDEVICE_CAPABILITIES caps =
		IoGetCurrentIrpStackLocation(irp)
			->Parameters.DeviceCapabilities.Capabilities;
	DEVICE_CAPABILITIES parent;
	NTSTATUS status;
	int s;

	/* A structure of another version, or smaller than this layout, is refused before anything is
	   written to it. */
	if (caps->Version != 1 || caps->Size < sizeof(DEVICE_CAPABILITIES))
		return STATUS_UNSUCCESSFUL;
	status = win_query_lower_capabilities(ext->lower, &parent);
	if (!NT_SUCCESS(status))
		return status;
	RtlCopyMemory(caps->DeviceState, parent.DeviceState,
		      sizeof(caps->DeviceState));
	/* Whatever the parent maps, the child is D0 only while the system is working, and D3 for every
	   sleep state and for shutdown. */
	caps->DeviceState[PowerSystemWorking] = PowerDeviceD0;
	for (s = PowerSystemSleeping1; s <= PowerSystemShutdown; s++)
		caps->DeviceState[s] = PowerDeviceD3;
	caps->SystemWake = PowerSystemUnspecified;
	caps->DeviceWake = PowerDeviceD0;
	caps->D1Latency = 0;
	caps->D2Latency = 0;
	caps->D3Latency = 0;
	caps->Address = 0;
	caps->UINumber = 0;
	win_mask_capabilities(caps);
	return STATUS_SUCCESS;
}
