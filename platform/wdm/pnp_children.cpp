// The PnP manager's side of enumerated children: the queries a new child answers, the passes
// over bus relations that a driver reported as changed, and the removal of children gone.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "wdm_children.h"
#include "wdm_disk.h"
#include "wdm_internal.hpp"
#include "wdm_pnp.h"

namespace {

constexpr LCID english = 0x409;

struct Children {
    std::mutex lock;
    // The children of each PDO, in the order they were kept by the last pass.
    std::map<PDEVICE_OBJECT, std::vector<wdm_child>> of;
    LCID locale = english;
    unsigned passes_due_at = 0; // the invalidation count the last pass answered
};

Children& children() {
    static Children& c = *new Children;
    return c;
}

template <class Fill>
NTSTATUS query(PDEVICE_OBJECT device, UCHAR minor, Fill fill, ULONG_PTR* information) {
    // STATUS_NOT_SUPPORTED is passed to allocate_for as the IRP's starting status. Information is
    // taken only on success, so a failed query yields 0 and callers see a null pointer.
    PIRP irp = wdm::allocate_for(device, IRP_MJ_PNP, minor, STATUS_NOT_SUPPORTED);
    fill(IoGetNextIrpStackLocation(irp));
    const NTSTATUS status = wdm::send_and_wait(device, irp);
    *information = NT_SUCCESS(status) ? irp->IoStatus.Information : 0;
    IoFreeIrp(irp);
    return status;
}

// Encodes one UTF-16 unit as 1 to 3 bytes. For example, 0xE9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, unsigned c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of a pool buffer the child returned, which the PnP manager then frees.
std::string take_text(PWCHAR text) {
    // A null buffer, as returned by a failed query, gives an empty string.
    std::string out;
    if (!text)
        return out;
    for (const WCHAR* c = text; *c; ++c)
        append_utf8(out, *c);
    ExFreePool(text);
    return out;
}

void copy_text(char* to, size_t size, const std::string& text) {
    // Truncates to size - 1 bytes and always terminates the string.
    std::snprintf(to, size, "%s", text.c_str());
}

// A failed query leaves its field empty. The description uses the locale passed in.
wdm_child identify(PDEVICE_OBJECT device, LCID locale) {
    wdm_child c{};
    c.device = device;
    PWCHAR text = nullptr;
    wdm_pnp_query_id(device, BusQueryDeviceID, &text);
    copy_text(c.device_id, sizeof c.device_id, take_text(text));
    text = nullptr;
    wdm_pnp_query_id(device, BusQueryInstanceID, &text);
    copy_text(c.instance_id, sizeof c.instance_id, take_text(text));
    text = nullptr;
    wdm_pnp_query_text(device, DeviceTextDescription, locale, &text);
    copy_text(c.description, sizeof c.description, take_text(text));
    return c;
}

// Identifies, starts and (a disk) claims a new child; false when it does not start.
bool bring_up(wdm_child& c) {
    // The hardware ID list is fetched and discarded. The capabilities start as all zero, with
    // Address and UINumber marked unknown by setting all bits.
    PWCHAR ids = nullptr;
    if (NT_SUCCESS(wdm_pnp_query_id(c.device, BusQueryHardwareIDs, &ids)))
        ExFreePool(ids);
    DEVICE_CAPABILITIES caps;
    std::memset(&caps, 0, sizeof caps);
    caps.Size = sizeof caps;
    caps.Version = 1;
    caps.Address = caps.UINumber = 0xFFFFFFFFu;
    // A failure here or at start returns false, and wdm_pnp_enumerate then drops the reference it
    // took.
    if (!NT_SUCCESS(wdm_pnp_query_capabilities(c.device, &caps)))
        return false;
    if (!NT_SUCCESS(wdm_pnp_send(c.device, IRP_MN_START_DEVICE)))
        return false;
    if (c.device->DeviceType == FILE_DEVICE_DISK)
        wdm_disk_claim(c.device, &c.disk);
    return true;
}

void take_down(wdm_child& c) {
    // The disk claim is released before the removal IRPs. Their statuses are ignored, and the last
    // step drops the reference taken when the child was brought up.
    wdm_disk_release(c.disk);
    c.disk = nullptr;
    wdm_pnp_send(c.device, IRP_MN_SURPRISE_REMOVAL);
    wdm_pnp_send(c.device, IRP_MN_REMOVE_DEVICE);
    ObDereferenceObject(c.device);
}

bool listed(PDEVICE_RELATIONS relations, PDEVICE_OBJECT device) {
    // A null relations list counts as empty.
    for (ULONG i = 0; relations && i < relations->Count; ++i)
        if (relations->Objects[i] == device)
            return true;
    return false;
}

// The PnP manager's requests go out without its lock held: the driver's answers may wait.
std::vector<wdm_child> known(PDEVICE_OBJECT pdo) {
    std::lock_guard<std::mutex> guard(children().lock);
    // Returns a copy. operator[] adds an empty entry for a PDO not seen before.
    return children().of[pdo];
}

void keep(PDEVICE_OBJECT pdo, std::vector<wdm_child> list) {
    std::lock_guard<std::mutex> guard(children().lock);
    children().of[pdo] = std::move(list);
}

LCID locale() {
    std::lock_guard<std::mutex> guard(children().lock);
    return children().locale;
}

} // namespace

namespace wdm {

void children_reset() {
    std::lock_guard<std::mutex> guard(children().lock);
    children().of.clear();
    children().locale = english;
    children().passes_due_at = 0;
}

} // namespace wdm

extern "C" {

NTSTATUS wdm_pnp_query_id(PDEVICE_OBJECT device, BUS_QUERY_ID_TYPE type, PWCHAR* text) {
    ULONG_PTR information = 0;
    const NTSTATUS status = query(
        device, IRP_MN_QUERY_ID, [&](PIO_STACK_LOCATION s) { s->Parameters.QueryId.IdType = type; },
        &information);
    *text = reinterpret_cast<PWCHAR>(information);
    return status;
}

NTSTATUS wdm_pnp_query_text(PDEVICE_OBJECT device, DEVICE_TEXT_TYPE type, LCID locale,
                            PWCHAR* text) {
    ULONG_PTR information = 0;
    const NTSTATUS status = query(
        device, IRP_MN_QUERY_DEVICE_TEXT,
        [&](PIO_STACK_LOCATION s) {
            s->Parameters.QueryDeviceText.DeviceTextType = type;
            s->Parameters.QueryDeviceText.LocaleId = locale;
        },
        &information);
    *text = reinterpret_cast<PWCHAR>(information);
    return status;
}

NTSTATUS wdm_pnp_query_capabilities(PDEVICE_OBJECT device, PDEVICE_CAPABILITIES caps) {
    ULONG_PTR information = 0;
    return query(
        device, IRP_MN_QUERY_CAPABILITIES,
        [&](PIO_STACK_LOCATION s) { s->Parameters.DeviceCapabilities.Capabilities = caps; },
        &information);
}

void wdm_pnp_set_locale(LCID id) {
    std::lock_guard<std::mutex> guard(children().lock);
    children().locale = id;
}

unsigned wdm_pnp_enumerate(PDEVICE_OBJECT pdo) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "wdm_pnp_enumerate");
    // Kept children keep their order, children that are no longer listed are taken down, and new
    // ones are appended. For example, with {A,B} before and relations {B,C}, A goes, C is brought
    // up, and 2 is returned for {B,C}.
    std::vector<wdm_child> before = known(pdo);
    PDEVICE_RELATIONS relations = nullptr;
    // A failed query changes nothing and returns the old count.
    if (!NT_SUCCESS(wdm_pnp_query_relations(pdo, BusRelations, &relations)))
        return static_cast<unsigned>(before.size());
    std::vector<wdm_child> after;
    for (wdm_child& c : before) {
        if (listed(relations, c.device))
            after.push_back(c);
        else
            take_down(c);
    }
    for (ULONG i = 0; relations && i < relations->Count; ++i) {
        PDEVICE_OBJECT device = relations->Objects[i];
        auto same = [&](const wdm_child& c) { return c.device == device; };
        if (std::any_of(after.begin(), after.end(), same))
            continue;
        wdm_child c = identify(device, locale());
        // The relations list holds its own references, which wdm_pnp_free_relations drops. Each
        // child that is kept therefore needs one more reference.
        ObReferenceObject(device);
        if (bring_up(c))
            after.push_back(c);
        else
            ObDereferenceObject(device);
    }
    wdm_pnp_free_relations(relations);
    keep(pdo, after);
    return static_cast<unsigned>(after.size());
}

void wdm_pnp_run(PDEVICE_OBJECT pdo) {
    for (;;) {
        // Passes repeat until the invalidation count matches the last one answered. For example,
        // if a driver moves the count from 2 to 3 during the pass for 2, one more pass runs.
        wdm_settle();
        const unsigned invalidated = wdm_relations_invalidated();
        {
            std::lock_guard<std::mutex> guard(children().lock);
            if (invalidated == children().passes_due_at)
                return;
            children().passes_due_at = invalidated;
        }
        wdm_pnp_enumerate(pdo);
    }
}

void wdm_pnp_remove_children(PDEVICE_OBJECT pdo) {
    // Works on a copy, so take_down runs without the lock. The list is then emptied.
    for (wdm_child& c : known(pdo))
        take_down(c);
    keep(pdo, {});
}

const struct wdm_child* wdm_pnp_child(PDEVICE_OBJECT pdo, unsigned i) {
    std::lock_guard<std::mutex> guard(children().lock);
    auto found = children().of.find(pdo);
    if (found == children().of.end() || i >= found->second.size())
        return nullptr;
    // The pointer into the stored list is valid until the next keep for this PDO.
    return &found->second[i];
}

} // extern "C"
