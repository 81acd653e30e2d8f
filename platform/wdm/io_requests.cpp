// Requests that the I/O manager and the PnP manager build and send down a device stack.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wdm_internal.hpp"
#include "wdm_pnp.h"

namespace wdm {

// Sends irp (its next stack location filled by the caller) to the top of device's stack and
// waits for its completion. Returns the final status.
NTSTATUS send_and_wait(PDEVICE_OBJECT device, PIRP irp) {
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    irp->UserEvent = &done;
    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(device);
    IoCallDriver(top, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    ObDereferenceObject(top);
    return irp->IoStatus.Status;
}

PIRP allocate_for(PDEVICE_OBJECT device, UCHAR major, UCHAR minor, NTSTATUS initial) {
    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(device);
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    ObDereferenceObject(top);
    if (!irp)
        bugcheck("no memory for an IRP of the I/O manager");
    irp->IoStatus.Status = initial;
    irp->Tail.Overlay.Thread = KeGetCurrentThread();
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = major;
    next->MinorFunction = minor;
    return irp;
}

namespace {

// The request is about the file: its first stack location names it.
void set_file(PIRP irp, PFILE_OBJECT file) {
    irp->Tail.Overlay.OriginalFileObject = file;
    IoGetNextIrpStackLocation(irp)->FileObject = file;
}

} // namespace

NTSTATUS send_major(PDEVICE_OBJECT device, PFILE_OBJECT file, UCHAR major) {
    require_irql_at_most(PASSIVE_LEVEL, "a request without parameters");
    PIRP irp = allocate_for(device, major, 0, STATUS_SUCCESS);
    irp->RequestorMode = UserMode;
    set_file(irp, file);
    const NTSTATUS status = send_and_wait(device, irp);
    IoFreeIrp(irp);
    return status;
}

NTSTATUS buffered_control(PDEVICE_OBJECT device, PFILE_OBJECT file, ULONG code, const void* in,
                          ULONG in_len, void* out, ULONG out_len, ULONG* information) {
    require_irql_at_most(PASSIVE_LEVEL, "a buffered device control request");
    if (information)
        *information = 0;
    if ((!in && in_len) || (!out && out_len))
        return STATUS_INVALID_PARAMETER;
    const size_t size = std::max(in_len, out_len);
    auto* system_buffer = static_cast<unsigned char*>(size ? std::malloc(size) : nullptr);
    if (size) {
        std::memset(system_buffer, poison_byte, size);
        if (in_len)
            std::memcpy(system_buffer, in, in_len);
    }
    PIRP irp = allocate_for(device, IRP_MJ_DEVICE_CONTROL, 0, STATUS_SUCCESS);
    irp->AssociatedIrp.SystemBuffer = system_buffer;
    irp->RequestorMode = UserMode;
    set_file(irp, file);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->Parameters.DeviceIoControl.IoControlCode = code;
    next->Parameters.DeviceIoControl.InputBufferLength = in_len;
    next->Parameters.DeviceIoControl.OutputBufferLength = out_len;
    const NTSTATUS status = send_and_wait(device, irp);
    ULONG returned = 0;
    if (NT_SUCCESS(status)) {
        // The I/O manager copies what the driver reports: more than the output buffer holds
        // would run past the caller's buffer.
        if (irp->IoStatus.Information > out_len)
            bugcheck(("a buffered request reports " + std::to_string(irp->IoStatus.Information) +
                      " bytes for an output buffer of " + std::to_string(out_len))
                         .c_str());
        returned = static_cast<ULONG>(irp->IoStatus.Information);
        if (returned)
            std::memcpy(out, system_buffer, returned);
    }
    if (information)
        *information = returned;
    std::free(system_buffer);
    IoFreeIrp(irp);
    return status;
}

} // namespace wdm

extern "C" {

NTSTATUS wdm_io_device_control(PDEVICE_OBJECT device, ULONG code, const void* in, ULONG in_len,
                               void* out, ULONG out_len, ULONG* information) {
    return wdm::buffered_control(device, nullptr, code, in, in_len, out, out_len, information);
}

NTSTATUS wdm_io_send_major(PDEVICE_OBJECT device, UCHAR major) {
    return wdm::send_major(device, nullptr, major);
}

} // extern "C"
