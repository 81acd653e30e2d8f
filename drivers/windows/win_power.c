/*
 * Handles power requests for both device objects. The main device passes each request down, except
 * a query for sleep or hibernation, which it fails with STATUS_NOT_SUPPORTED. The child completes
 * every power request with success.
 */
#include "win_driver.h"

/* Sleep and hibernation (S1 to S4) are refused while the card is in use. */
static BOOLEAN win_refused_power_query(PIO_STACK_LOCATION stack)
{
	SYSTEM_POWER_STATE state = stack->Parameters.Power.State.SystemState;

	return stack->MinorFunction == IRP_MN_QUERY_POWER &&
	       stack->Parameters.Power.Type == SystemPowerState &&
	       state >= PowerSystemSleeping1 && state <= PowerSystemHibernate;
}

NTSTATUS win_dispatch_power(PDEVICE_OBJECT device, PIRP irp)
{
	struct win_fdo_extension *ext = device->DeviceExtension;
	NTSTATUS status = STATUS_SUCCESS;

	/* Called before either path, so the next power IRP can be started. */
	PoStartNextPowerIrp(irp);
	if (ext->is_main &&
	    !win_refused_power_query(IoGetCurrentIrpStackLocation(irp))) {
		IoSkipCurrentIrpStackLocation(irp);
		return PoCallDriver(ext->lower, irp);
	}
	if (ext->is_main)
		status = STATUS_NOT_SUPPORTED;
	irp->IoStatus.Status = status;
	IoCompleteRequest(irp, IO_NO_INCREMENT);
	return status;
}
