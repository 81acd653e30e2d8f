// Device objects and device stacks.
#include <cstdlib>
#include <map>

#include "wdm_internal.hpp"

namespace {

// The device extension starts at an offset that is a multiple of this value past the start of the
// allocation.
constexpr size_t extension_alignment = 16;

// One mutex guards both the AttachedDevice/LowerDevice links between devices and the per-driver
// lifetime counts. It is allocated on the heap and never destroyed, so it stays usable during
// static destruction.
std::mutex& stack_lock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

// Rounds size up to the next multiple of extension_alignment. For example, 17 becomes 32, 32 stays
// 32 and 0 stays 0.
size_t aligned(size_t size) {
    return (size + extension_alignment - 1) / extension_alignment * extension_alignment;
}

// A driver stays loaded while any of its device objects exists: a deleted device whose file
// objects are still open receives their close requests.
struct Lifetime {
    // Device objects of the driver created and not yet freed.
    unsigned devices = 0;
    // Set by when_devices_freed while devices remain, and called by the free_device that brings
    // the count to zero.
    void (*unload)(PDRIVER_OBJECT) = nullptr;
};

std::map<PDRIVER_OBJECT, Lifetime>& lifetimes() {
    static auto& drivers = *new std::map<PDRIVER_OBJECT, Lifetime>;
    return drivers;
}

// The release routine registered by IoCreateDevice, run when the last reference to a device object
// goes. The driver pointer is read before the memory is freed. The unload routine is taken out
// under stack_lock but called after the lock is dropped, so unload may itself call functions that
// take stack_lock.
void free_device(void* object) {
    auto* device = static_cast<PDEVICE_OBJECT>(object);
    PDRIVER_OBJECT driver = device->DriverObject;
    std::free(object);
    void (*unload)(PDRIVER_OBJECT) = nullptr;
    {
        std::lock_guard<std::mutex> guard(stack_lock());
        Lifetime& lifetime = lifetimes()[driver];
        // A zero count without a recorded unload leaves the entry in place with zero devices.
        if (--lifetime.devices == 0 && lifetime.unload) {
            unload = lifetime.unload;
            lifetimes().erase(driver);
        }
    }
    if (unload)
        unload(driver);
}

// Walks a pointer to each link so the list head and an inner entry are unlinked the same way. A
// device not on the list leaves the list unchanged.
void unlink_from_driver(PDEVICE_OBJECT device) {
    PDEVICE_OBJECT* link = &device->DriverObject->DeviceObject;
    while (*link && *link != device)
        link = &(*link)->NextDevice;
    if (*link)
        *link = device->NextDevice;
}

// Callers hold stack_lock, so the chain cannot change during the walk.
PDEVICE_OBJECT top_of(PDEVICE_OBJECT device) {
    while (device->AttachedDevice)
        device = device->AttachedDevice;
    return device;
}

} // namespace

namespace wdm {

// Runs unload at once if the driver has no device objects left. Otherwise it records unload for
// the last free_device to run.
void when_devices_freed(PDRIVER_OBJECT driver, void (*unload)(PDRIVER_OBJECT)) {
    {
        std::lock_guard<std::mutex> guard(stack_lock());
        auto found = lifetimes().find(driver);
        if (found != lifetimes().end() && found->second.devices) {
            found->second.unload = unload;
            return;
        }
        // A leftover entry with zero devices is dropped, so a later IoCreateDevice for the same
        // driver starts without a stale unload.
        lifetimes().erase(driver);
    }
    unload(driver);
}

} // namespace wdm

extern "C" {

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driver, ULONG extension_size, PUNICODE_STRING name,
                        DEVICE_TYPE type, ULONG characteristics, BOOLEAN exclusive,
                        PDEVICE_OBJECT* device) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "IoCreateDevice");
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_CREATE_DEVICE, &status))
        return status;
    // With the head rounded up, the extension of a 0-byte or any other size begins on an
    // extension_alignment boundary relative to the block.
    const size_t head = aligned(sizeof(DEVICE_OBJECT));
    auto* created = static_cast<PDEVICE_OBJECT>(std::calloc(1, head + extension_size));
    if (!created)
        return STATUS_INSUFFICIENT_RESOURCES;
    // The name is claimed before any other state is set. On a collision only the block needs
    // freeing, and the driver's list and count are untouched.
    if (name && !wdm::name_add_device(wdm::narrow(name), created)) {
        std::free(created);
        return STATUS_OBJECT_NAME_COLLISION;
    }
    created->Type = 3;
    created->Size = static_cast<USHORT>(sizeof(DEVICE_OBJECT) + extension_size);
    created->DriverObject = driver;
    created->Flags =
        DO_DEVICE_INITIALIZING | (exclusive ? DO_EXCLUSIVE : 0) | (name ? DO_DEVICE_HAS_NAME : 0);
    created->Characteristics = characteristics;
    // An extension_size of 0 gives a NULL DeviceExtension rather than a pointer to the padding.
    created->DeviceExtension = extension_size ? reinterpret_cast<char*>(created) + head : nullptr;
    created->DeviceType = type;
    created->StackSize = 1;
    KeInitializeSpinLock(&created->DeviceQueue.Lock);
    InitializeListHead(&created->DeviceQueue.DeviceListHead);
    created->NextDevice = driver->DeviceObject;
    driver->DeviceObject = created;
    {
        std::lock_guard<std::mutex> guard(stack_lock());
        // Each device counts once here and is uncounted once in free_device. A deferred unload
        // waits for this count.
        ++lifetimes()[driver].devices;
    }
    wdm::object_register(created, free_device);
    *device = created;
    return STATUS_SUCCESS;
}

// The name and the driver-list link go at once, but the memory stays until the last reference is
// dropped. References such as an open file object's keep the device alive for the file's close
// request.
void IoDeleteDevice(PDEVICE_OBJECT device) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "IoDeleteDevice");
    if (device->AttachedDevice)
        wdm::bugcheck("IoDeleteDevice of a device that still has a device attached above it");
    wdm::name_remove_device(device);
    unlink_from_driver(device);
    ObDereferenceObject(device);
}

// The source goes on top of target's whole stack, not directly on target, and the device it landed
// on is returned. Its StackSize is one more than that device's: a top with StackSize 2 gives
// source 3, enough locations for an IRP sent to the new top.
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT source, PDEVICE_OBJECT target) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "IoAttachDeviceToDeviceStack");
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_ATTACH, &status))
        return nullptr;
    std::lock_guard<std::mutex> guard(stack_lock());
    PDEVICE_OBJECT top = top_of(target);
    top->AttachedDevice = source;
    source->LowerDevice = top;
    source->StackSize = static_cast<CCHAR>(top->StackSize + 1);
    return top;
}

// Clears the link in both directions starting from the lower device. The device that was above
// keeps its StackSize.
void IoDetachDevice(PDEVICE_OBJECT target) {
    std::lock_guard<std::mutex> guard(stack_lock());
    if (PDEVICE_OBJECT above = target->AttachedDevice)
        above->LowerDevice = nullptr;
    target->AttachedDevice = nullptr;
}

// The top is found and referenced under one hold of stack_lock, so no attach can slip in between.
// The caller must drop the reference with ObDereferenceObject.
PDEVICE_OBJECT IoGetAttachedDeviceReference(PDEVICE_OBJECT device) {
    std::lock_guard<std::mutex> guard(stack_lock());
    PDEVICE_OBJECT top = top_of(device);
    ObReferenceObject(top);
    return top;
}

} // extern "C"
