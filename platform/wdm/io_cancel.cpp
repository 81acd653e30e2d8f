// Cancelling requests: the cancel spin lock, cancel routines and IoCancelIrp.
#include "wdm_internal.hpp"

namespace {

KSPIN_LOCK cancel_lock;
thread_local bool holds_cancel_lock;

} // namespace

namespace wdm {

void call_cancel_routine(PDRIVER_CANCEL routine, PDEVICE_OBJECT device, PIRP irp) {
    {
        DriverScope scope(device->DriverObject);
        routine(device, irp);
    }
    // The routine owns the lock it was called with; returning with it would leave every other
    // cancel in the system spinning.
    if (holds_cancel_lock)
        bugcheck(("a cancel routine of " + narrow(&device->DriverObject->DriverName) +
                  " returned holding the cancel spin lock")
                     .c_str());
}

} // namespace wdm

extern "C" {

void IoAcquireCancelSpinLock(PKIRQL irql) {
    // The holder would spin on itself for ever (a cancel routine that starts the next request
    // cancelably before it releases the lock).
    if (holds_cancel_lock)
        wdm::bugcheck("SPIN_LOCK_ALREADY_OWNED: the cancel spin lock acquired by its holder");
    KeAcquireSpinLock(&cancel_lock, irql);
    holds_cancel_lock = true;
}

void IoReleaseCancelSpinLock(KIRQL irql) {
    if (!holds_cancel_lock)
        wdm::bugcheck("SPIN_LOCK_NOT_OWNED: IoReleaseCancelSpinLock by a thread that does not hold "
                      "the cancel spin lock");
    holds_cancel_lock = false;
    KeReleaseSpinLock(&cancel_lock, irql);
}

PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL routine) {
    return __atomic_exchange_n(&irp->CancelRoutine, routine, __ATOMIC_ACQ_REL);
}

BOOLEAN IoCancelIrp(PIRP irp) {
    wdm::require_irql_at_most(DISPATCH_LEVEL, "IoCancelIrp");
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    irp->Cancel = TRUE;
    PDRIVER_CANCEL routine = IoSetCancelRoutine(irp, nullptr);
    if (!routine) {
        IoReleaseCancelSpinLock(irql);
        return FALSE;
    }
    irp->CancelIrql = irql;
    wdm::call_cancel_routine(routine, IoGetCurrentIrpStackLocation(irp)->DeviceObject, irp);
    return TRUE;
}

} // extern "C"
