// The object namespace: named devices and symbolic links, compared without regard to case.
#include <map>

#include "wdm_internal.hpp"

namespace {

// devices is keyed by the lower-cased device name. Both maps share one mutex, and the structure is
// allocated once and never destroyed.
struct Names {
    std::mutex lock;
    std::map<std::string, PDEVICE_OBJECT> devices;
    std::map<std::string, std::string> links; // lower-case link -> target as given
};

Names& names() {
    static Names& n = *new Names;
    return n;
}

} // namespace

namespace wdm {

bool name_add_device(const std::string& name, PDEVICE_OBJECT device) {
    Names& n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    // emplace does not replace an existing key. "\\Device\\Foo" followed by "\\device\\FOO"
    // returns false and keeps the first device.
    return n.devices.emplace(lower(name), device).second;
}

void name_remove_device(PDEVICE_OBJECT device) {
    Names& n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    // Searched by pointer, since a device does not keep its name. An unnamed device matches
    // nothing, and at most one entry is removed.
    for (auto it = n.devices.begin(); it != n.devices.end(); ++it) {
        if (it->second == device) {
            n.devices.erase(it);
            return;
        }
    }
}

} // namespace wdm

extern "C" {

NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING target) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "IoCreateSymbolicLink");
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_CREATE_LINK, &status))
        return status;
    Names& n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    // The link is stored lower-cased, while the target is kept as given and lower-cased only at
    // lookup.
    if (!n.links.emplace(wdm::lower(wdm::narrow(link)), wdm::narrow(target)).second)
        return STATUS_OBJECT_NAME_COLLISION;
    return STATUS_SUCCESS;
}

NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING link) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "IoDeleteSymbolicLink");
    Names& n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    return n.links.erase(wdm::lower(wdm::narrow(link))) ? STATUS_SUCCESS
                                                        : STATUS_OBJECT_NAME_NOT_FOUND;
}

const char* wdm_link_target(const char* link) {
    Names& n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    auto found = n.links.find(wdm::lower(link));
    // The pointer is into the map's string, valid only until that link is deleted.
    return found == n.links.end() ? nullptr : found->second.c_str();
}

// Resolves one level only: a link whose target is itself a link is not followed further. An
// unknown name is looked up as a device name directly.
PDEVICE_OBJECT wdm_lookup_device(const char* name) {
    std::string target = name;
    if (const char* linked = wdm_link_target(name))
        target = linked;
    Names& n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    auto found = n.devices.find(wdm::lower(target));
    return found == n.devices.end() ? nullptr : found->second;
}

} // extern "C"
