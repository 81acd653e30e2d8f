// The PnP manager and the PCI bus driver that owns the card function's physical device object.
#include <cstdlib>
#include <vector>

#include "wdm_internal.hpp"
#include "wdm_pnp.h"

namespace {

// The default for every major function. It completes the IRP with STATUS_INVALID_DEVICE_REQUEST.
NTSTATUS invalid_request(PDEVICE_OBJECT, PIRP irp) {
    irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
}

PDRIVER_OBJECT new_driver_object(const std::string& name) {
    auto* driver = static_cast<PDRIVER_OBJECT>(std::calloc(1, sizeof(DRIVER_OBJECT)));
    auto* extension = static_cast<PDRIVER_EXTENSION>(std::calloc(1, sizeof(DRIVER_EXTENSION)));
    auto* text = static_cast<WCHAR*>(std::calloc(name.size() + 1, sizeof(WCHAR)));
    // Each byte becomes one WCHAR of its unsigned value, so only ASCII names come out as written.
    for (size_t i = 0; i < name.size(); ++i)
        text[i] = static_cast<unsigned char>(name[i]);
    RtlInitUnicodeString(&driver->DriverName, text);
    extension->DriverObject = driver;
    driver->DriverExtension = extension;
    for (PDRIVER_DISPATCH& dispatch : driver->MajorFunction)
        dispatch = invalid_request;
    return driver;
}

void free_driver_object(PDRIVER_OBJECT driver) {
    std::free(driver->DriverName.Buffer);
    std::free(driver->DriverExtension);
    std::free(driver);
}

void finish_unload(PDRIVER_OBJECT driver) {
    // DriverUnload runs in the driver's scope. Then require_pool_freed checks what the driver
    // allocated, and the object's memory is freed.
    if (driver->DriverUnload) {
        wdm::DriverScope scope(driver);
        driver->DriverUnload(driver);
    }
    wdm::require_pool_freed(driver);
    free_driver_object(driver);
}

// What the PCI bus reports of the card's function: slot 5, function 0, D1 and D2 supported,
// wake from D0 and D3, the sleep states mapped to D3.
void bus_capabilities(PDEVICE_CAPABILITIES caps) {
    caps->DeviceD1 = caps->DeviceD2 = 1;
    caps->WakeFromD0 = caps->WakeFromD3 = 1;
    caps->UniqueID = 0;
    // The PCI address keeps the device number in the high word and the function in the low word.
    caps->Address = 0x00050000u;
    caps->UINumber = 5;
    caps->DeviceState[PowerSystemWorking] = PowerDeviceD0;
    // Every state from Sleeping1 through Shutdown maps to D3.
    for (int s = PowerSystemSleeping1; s <= PowerSystemShutdown; ++s)
        caps->DeviceState[s] = PowerDeviceD3;
    caps->SystemWake = PowerSystemSleeping3;
    caps->DeviceWake = PowerDeviceD3;
    caps->D1Latency = 10;
    caps->D2Latency = 100;
    caps->D3Latency = 1000;
}

// The bus driver completes what reaches the bottom of the stack: PnP state changes succeed,
// queries it does not answer keep their status.
NTSTATUS bus_pnp(PDEVICE_OBJECT, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    switch (stack->MinorFunction) {
    case IRP_MN_QUERY_CAPABILITIES:
        bus_capabilities(stack->Parameters.DeviceCapabilities.Capabilities);
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;
    case IRP_MN_START_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;
    default:
        break;
    }
    // Any other minor, such as a query for relations, ID or text, is completed with whatever
    // status the stack above left.
    const NTSTATUS status = irp->IoStatus.Status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS bus_power(PDEVICE_OBJECT, PIRP irp) {
    // The next power IRP is started before completion, and every power IRP succeeds.
    PoStartNextPowerIrp(irp);
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
}

PDRIVER_OBJECT bus_driver() {
    // Created once, on first use, and never freed.
    static PDRIVER_OBJECT driver = [] {
        PDRIVER_OBJECT created = new_driver_object("\\Driver\\pci");
        created->MajorFunction[IRP_MJ_PNP] = bus_pnp;
        created->MajorFunction[IRP_MJ_POWER] = bus_power;
        return created;
    }();
    return driver;
}

// The raw view is bus-relative, and the translated view is as the system sees it.
enum class view { raw, translated };

PCM_RESOURCE_LIST build_resources(const wdm_pci_resources& r, view as) {
    // CM_RESOURCE_LIST already holds one partial descriptor. For example, 2 ports and an interrupt
    // give count 3, and 2 more descriptors are appended to the size.
    const unsigned count = r.port_count + (r.has_interrupt ? 1 : 0);
    const size_t size =
        sizeof(CM_RESOURCE_LIST) + (count ? count - 1 : 0) * sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR);
    auto* list = static_cast<PCM_RESOURCE_LIST>(std::calloc(1, size));
    list->Count = 1;
    CM_FULL_RESOURCE_DESCRIPTOR& full = list->List[0];
    full.InterfaceType = PCIBus;
    full.PartialResourceList.Version = 1;
    full.PartialResourceList.Revision = 1;
    full.PartialResourceList.Count = count;
    PCM_PARTIAL_RESOURCE_DESCRIPTOR d = full.PartialResourceList.PartialDescriptors;
    // Ports come first, in their given order. The interrupt, if any, is the last descriptor.
    for (unsigned i = 0; i < r.port_count; ++i, ++d) {
        d->Type = CmResourceTypePort;
        d->ShareDisposition = CmResourceShareDeviceExclusive;
        d->Flags = CM_RESOURCE_PORT_IO;
        d->u.Port.Start.QuadPart = as == view::raw ? r.ports[i].bus_start : r.ports[i].start;
        d->u.Port.Length = r.ports[i].length;
    }
    if (r.has_interrupt) {
        d->Type = CmResourceTypeInterrupt;
        d->ShareDisposition = r.share;
        d->Flags = r.flags;
        // The raw view reports the bus line as both level and vector, with all affinity bits set.
        d->u.Interrupt.Level = as == view::raw ? r.line : r.level;
        d->u.Interrupt.Vector = as == view::raw ? r.line : r.vector;
        d->u.Interrupt.Affinity = as == view::raw ? ~KAFFINITY{0} : r.affinity;
    }
    return list;
}

} // namespace

extern "C" {

PDEVICE_OBJECT wdm_pnp_create_pdo(void) {
    PDEVICE_OBJECT pdo = nullptr;
    const NTSTATUS status =
        IoCreateDevice(bus_driver(), 0, nullptr, FILE_DEVICE_BUS_EXTENDER, 0, FALSE, &pdo);
    if (!NT_SUCCESS(status))
        wdm::bugcheck("the PCI bus driver could not create the function's device object");
    // The bus driver clears the initializing flag itself, so the PDO can take requests at once.
    pdo->Flags &= ~DO_DEVICE_INITIALIZING;
    return pdo;
}

void wdm_pnp_delete_pdo(PDEVICE_OBJECT pdo) {
    IoDeleteDevice(pdo);
}

NTSTATUS wdm_pnp_load_driver(PDRIVER_INITIALIZE entry, const char* service,
                             PDRIVER_OBJECT* driver) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "wdm_pnp_load_driver");
    PDRIVER_OBJECT loaded = new_driver_object(std::string("\\Driver\\") + service);
    // The registry path lives in text, which is freed on return. DriverEntry must copy anything it
    // keeps from it.
    const std::string path =
        std::string("\\Registry\\Machine\\System\\CurrentControlSet\\Services\\") + service;
    std::vector<WCHAR> text(path.begin(), path.end());
    text.push_back(0);
    UNICODE_STRING registry_path;
    RtlInitUnicodeString(&registry_path, text.data());
    loaded->DriverInit = entry;
    NTSTATUS status;
    {
        wdm::DriverScope scope(loaded);
        status = entry(loaded, &registry_path);
    }
    // Checked after the scope ends, whatever status DriverEntry returned.
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
        wdm::bugcheck("DriverEntry returned above PASSIVE_LEVEL");
    // On failure, the pool must already be freed, the object is freed, and *driver is left
    // unwritten.
    if (!NT_SUCCESS(status)) {
        wdm::require_pool_freed(loaded);
        free_driver_object(loaded);
        return status;
    }
    *driver = loaded;
    return STATUS_SUCCESS;
}

void wdm_pnp_unload_driver(PDRIVER_OBJECT driver) {
    // Every device must be deleted before unload. finish_unload then waits for any that are still
    // referenced.
    if (driver->DeviceObject)
        wdm::bugcheck("a driver unloaded while it still has device objects");
    // Deleted devices still referenced (a file object open on one) keep the driver loaded.
    wdm::when_devices_freed(driver, finish_unload);
}

NTSTATUS wdm_pnp_add_device(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "wdm_pnp_add_device");
    wdm::DriverScope scope(driver);
    // AddDevice runs in the driver's scope, so its allocations and objects are counted against it.
    return driver->DriverExtension->AddDevice(driver, pdo);
}

NTSTATUS wdm_pnp_start_device(PDEVICE_OBJECT pdo, const wdm_pci_resources* resources) {
    PIRP irp = wdm::allocate_for(pdo, IRP_MJ_PNP, IRP_MN_START_DEVICE, STATUS_NOT_SUPPORTED);
    PCM_RESOURCE_LIST raw = build_resources(*resources, view::raw);
    PCM_RESOURCE_LIST translated = build_resources(*resources, view::translated);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->Parameters.StartDevice.AllocatedResources = raw;
    next->Parameters.StartDevice.AllocatedResourcesTranslated = translated;
    // Both resource lists are freed after the IRP completes, so the driver must copy what it needs
    // during start.
    const NTSTATUS status = wdm::send_and_wait(pdo, irp);
    IoFreeIrp(irp);
    std::free(raw);
    std::free(translated);
    return status;
}

NTSTATUS wdm_pnp_send(PDEVICE_OBJECT pdo, UCHAR minor) {
    PIRP irp = wdm::allocate_for(pdo, IRP_MJ_PNP, minor, STATUS_NOT_SUPPORTED);
    // A minor without parameters, sent from the top of the PDO's stack. The IRP is freed once it
    // completes.
    const NTSTATUS status = wdm::send_and_wait(pdo, irp);
    IoFreeIrp(irp);
    return status;
}

NTSTATUS wdm_pnp_query_relations(PDEVICE_OBJECT pdo, DEVICE_RELATION_TYPE type,
                                 PDEVICE_RELATIONS* relations) {
    PIRP irp =
        wdm::allocate_for(pdo, IRP_MJ_PNP, IRP_MN_QUERY_DEVICE_RELATIONS, STATUS_NOT_SUPPORTED);
    IoGetNextIrpStackLocation(irp)->Parameters.QueryDeviceRelations.Type = type;
    const NTSTATUS status = wdm::send_and_wait(pdo, irp);
    *relations = NT_SUCCESS(status) ? reinterpret_cast<PDEVICE_RELATIONS>(irp->IoStatus.Information)
                                    : nullptr;
    IoFreeIrp(irp);
    return status;
}

void wdm_pnp_free_relations(PDEVICE_RELATIONS relations) {
    if (!relations)
        return;
    // Drops the reference the reporting driver took on each listed object, then frees the list's
    // pool.
    for (ULONG i = 0; i < relations->Count; ++i)
        ObDereferenceObject(relations->Objects[i]);
    ExFreePool(relations);
}

NTSTATUS wdm_power_send(PDEVICE_OBJECT pdo, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state) {
    PIRP irp = wdm::allocate_for(pdo, IRP_MJ_POWER, minor, STATUS_NOT_SUPPORTED);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    // The type and state go in the next stack location, for the first driver of the stack to read.
    next->Parameters.Power.Type = type;
    next->Parameters.Power.State = state;
    const NTSTATUS status = wdm::send_and_wait(pdo, irp);
    IoFreeIrp(irp);
    return status;
}

} // extern "C"
