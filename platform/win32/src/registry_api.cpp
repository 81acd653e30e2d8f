// RegOpenKeyExA, RegQueryValueExA, RegCloseKey, RegLoadKeyA and RegUnLoadKeyA over the PC's
// mount table and hive files.
#include "file_changes.hpp"
#include "pc.hpp"
#include "registry_calls.hpp"
#include "registry_store.hpp"
#include "win32_testing.hpp"

#include "windows.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <utility>

// Each handle that RegOpenKeyExA hands out points to one of these on the heap; it counts as a
// handle only while it is in open_handles, and RegCloseKey or a reset deletes it.
struct win32_registry_key {
    std::string path; // full path with links followed, letter case as opened
    // The access asked for at open; calls that need particular rights compare it against them.
    REGSAM access;
};

namespace {

struct RootKey {
    HKEY handle;
    const char* name;
};

// The predefined keys are fixed handle values, never allocated and never put in open_handles;
// root_name recognises them by value alone.
const RootKey ROOT_KEYS[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},   {HKEY_USERS, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
};

// Membership in handles is what makes a key handle valid, so a value never handed out, or one
// already closed, is rejected before it is dereferenced.
struct OpenHandles {
    std::mutex lock;
    std::unordered_set<HKEY> handles;
};

// Built on first use, so the on_reset registration during static initialisation and any early call
// find it formed.
OpenHandles& open_handles() {
    static OpenHandles instance;
    return instance;
}

// A reset stands for a new process, which holds no keys open.
const bool forget_on_reset = (win32::on_reset([] {
                                  std::lock_guard<std::mutex> guard(open_handles().lock);
                                  // Every key still open is deleted; afterwards its handle is no
                                  // longer in the set, so later calls reject it.
                                  for (HKEY handle : open_handles().handles)
                                      delete handle;
                                  open_handles().handles.clear();
                              }),
                              true);

// The name of a predefined root key; none for any other handle.
const char* root_name(HKEY hkey) {
    for (const RootKey& root : ROOT_KEYS)
        if (root.handle == hkey)
            return root.name;
    return nullptr;
}

// Takes a handle this process opened out of the open ones, with the path it stood for.
bool close_handle(HKEY hkey, std::string& path) {
    std::lock_guard<std::mutex> guard(open_handles().lock);
    // A handle not in the set, such as one closed a second time, fails here without being
    // dereferenced or freed again.
    if (!open_handles().handles.erase(hkey))
        return false;
    // The path is moved out before the delete so that the caller can record which key was closed.
    path = std::move(hkey->path);
    delete hkey;
    return true;
}

// Decides by registry_path_within whether any open key lies in the mounted key; RegUnLoadKeyA
// refuses to unmount while one does.
bool any_handle_within(const std::string& path) {
    std::lock_guard<std::mutex> guard(open_handles().lock);
    for (HKEY handle : open_handles().handles)
        if (registry_path_within(handle->path, path))
            return true;
    return false;
}

std::string text_or_empty(LPCSTR text) {
    return text ? text : "";
}

// With no size, passing a data buffer is an invalid parameter and asking only for the type
// succeeds. Otherwise *size always receives the value's byte count, so a caller with 4 bytes for
// an 8-byte value gets ERROR_MORE_DATA and *size 8 to retry with; a null data buffer is a plain
// size query.
long copy_value(const HiveValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (type)
        *type = value.type;
    if (!size)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD available = *size;
    *size = static_cast<DWORD>(value.data.size());
    if (!data)
        return ERROR_SUCCESS;
    if (available < value.data.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, value.data.data(), value.data.size());
    return ERROR_SUCCESS;
}

bool privileges_enabled() {
    // Loading and unloading a hive both need the backup and the restore privilege enabled.
    return win32::privilege_enabled(SE_BACKUP_NAME) && win32::privilege_enabled(SE_RESTORE_NAME);
}

// The key a hive is mounted at: a single name directly below HKEY_USERS or HKEY_LOCAL_MACHINE.
long mount_key(HKEY hkey, LPCSTR subkey, std::string& key) {
    // Only these two roots take mounts, and only as one name: HKEY_USERS with "Temp" gives the key
    // Temp below HKEY_USERS, while an empty name or "A\B" is refused.
    if (hkey != HKEY_USERS && hkey != HKEY_LOCAL_MACHINE)
        return ERROR_INVALID_PARAMETER;
    std::string name = text_or_empty(subkey);
    if (name.empty() || name.find('\\') != std::string::npos)
        return ERROR_INVALID_PARAMETER;
    // For a predefined root this always succeeds and gives its name.
    registry_handle_path(hkey, key);
    key = registry_join(key, name);
    return ERROR_SUCCESS;
}

// The whole file is read only to classify it; the parsed root is dropped, and host is handed on
// for the sharing check in mount_hive.
long check_hive_file(const std::string& hive, std::string& host) {
    host = registry_hive_host_path(hive);
    HiveKey root;
    switch (read_hive_file(host, root)) {
    case HiveFileStatus::missing:
        return ERROR_FILE_NOT_FOUND;
    case HiveFileStatus::not_a_hive:
        return ERROR_BADDB;
    case HiveFileStatus::ok:
        break;
    }
    return ERROR_SUCCESS;
}

bool same_host_file(const std::string& a, const std::string& b) {
    // Compares file identity rather than names, so two spellings of one file count as the same;
    // any error, such as a file that is missing, counts as different.
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

// Changes the PC's mount table (see update_registry_mounts): the next lookup of any thread sees
// what was written.
bool change_mounts(const std::function<bool(RegistryMountTable&)>& change) {
    const bool written = update_registry_mounts(registry_machine_dir(), change);
    // The change is noted even when the callback declined and nothing was written.
    win32::note_file_change();
    return written;
}

long mount_hive(const std::string& key, const std::string& hive, const std::string& host) {
    long error = ERROR_SUCCESS;
    bool written = change_mounts([&](RegistryMountTable& table) {
        // Returning false leaves the table unwritten, and error tells the caller why.
        if (table.find_mount(key)) {
            error = ERROR_ALREADY_EXISTS;
            return false;
        }
        // One host file is mounted at one key at most: a second key for the same hive file is a
        // sharing violation.
        for (const RegistryMount& mount : table.mounts)
            if (same_host_file(registry_hive_host_path(mount.hive), host)) {
                error = ERROR_SHARING_VIOLATION;
                return false;
            }
        table.mounts.push_back({key, hive});
        return true;
    });
    // With no error set, false from update_registry_mounts means the table could not be written,
    // which becomes ERROR_CANTWRITE.
    return error != ERROR_SUCCESS ? error : written ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

} // namespace

bool registry_handle_path(HKEY hkey, std::string& path, REGSAM* access) {
    // Predefined roots are checked first and report every access, since they are never in the set.
    if (const char* root = root_name(hkey)) {
        path = root;
        if (access)
            *access = KEY_ALL_ACCESS;
        return true;
    }
    std::lock_guard<std::mutex> guard(open_handles().lock);
    if (!open_handles().handles.count(hkey))
        return false;
    path = hkey->path;
    if (access)
        *access = hkey->access;
    return true;
}

long registry_handle_lookup(HKEY hkey, std::string& path, RegistryKeyLookup& lookup) {
    if (!registry_handle_path(hkey, path))
        return ERROR_INVALID_HANDLE;
    lookup = registry_lookup(path);
    return lookup.error == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : lookup.error;
}

extern "C" LONG WINAPI RegOpenKeyExA(HKEY hkey, LPCSTR subkey, DWORD, REGSAM access, PHKEY result) {
    // Every exit passes through registry_record, so each call, failing or not, is recorded once
    // recording is on.
    RegistryCall call{"RegOpenKeyExA", "", text_or_empty(subkey), access, 0};
    // An injected fault wins over any argument check, even a null result pointer.
    if ((call.result = registry_injected_fault(call.function.c_str())))
        return registry_record(call);
    std::string base;
    // A null result pointer is reported as an invalid parameter whatever the handle is.
    if (!result || !registry_handle_path(hkey, base)) {
        call.result = result ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER;
        return registry_record(call);
    }
    call.key = registry_join(base, call.argument);
    // One lookup follows the links and finds the key: the PC's files are looked at once.
    RegistryKeyLookup lookup = registry_lookup(call.key);
    call.result = lookup.error;
    if (call.result == ERROR_SUCCESS) {
        // The handle keeps the lookup's path with links followed, so later calls on it look up the
        // target directly; opening one key twice gives two handles, each needing its own close.
        HKEY opened = new win32_registry_key{std::move(lookup.path), access};
        std::lock_guard<std::mutex> guard(open_handles().lock);
        open_handles().handles.insert(opened);
        *result = opened;
    }
    return registry_record(call);
}

extern "C" LONG WINAPI RegQueryValueExA(HKEY hkey, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                        LPBYTE data, LPDWORD size) {
    RegistryCall call{"RegQueryValueExA", "", text_or_empty(name), 0, 0};
    if ((call.result = registry_injected_fault(call.function.c_str())))
        return registry_record(call);
    // reserved must be null; any other pointer fails before the handle is looked at.
    if (reserved) {
        call.result = ERROR_INVALID_PARAMETER;
        return registry_record(call);
    }
    RegistryKeyLookup lookup;
    if ((call.result = registry_handle_lookup(hkey, call.key, lookup)) != ERROR_SUCCESS)
        return registry_record(call);
    const HiveValue* value = lookup.key->find_value(call.argument);
    call.result = value ? copy_value(*value, type, data, size) : ERROR_FILE_NOT_FOUND;
    return registry_record(call);
}

extern "C" LONG WINAPI RegCloseKey(HKEY hkey) {
    RegistryCall call{"RegCloseKey", "", "", 0, ERROR_SUCCESS};
    // Closing a predefined root succeeds and only records its name; nothing is freed.
    if (const char* root = root_name(hkey))
        call.key = root;
    else if (!close_handle(hkey, call.key))
        call.result = ERROR_INVALID_HANDLE;
    return registry_record(call);
}

extern "C" LONG WINAPI RegLoadKeyA(HKEY hkey, LPCSTR subkey, LPCSTR file) {
    RegistryCall call{"RegLoadKeyA", "", text_or_empty(file), 0, 0};
    if ((call.result = registry_injected_fault(call.function.c_str())))
        return registry_record(call);
    // The key is checked before the privileges, so a bad root or name reports
    // ERROR_INVALID_PARAMETER even without them.
    if ((call.result = mount_key(hkey, subkey, call.key)) != ERROR_SUCCESS)
        return registry_record(call);
    if (!privileges_enabled()) {
        call.result = ERROR_PRIVILEGE_NOT_HELD;
        return registry_record(call);
    }
    char full[MAX_PATH];
    // GetFullPathNameA returns 0 on failure and, when the buffer is too small, the size it needs,
    // so a length of MAX_PATH or more means the path did not fit.
    DWORD length = GetFullPathNameA(call.argument.c_str(), sizeof full, full, nullptr);
    if (call.argument.empty() || length == 0 || length >= sizeof full) {
        call.result = ERROR_INVALID_PARAMETER;
        return registry_record(call);
    }
    std::string host;
    // The file must be a readable hive before the table is touched, so a missing file or a
    // non-hive never gets a mount.
    if ((call.result = check_hive_file(full, host)) == ERROR_SUCCESS)
        call.result = mount_hive(call.key, full, host);
    return registry_record(call);
}

extern "C" LONG WINAPI RegUnLoadKeyA(HKEY hkey, LPCSTR subkey) {
    RegistryCall call{"RegUnLoadKeyA", "", "", 0, 0};
    if ((call.result = registry_injected_fault(call.function.c_str())))
        return registry_record(call);
    if ((call.result = mount_key(hkey, subkey, call.key)) != ERROR_SUCCESS)
        return registry_record(call);
    if (!privileges_enabled()) {
        call.result = ERROR_PRIVILEGE_NOT_HELD;
        return registry_record(call);
    }
    // A hive stays mounted while this process holds a key of it open.
    if (any_handle_within(call.key)) {
        call.result = ERROR_ACCESS_DENIED;
        return registry_record(call);
    }
    long error = ERROR_SUCCESS;
    // remove_mount failing means nothing was mounted at that key, which is reported as
    // ERROR_INVALID_PARAMETER.
    bool written = change_mounts([&](RegistryMountTable& table) {
        if (!table.remove_mount(call.key))
            error = ERROR_INVALID_PARAMETER;
        return error == ERROR_SUCCESS;
    });
    call.result = error != ERROR_SUCCESS ? error : written ? ERROR_SUCCESS : ERROR_CANTWRITE;
    return registry_record(call);
}

// Counts the handles opened and not yet closed or dropped by a reset; predefined roots never
// count.
size_t registry_open_handles() {
    std::lock_guard<std::mutex> guard(open_handles().lock);
    return open_handles().handles.size();
}
