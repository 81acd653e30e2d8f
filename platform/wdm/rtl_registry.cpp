// The registry table that RtlQueryRegistryValues reads; the host or a test fills it.
#include <cstring>
#include <map>

#include "wdm_internal.hpp"

namespace {

using Values = std::map<std::string, uint32_t>; // lower-case value name -> REG_DWORD data

// Keys map to their DWORD values, and one lock guards both levels of the map.
struct Registry {
    std::mutex lock;
    std::map<std::string, Values> keys; // lower-case absolute key path
};

Registry& registry() {
    // Allocated once and never destroyed, so threads still running at process exit find it intact.
    static Registry& r = *new Registry;
    return r;
}

// Handles only direct queries that have both a name and a destination. For a missing value,
// REQUIRED fails the query; otherwise a REG_DWORD default of at least four bytes is copied. With
// neither, EntryContext is left as it was and the entry succeeds.
NTSTATUS query_entry(const Values& values, const RTL_QUERY_REGISTRY_TABLE& entry) {
    if (!(entry.Flags & RTL_QUERY_REGISTRY_DIRECT) || !entry.Name || !entry.EntryContext)
        return STATUS_INVALID_PARAMETER;
    // Value names match without regard to ASCII case.
    auto found = values.find(wdm::lower(wdm::narrow(entry.Name)));
    if (found != values.end()) {
        ULONG data = found->second;
        std::memcpy(entry.EntryContext, &data, sizeof data);
        return STATUS_SUCCESS;
    }
    if (entry.Flags & RTL_QUERY_REGISTRY_REQUIRED)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    if (entry.DefaultType == REG_DWORD && entry.DefaultData && entry.DefaultLength >= sizeof(ULONG))
        std::memcpy(entry.EntryContext, entry.DefaultData, sizeof(ULONG));
    return STATUS_SUCCESS;
}

} // namespace

namespace wdm {
void registry_reset() {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().keys.clear();
}
} // namespace wdm

extern "C" {

void wdm_registry_create_key(const char* key) {
    std::lock_guard<std::mutex> guard(registry().lock);
    // operator[] creates an empty key when it is absent and leaves an existing key's values alone.
    registry().keys[wdm::lower(key)];
}

void wdm_registry_set_dword(const char* key, const char* name, uint32_t value) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().keys[wdm::lower(key)][wdm::lower(name)] = value;
}

void wdm_registry_delete_key(const char* key) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().keys.erase(wdm::lower(key));
}

NTSTATUS RtlQueryRegistryValues(ULONG relative_to, PCWSTR path, PRTL_QUERY_REGISTRY_TABLE table,
                                PVOID, PVOID) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "RtlQueryRegistryValues");
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_REGISTRY, &status))
        return status;
    // Only absolute paths are accepted, with or without the OPTIONAL flag.
    if ((relative_to & ~RTL_REGISTRY_OPTIONAL) != RTL_REGISTRY_ABSOLUTE)
        return STATUS_INVALID_PARAMETER;
    Values values;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        auto found = registry().keys.find(wdm::lower(wdm::narrow(path)));
        if (found == registry().keys.end())
            return (relative_to & RTL_REGISTRY_OPTIONAL) ? STATUS_SUCCESS
                                                         : STATUS_OBJECT_NAME_NOT_FOUND;
        // The values are copied so the entries below are filled without holding the lock.
        values = found->second;
    }
    // The table ends at the first entry with neither a routine nor a name. The first failing entry
    // stops the walk, and destinations of earlier entries stay written.
    for (PRTL_QUERY_REGISTRY_TABLE entry = table; entry->QueryRoutine || entry->Name; ++entry) {
        status = query_entry(values, *entry);
        if (!NT_SUCCESS(status))
            return status;
    }
    return STATUS_SUCCESS;
}

} // extern "C"
