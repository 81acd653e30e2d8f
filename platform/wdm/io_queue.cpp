// The device queue and StartIo: one request at a time per device, the others waiting in order,
// and how a cancel routine meets them.
#include "wdm_internal.hpp"

namespace {

// FALSE (not inserted) when the device was idle: it is busy now, with this request.
bool insert(KDEVICE_QUEUE* queue, KDEVICE_QUEUE_ENTRY* entry) {
    KeAcquireSpinLockAtDpcLevel(&queue->Lock);
    const bool inserted = queue->Busy;
    if (inserted)
        InsertTailList(&queue->DeviceListHead, &entry->DeviceListEntry);
    queue->Busy = TRUE;
    entry->Inserted = inserted;
    KeReleaseSpinLockFromDpcLevel(&queue->Lock);
    return inserted;
}

// The next waiting request, or NULL with the device idle again.
PIRP remove_next(KDEVICE_QUEUE* queue) {
    KeAcquireSpinLockAtDpcLevel(&queue->Lock);
    PIRP next = nullptr;
    if (IsListEmpty(&queue->DeviceListHead)) {
        queue->Busy = FALSE;
    } else {
        PLIST_ENTRY entry = RemoveHeadList(&queue->DeviceListHead);
        next = CONTAINING_RECORD(entry, IRP, Tail.Overlay.DeviceQueueEntry.DeviceListEntry);
        next->Tail.Overlay.DeviceQueueEntry.Inserted = FALSE;
    }
    KeReleaseSpinLockFromDpcLevel(&queue->Lock);
    return next;
}

void start_io(PDEVICE_OBJECT device, PIRP irp) {
    wdm::DriverScope scope(device->DriverObject);
    device->DriverObject->DriverStartIo(device, irp);
}

} // namespace

extern "C" {

BOOLEAN KeRemoveEntryDeviceQueue(PKDEVICE_QUEUE queue, PKDEVICE_QUEUE_ENTRY entry) {
    wdm::require_irql_at_most(DISPATCH_LEVEL, "KeRemoveEntryDeviceQueue");
    KIRQL old;
    KeAcquireSpinLock(&queue->Lock, &old);
    const BOOLEAN removed = entry->Inserted;
    if (removed) {
        entry->DeviceListEntry.Blink->Flink = entry->DeviceListEntry.Flink;
        entry->DeviceListEntry.Flink->Blink = entry->DeviceListEntry.Blink;
        entry->Inserted = FALSE;
    }
    KeReleaseSpinLock(&queue->Lock, old);
    return removed;
}

void IoStartPacket(PDEVICE_OBJECT device, PIRP irp, PULONG, PDRIVER_CANCEL cancel) {
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    KIRQL cancel_irql = DISPATCH_LEVEL;
    if (cancel) {
        IoAcquireCancelSpinLock(&cancel_irql);
        irp->CancelRoutine = cancel;
    }
    if (!insert(&device->DeviceQueue, &irp->Tail.Overlay.DeviceQueueEntry)) {
        device->CurrentIrp = irp;
        if (cancel)
            IoReleaseCancelSpinLock(cancel_irql);
        start_io(device, irp);
    } else if (cancel && irp->Cancel) {
        // Cancelled before it was queued: nobody else will call the routine.
        irp->CancelIrql = cancel_irql;
        irp->CancelRoutine = nullptr;
        wdm::call_cancel_routine(cancel, device, irp);
    } else if (cancel) {
        IoReleaseCancelSpinLock(cancel_irql);
    }
    KeLowerIrql(old);
}

void IoStartNextPacket(PDEVICE_OBJECT device, BOOLEAN cancelable) {
    if (KeGetCurrentIrql() != DISPATCH_LEVEL)
        wdm::bugcheck("IoStartNextPacket outside DISPATCH_LEVEL");
    KIRQL cancel_irql = DISPATCH_LEVEL;
    if (cancelable)
        IoAcquireCancelSpinLock(&cancel_irql);
    PIRP next = remove_next(&device->DeviceQueue);
    device->CurrentIrp = next;
    if (cancelable)
        IoReleaseCancelSpinLock(cancel_irql);
    if (next)
        start_io(device, next);
}

} // extern "C"
