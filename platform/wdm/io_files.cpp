// File objects: what a user program's handle to a device refers to. The last handle's close
// sends IRP_MJ_CLEANUP at once, even while requests of the file are outstanding, so that the
// driver can cancel them; IRP_MJ_CLOSE follows when the last reference goes, after every request
// of the file has been completed.
#include "wdm_internal.hpp"
#include "wdm_pnp.h"

namespace {

constexpr CSHORT file_type = 5;

void free_file(void* object) {
    auto* file = static_cast<PFILE_OBJECT>(object);
    wdm::send_major(file->DeviceObject, file, IRP_MJ_CLOSE);
    ObDereferenceObject(file->DeviceObject);
    delete file;
}

} // namespace

extern "C" {

PFILE_OBJECT wdm_io_open(PDEVICE_OBJECT device, NTSTATUS* status) {
    auto* file = new FILE_OBJECT{};
    file->Type = file_type;
    file->Size = sizeof(FILE_OBJECT);
    file->DeviceObject = device;
    *status = wdm::send_major(device, file, IRP_MJ_CREATE);
    // A create that failed leaves nothing open: no cleanup or close follows.
    if (!NT_SUCCESS(*status)) {
        delete file;
        return nullptr;
    }
    ObReferenceObject(device);
    wdm::object_register(file, free_file);
    return file;
}

NTSTATUS wdm_io_file_device_control(PFILE_OBJECT file, ULONG code, const void* in, ULONG in_len,
                                    void* out, ULONG out_len, ULONG* information) {
    ObReferenceObject(file);
    const NTSTATUS status = wdm::buffered_control(file->DeviceObject, file, code, in, in_len, out,
                                                  out_len, information);
    ObDereferenceObject(file);
    return status;
}

void wdm_io_close(PFILE_OBJECT file) {
    wdm::send_major(file->DeviceObject, file, IRP_MJ_CLEANUP);
    ObDereferenceObject(file);
}

} // extern "C"
