// IRPs: stack locations, the call down a stack and the completion back up it.
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "wdm_internal.hpp"

namespace {

// A live IRP carries irp_type. IoCompleteRequest writes irp_completed, so a later IoCallDriver or
// IoCompleteRequest on the same IRP fails its Type check.
constexpr CSHORT irp_type = 6;
constexpr CSHORT irp_completed = -6;

// A cancelled IRP whose routine asked for cancel calls it regardless of status. Otherwise the
// final status picks the success or error flag. For example, a routine set with on_success only is
// skipped for a failing status unless the IRP is cancelled and on_cancel was set.
bool invokes(UCHAR control, const IRP* irp) {
    if (irp->Cancel && (control & SL_INVOKE_ON_CANCEL))
        return true;
    return NT_SUCCESS(irp->IoStatus.Status) ? (control & SL_INVOKE_ON_SUCCESS) != 0
                                            : (control & SL_INVOKE_ON_ERROR) != 0;
}

// IRPs allocated and not yet freed: the pending check looks only at an IRP that still exists.
std::mutex& live_lock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

// The addresses of IRPs between IoAllocateIrp and IoFreeIrp, guarded by live_lock.
std::unordered_set<const IRP*>& live_irps() {
    static auto& irps = *new std::unordered_set<const IRP*>;
    return irps;
}

// A dispatch routine may complete and free the IRP before it returns, so check_pending asks this
// first.
bool irp_live(const IRP* irp) {
    std::lock_guard<std::mutex> guard(live_lock());
    return live_irps().count(irp) != 0;
}

// The stack locations sit directly after the IRP header in the same block. The scan covers the
// first location through the given one.
bool marked_here_or_below(const IRP* irp, PIO_STACK_LOCATION location) {
    // The drivers below have the locations at lower addresses.
    auto* first = reinterpret_cast<PIO_STACK_LOCATION>(const_cast<IRP*>(irp) + 1);
    for (PIO_STACK_LOCATION at = first; at <= location; ++at)
        if (at->Control & SL_PENDING_RETURNED)
            return true;
    return false;
}

// A dispatch routine returns STATUS_PENDING exactly when it marked the IRP pending: the mark
// may also sit on a location below, whose driver pended the IRP passed down with a completion
// routine that marks this one later. A routine that marked the IRP and returns another status
// leaves the sender waiting for a completion it was told is done.
void check_pending(const IRP* irp, PIO_STACK_LOCATION location, NTSTATUS status,
                   PDRIVER_OBJECT driver) {
    // A freed IRP's stack locations can no longer be read, so no check is made.
    if (!irp_live(irp))
        return;
    const std::string name = wdm::narrow(&driver->DriverName);
    if (status == STATUS_PENDING && !marked_here_or_below(irp, location))
        wdm::bugcheck(("DRIVER_VERIFIER_IOMANAGER_VIOLATION: " + name +
                       " returned STATUS_PENDING without IoMarkIrpPending")
                          .c_str());
    if (status != STATUS_PENDING && (location->Control & SL_PENDING_RETURNED))
        wdm::bugcheck(("DRIVER_VERIFIER_IOMANAGER_VIOLATION: " + name +
                       " marked an IRP pending and returned another status")
                          .c_str());
}

} // namespace

extern "C" {

PIRP IoAllocateIrp(CCHAR stack_size, BOOLEAN) {
    if (stack_size < 1)
        return nullptr;
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_POOL, &status))
        return nullptr;
    // The header and all stack locations come from one zeroed block. A stack_size of 3 gives
    // sizeof(IRP) plus three locations.
    const size_t size = sizeof(IRP) + stack_size * sizeof(IO_STACK_LOCATION);
    auto* irp = static_cast<PIRP>(std::calloc(1, size));
    if (!irp)
        return nullptr;
    auto* stack = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1);
    irp->Type = irp_type;
    irp->Size = static_cast<USHORT>(size);
    irp->StackCount = stack_size;
    // Both the index and the pointer start one past the last location. Each IoCallDriver steps
    // them down onto the location its caller filled as "next". With stack_size 2, CurrentLocation
    // goes 3, then 2 on the first call, 1 on the second, and 0 on a third, which bugchecks.
    irp->CurrentLocation = static_cast<CHAR>(stack_size + 1);
    irp->Tail.Overlay.CurrentStackLocation = stack + stack_size;
    std::lock_guard<std::mutex> guard(live_lock());
    live_irps().insert(irp);
    return irp;
}

void IoFreeIrp(PIRP irp) {
    {
        std::lock_guard<std::mutex> guard(live_lock());
        // Removed before the free, so check_pending never reads freed memory for this IRP.
        live_irps().erase(irp);
    }
    std::free(irp);
}

void IoSkipCurrentIrpStackLocation(PIRP irp) {
    // Steps back up one location, so the next IoCallDriver hands the current location to the
    // driver below unchanged. IoCompleteRequest also uses this to climb the stack.
    irp->CurrentLocation++;
    irp->Tail.Overlay.CurrentStackLocation++;
}

void IoCopyCurrentIrpStackLocationToNext(PIRP irp) {
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    *next = *IoGetCurrentIrpStackLocation(irp);
    // The current location's completion fields were set by the driver above. Copying them would
    // run that routine again for the lower driver.
    next->CompletionRoutine = nullptr;
    next->Context = nullptr;
    next->Control = 0;
}

// The routine goes on the next location, so it runs when the driver below completes the IRP.
void IoSetCompletionRoutine(PIRP irp, PIO_COMPLETION_ROUTINE routine, PVOID context,
                            BOOLEAN on_success, BOOLEAN on_error, BOOLEAN on_cancel) {
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->CompletionRoutine = routine;
    next->Context = context;
    next->Control = static_cast<UCHAR>((on_success ? SL_INVOKE_ON_SUCCESS : 0) |
                                       (on_error ? SL_INVOKE_ON_ERROR : 0) |
                                       (on_cancel ? SL_INVOKE_ON_CANCEL : 0));
}

NTSTATUS IoCallDriver(PDEVICE_OBJECT device, PIRP irp) {
    wdm::require_irql_at_most(DISPATCH_LEVEL, "IoCallDriver");
    if (irp->Type != irp_type)
        wdm::bugcheck("IoCallDriver with a completed or damaged IRP");
    // The location is stepped down before the call, so the callee sees the location its caller
    // filled as current. The device recorded there is what completion routines later receive.
    irp->CurrentLocation--;
    if (irp->CurrentLocation <= 0)
        wdm::bugcheck("NO_MORE_IRP_STACK_LOCATIONS");
    irp->Tail.Overlay.CurrentStackLocation--;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    stack->DeviceObject = device;
    PDRIVER_OBJECT driver = device->DriverObject;
    wdm::DriverScope scope(driver);
    const NTSTATUS status = driver->MajorFunction[stack->MajorFunction](device, irp);
    // Checked after the return, using the location that was current for this call.
    check_pending(irp, stack, status, driver);
    return status;
}

// Walks up from the completing driver's location. At each location it captures the routine, clears
// it and steps up, so the routine runs with its own driver's location current. A routine that
// returns STATUS_MORE_PROCESSING_REQUIRED stops the walk; the IRP is then neither marked completed
// nor signalled and stays with that routine. With no routine called, a pending mark is copied up
// to the location above.
void IoCompleteRequest(PIRP irp, CCHAR) {
    wdm::require_irql_at_most(DISPATCH_LEVEL, "IoCompleteRequest");
    if (irp->Type != irp_type)
        wdm::bugcheck("MULTIPLE_IRP_COMPLETE_REQUESTS");
    if (irp->IoStatus.Status == STATUS_PENDING)
        wdm::bugcheck("IoCompleteRequest with STATUS_PENDING");
    // A cancel could still call the routine for a request that is gone.
    if (irp->CancelRoutine)
        wdm::bugcheck("CANCEL_STATE_IN_COMPLETED_IRP: a request completed with its cancel routine "
                      "still set");
    while (irp->CurrentLocation <= irp->StackCount) {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        // Completion routines read PendingReturned as the mark of the location just finished.
        irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) != 0;
        PIO_COMPLETION_ROUTINE routine = stack->CompletionRoutine;
        PVOID context = stack->Context;
        const UCHAR control = stack->Control;
        stack->CompletionRoutine = nullptr;
        IoSkipCurrentIrpStackLocation(irp);
        // Past the topmost location there is no device above, so the topmost routine gets a NULL
        // device and no mark is propagated.
        const bool above = irp->CurrentLocation <= irp->StackCount;
        PDEVICE_OBJECT device = above ? IoGetCurrentIrpStackLocation(irp)->DeviceObject : nullptr;
        if (routine && invokes(control, irp)) {
            if (routine(device, irp, context) == STATUS_MORE_PROCESSING_REQUIRED)
                return;
        } else if (irp->PendingReturned && above) {
            IoMarkIrpPending(irp);
        }
    }
    // Reached only when every location has been passed. UserEvent is how send_and_wait learns of
    // the completion.
    irp->Type = irp_completed;
    if (irp->UserEvent)
        KeSetEvent(irp->UserEvent, IO_NO_INCREMENT, FALSE);
}

// Every caller gets the same zeroed static structure.
PCONFIGURATION_INFORMATION IoGetConfigurationInformation(void) {
    static CONFIGURATION_INFORMATION information;
    return &information;
}

void IoInvalidateDeviceRelations(PDEVICE_OBJECT, DEVICE_RELATION_TYPE) {
    wdm::count_relations_invalidated();
}

void IoSetHardErrorOrVerifyDevice(PIRP, PDEVICE_OBJECT) {
    wdm::count_hard_error();
}

// Power IRPs need no sequencing here, and PoCallDriver is an ordinary IoCallDriver.
void PoStartNextPowerIrp(PIRP) {}

NTSTATUS PoCallDriver(PDEVICE_OBJECT device, PIRP irp) {
    return IoCallDriver(device, irp);
}

} // extern "C"
