// The user-mode gateway: boots the kernel stand-in with the tavrel driver bound to a card and
// lets user-mode code open the driver's device and send it control requests.
#include "wdm_host.h"

#include <mutex>
#include <set>
#include <string>

#include "card_model.h"
#include "tavrel_driver.h"
#include "wdm_children.h"
#include "wdm_disk.h"
#include "wdm_host_sim.h"
#include "wdm_pnp.h"
#include "wdm_sim.h"

namespace {

// Processor-side port bases of the two ranges. bind_card maps the card's register windows here,
// and the default resources report the same bases, so the driver's translated ports land on the
// mapped windows.
constexpr ULONG ctrl_port_base = 0xD000;
constexpr ULONG sd_port_base = 0xD100;
// The processor vector that the card's interrupt line drives; bind_card, card_line and unbind_card
// set its level, and the default resources translate to it.
constexpr ULONG irq_vector = 0x81;
// Where the card's ranges and interrupt sit on the PCI bus, before the host bridge and the
// interrupt controller move them to the processor's ports and vector.
constexpr uint32_t ctrl_bus_base = 0x1000;
constexpr uint32_t sd_bus_base = 0x1100;
constexpr ULONG irq_line = 11;

// A control handle has a file open on the card's device; a disk handle refers to the child's
// disk. Both are NULL once the driver has gone.
struct Handle {
    PFILE_OBJECT file;
    PDEVICE_OBJECT device;
    // Distinguishes a disk handle from a control handle even after release has cleared both
    // pointers, so with_disk still refuses a control handle.
    bool disk;
};

// The single gateway state. lock guards every field, and a non-null card marks a started host,
// which makes wdm_host_start refuse a second start.
struct Host {
    std::mutex lock;
    struct card* card = nullptr;
    PDRIVER_OBJECT driver = nullptr;
    PDEVICE_OBJECT pdo = nullptr;
    // Every Handle handed out and not yet closed. live() checks membership by pointer value, so a
    // closed or foreign pointer is refused before any use.
    std::set<Handle*> handles;
    // Starts as the default set; wdm_host_set_resources replaces it for the next start.
    wdm_pci_resources resources = wdm_host_default_resources();
};

Host& host() {
    // Allocated once and never destroyed, so the state stays usable even during static destruction
    // of other units.
    static Host& h = *new Host;
    return h;
}

uint16_t ctrl_read(void* card, uint16_t offset) {
    return card_ctrl_read16(static_cast<struct card*>(card), offset);
}
void ctrl_write(void* card, uint16_t offset, uint16_t value) {
    card_ctrl_write16(static_cast<struct card*>(card), offset, value);
}
void ctrl_write32(void* card, uint16_t offset, uint32_t value) {
    card_ctrl_write32(static_cast<struct card*>(card), offset, value);
}
uint32_t sd_read(void* card, uint16_t offset) {
    return card_sd_read32(static_cast<struct card*>(card), offset);
}
void sd_write(void* card, uint16_t offset, uint32_t value) {
    card_sd_write32(static_cast<struct card*>(card), offset, value);
}

// Forwards the card's interrupt level to the vector and ignores the context, which bind_card sets
// to nullptr.
void card_line(void*, int level) {
    wdm_interrupt_line_set(irq_vector, level);
}

void bind_card(struct card* card) {
    // The function types put 16-bit reads and writes and a 32-bit write on the control range, and
    // only 32-bit access on the SD range; the null slots are widths a range does not serve.
    static const wdm_port_ops ctrl_ops = {ctrl_read, ctrl_write, nullptr, ctrl_write32};
    static const wdm_port_ops sd_ops = {nullptr, nullptr, sd_read, sd_write};
    wdm_port_map(ctrl_port_base, 256, &ctrl_ops, card);
    wdm_port_map(sd_port_base, 128, &sd_ops, card);
    card_set_irq_handler(card, card_line, nullptr);
    // Copies the card's current level, so an interrupt already pending at bind time shows on the
    // vector.
    wdm_interrupt_line_set(irq_vector, card_irq_line(card));
}

void unbind_card(struct card* card) {
    // The handler is detached before the line is lowered, so the card cannot raise it again
    // afterwards.
    card_set_irq_handler(card, nullptr, nullptr);
    wdm_interrupt_line_set(irq_vector, 0);
    wdm_port_unmap_all();
}

// Unloads what a start brought up; the device stack goes with a removal request.
void tear_down(Host& h, bool remove) {
    if (remove) {
        // The children's stacks go before the function's own device gets its removal request.
        wdm_pnp_remove_children(h.pdo);
        wdm_pnp_send(h.pdo, IRP_MN_REMOVE_DEVICE);
    }
    if (h.pdo)
        wdm_pnp_delete_pdo(h.pdo);
    if (h.driver)
        wdm_pnp_unload_driver(h.driver);
    // The card is always unbound, because wdm_host_start binds it before anything can fail.
    unbind_card(h.card);
    h.pdo = nullptr;
    h.driver = nullptr;
    h.card = nullptr;
}

bool live(Host& h, Handle* handle) {
    return h.handles.count(handle) != 0;
}

// Clears the pointers but leaves the Handle in the set. A later call on it then finds a live
// handle with nothing to use and gets INVALID_HANDLE or NO_SUCH_DEVICE, and wdm_host_close still
// frees it.
void release(Handle* handle) {
    if (handle->file)
        wdm_io_close(handle->file);
    if (handle->device)
        ObDereferenceObject(handle->device);
    handle->file = nullptr;
    handle->device = nullptr;
}

// The disk the class layer keeps for a child of the card's function, or NULL.
wdm_disk* child_disk(Host& h, PDEVICE_OBJECT device) {
    // Walks the children by index until wdm_pnp_child returns NULL. With device NULL, the first
    // child with a disk wins; otherwise only the child whose device matches counts.
    for (unsigned i = 0; const wdm_child* c = wdm_pnp_child(h.pdo, i); ++i)
        if (c->disk && (!device || c->device == device))
            return c->disk;
    return nullptr;
}

// Runs op on the disk of a handle under the host's lock, so that no pass of the PnP manager
// takes the disk away meanwhile.
template <class Op> int32_t with_disk(void* h, Op op) {
    Host& state = host();
    auto* handle = static_cast<Handle*>(h);
    std::lock_guard<std::mutex> guard(state.lock);
    if (!live(state, handle) || !handle->disk)
        return STATUS_INVALID_HANDLE;
    // A released disk handle has no device and gets NO_SUCH_DEVICE, as does one whose child no
    // longer has a disk.
    wdm_disk* disk = handle->device ? child_disk(state, handle->device) : nullptr;
    return disk ? op(disk) : STATUS_NO_SUCH_DEVICE;
}

} // namespace

extern "C" {

// Bus-side and processor-side positions of both ranges, plus a shared level-sensitive interrupt on
// irq_vector, matching what bind_card maps.
wdm_pci_resources wdm_host_default_resources(void) {
    wdm_pci_resources r{};
    r.port_count = 2;
    r.ports[0] = {ctrl_port_base, 256, ctrl_bus_base};
    r.ports[1] = {sd_port_base, 128, sd_bus_base};
    r.has_interrupt = 1;
    r.level = 5;
    r.vector = irq_vector;
    r.affinity = 1;
    r.share = CmResourceShareShared;
    r.flags = CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE;
    r.line = irq_line;
    return r;
}

void wdm_host_set_resources(const wdm_pci_resources* resources) {
    std::lock_guard<std::mutex> guard(host().lock);
    host().resources = *resources;
}

int wdm_host_start(struct card* card) {
    Host& h = host();
    std::lock_guard<std::mutex> guard(h.lock);
    // A second start while one is running fails without touching the first.
    if (h.card)
        return STATUS_UNSUCCESSFUL;
    h.card = card;
    // The card is bound before the driver loads, so DriverEntry and the device start already find
    // the ports and the interrupt in place.
    bind_card(card);
    NTSTATUS status = wdm_pnp_load_driver(DriverEntry, "tavrel", &h.driver);
    if (!NT_SUCCESS(status)) {
        tear_down(h, false);
        return status;
    }
    h.pdo = wdm_pnp_create_pdo();
    status = wdm_pnp_add_device(h.driver, h.pdo);
    if (!NT_SUCCESS(status)) {
        tear_down(h, false);
        return status;
    }
    status = wdm_pnp_start_device(h.pdo, &h.resources);
    if (!NT_SUCCESS(status)) {
        // A failed start passes true, because the device was added and needs its removal request.
        tear_down(h, true);
        return status;
    }
    // Enumerating after a successful start lets the PnP manager see the driver's children, such as
    // the card's disk.
    wdm_pnp_enumerate(h.pdo);
    return STATUS_SUCCESS;
}

void wdm_host_stop(void) {
    Host& h = host();
    std::lock_guard<std::mutex> guard(h.lock);
    if (!h.card)
        return;
    // The process's handles close before its driver goes, as they do when a process ends.
    for (Handle* handle : h.handles)
        release(handle);
    // A query-remove is sent before the removal in tear_down, following the PnP order for a
    // remove.
    wdm_pnp_send(h.pdo, IRP_MN_QUERY_REMOVE_DEVICE);
    tear_down(h, true);
}

void* wdm_host_open(const char* dos_name) {
    Host& h = host();
    std::lock_guard<std::mutex> guard(h.lock);
    // The lookup runs before the card check; if either is missing, the result is NULL and no
    // Handle is made.
    PDEVICE_OBJECT device = wdm_lookup_device((std::string("\\DosDevices\\") + dos_name).c_str());
    if (!h.card || !device)
        return nullptr;
    NTSTATUS status;
    PFILE_OBJECT file = wdm_io_open(device, &status);
    if (!file)
        return nullptr;
    // A control handle keeps only the file; its device stays NULL.
    auto* handle = new Handle{file, nullptr, false};
    h.handles.insert(handle);
    return handle;
}

int32_t wdm_host_device_io_control(void* h, uint32_t code, const void* in, uint32_t in_len,
                                   void* out, uint32_t out_len, uint32_t* information) {
    Host& state = host();
    auto* handle = static_cast<Handle*>(h);
    // A control handle's requests name its file; a disk handle's go to the disk device.
    PFILE_OBJECT file = nullptr;
    PDEVICE_OBJECT disk = nullptr;
    {
        // References are taken under the lock and the request runs outside it, so a long request
        // does not hold the lock while a close or stop can still release the handle.
        std::lock_guard<std::mutex> guard(state.lock);
        if (live(state, handle) && handle->file) {
            file = handle->file;
            ObReferenceObject(file);
        } else if (live(state, handle) && handle->disk && handle->device) {
            disk = handle->device;
            ObReferenceObject(disk);
        }
    }
    // information is zeroed before any failure return, so callers never see a stale count.
    if (information)
        *information = 0;
    if (!file && !disk)
        return STATUS_INVALID_HANDLE;
    ULONG returned = 0;
    const NTSTATUS status =
        file ? wdm_io_file_device_control(file, code, in, in_len, out, out_len, &returned)
             : wdm_io_device_control(disk, code, in, in_len, out, out_len, &returned);
    // Drops the reference taken above, whichever object it was.
    ObDereferenceObject(file ? static_cast<PVOID>(file) : static_cast<PVOID>(disk));
    if (information)
        *information = returned;
    return status;
}

void wdm_host_close(void* h) {
    Host& state = host();
    auto* handle = static_cast<Handle*>(h);
    std::lock_guard<std::mutex> guard(state.lock);
    // Unknown or already closed handles are ignored, so a second close does nothing.
    if (!live(state, handle))
        return;
    release(handle);
    state.handles.erase(handle);
    delete handle;
}

void wdm_host_settle(void) {
    Host& h = host();
    std::lock_guard<std::mutex> guard(h.lock);
    // Without a PDO, that is with no started host, there is nothing to settle.
    if (h.pdo)
        wdm_pnp_run(h.pdo);
}

void* wdm_host_open_disk(void) {
    Host& h = host();
    std::lock_guard<std::mutex> guard(h.lock);
    // Takes the first child that has a disk; NULL before a settle has let one appear, or after it
    // has gone.
    wdm_disk* disk = h.pdo ? child_disk(h, nullptr) : nullptr;
    if (!disk)
        return nullptr;
    PDEVICE_OBJECT device = wdm_disk_device(disk);
    // The handle holds its own reference to the disk's device, which release drops.
    ObReferenceObject(device);
    auto* handle = new Handle{nullptr, device, true};
    h.handles.insert(handle);
    return handle;
}

int32_t wdm_host_disk_length(void* h, uint64_t* bytes) {
    *bytes = 0;
    return with_disk(h, [&](wdm_disk* disk) {
        ULONGLONG length = 0;
        const NTSTATUS status = wdm_disk_length(disk, &length);
        *bytes = length;
        return status;
    });
}

int32_t wdm_host_disk_read(void* h, uint64_t offset, void* buffer, uint32_t length,
                           uint32_t* done) {
    *done = 0;
    return with_disk(h, [&](wdm_disk* disk) {
        ULONG moved = 0;
        const NTSTATUS status = wdm_disk_read(disk, offset, buffer, length, &moved);
        *done = moved;
        return status;
    });
}

int32_t wdm_host_disk_write(void* h, uint64_t offset, const void* buffer, uint32_t length,
                            uint32_t* done) {
    *done = 0;
    return with_disk(h, [&](wdm_disk* disk) {
        ULONG moved = 0;
        const NTSTATUS status = wdm_disk_write(disk, offset, buffer, length, &moved);
        *done = moved;
        return status;
    });
}

PDEVICE_OBJECT wdm_host_pdo(void) {
    std::lock_guard<std::mutex> guard(host().lock);
    return host().pdo;
}

} // extern "C"
