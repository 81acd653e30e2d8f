/*
 * Wraps the Win32 calls icregs makes: the Windows version, the system and profile directories,
 * privileges, and key lookups in the live registry or in a hive file mounted under HKEY_USERS.
 * Paths handed back are converted to CP866, the code page the list stores. Errors are told on
 * standard error and the caller gets an empty or false result, except get_user_profile_dir, which
 * throws.
 */
#include "registry_platform.h"

#include "code_page_text.h"
#include "list_error.h"
#include "messages.h"

#include <userenv.h>

#include <iostream>

// Defined outside the anonymous namespace because the header declares it extern.
const char HIVE_MOUNT_NAME[] = "$$$icregs$$$";

namespace {

void tell(const std::string& message) {
    std::cerr << message << std::endl;
}

std::string to_cp866(const std::string& ansi) {
    std::string cp866 = ansi;
    ansi_to_cp866(cp866, ansi);
    return cp866;
}

bool file_exists(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

// Enables one privilege alone; a lookup that fails is told and nothing is adjusted.
void enable_privilege(HANDLE token, const char* name) {
    // One privilege per call, so a failed privilege does not stop the other from being enabled.
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
        tell(message("Error: can't set up process privileges."));
        return;
    }
    // AdjustTokenPrivileges can return success while assigning nothing, reporting
    // ERROR_NOT_ALL_ASSIGNED only through GetLastError. Clearing the error first makes that check
    // reliable.
    SetLastError(ERROR_SUCCESS);
    AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr);
    if (GetLastError() != ERROR_SUCCESS)
        tell(message("Error: can't set up process privileges."));
}

// An open registry key, closed on every way out.
class OpenKey {
public:
    OpenKey(HKEY root, const std::string& subkey) {
        // On failure key_ is reset to null, so opened() reports false and the destructor closes
        // nothing.
        if (RegOpenKeyExA(root, subkey.c_str(), 0, registry_read_access(), &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~OpenKey() {
        if (key_)
            RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    bool opened() const { return key_ != nullptr; }
    bool has_value(const std::string& name) const {
        // Null buffers make the query test only whether the value exists. Callers must check
        // opened() first.
        return RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS;
    }

private:
    HKEY key_ = nullptr;
};

} // namespace

uint16_t get_windows_version() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return 0;
    // Each part is masked to one byte: version 5.2 gives 0x0502, and 10.0 gives 0x0A00.
    return static_cast<uint16_t>(((info.dwMajorVersion & 0xFF) << 8) |
                                 (info.dwMinorVersion & 0xFF));
}

REGSAM registry_read_access() {
    // Gives a 32-bit process the 64-bit registry view. A failed version query returns 0, so that
    // flag is left off.
    return KEY_READ | (get_windows_version() >= 0x0502 ? KEY_WOW64_64KEY : 0);
}

std::string get_system_dir() {
    char buffer[MAX_PATH] = "";
    UINT length = GetSystemDirectoryA(buffer, sizeof buffer);
    // GetSystemDirectoryA returns the size it needs when the buffer is too small, and 0 on error.
    // Both cases end as an empty string.
    return length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string get_user_profile_dir() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        throw ListError(message("Error: can't get current process token."));
    char buffer[MAX_PATH] = "";
    DWORD size = sizeof buffer;
    BOOL found = GetUserProfileDirectoryA(token, buffer, &size);
    // The token is closed before the result is checked, so the throw below does not leak it.
    CloseHandle(token);
    if (!found)
        throw ListError(message("Error: can't get users profile directory."));
    return buffer;
}

std::string system_hive_path(const std::string& tail) {
    return to_cp866(get_system_dir() + tail);
}

std::string user_hive_path() {
    std::string profile;
    try {
        profile = get_user_profile_dir();
    } catch (const ListError& error) {
        tell(error.what());
        return "";
    }
    // ntuser.dat is preferred; ntuser.man is tried only when ntuser.dat is missing.
    for (const char* name : {"\\ntuser.dat", "\\ntuser.man"})
        if (file_exists(profile + name))
            return to_cp866(profile + name);
    return "";
}

void enable_hive_privileges() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        tell(message("Error: can't open process security token."));
        return;
    }
    enable_privilege(token, SE_RESTORE_NAME);
    enable_privilege(token, SE_BACKUP_NAME);
    CloseHandle(token);
}

void unload_stale_hive_mount() {
    // Unloading is tried only when the mount key opens, so a normal start prints nothing.
    if (!OpenKey(HKEY_USERS, HIVE_MOUNT_NAME).opened())
        return;
    if (RegUnLoadKeyA(HKEY_USERS, HIVE_MOUNT_NAME) != ERROR_SUCCESS)
        tell(message_format("Error: can't remove previously loaded HKEY_USERS hive subkey (%s)",
                            HIVE_MOUNT_NAME));
}

bool live_entry_exists(HKEY root, const std::string& key_name, const std::string& value_name) {
    OpenKey key(root, key_name);
    return key.opened() && (value_name.empty() || key.has_value(value_name));
}

bool hive_entry_exists(const std::string& hive_path, const std::string& key_name,
                       const std::string& value_name) {
    // Loading a hive file needs the restore and backup privileges that enable_hive_privileges
    // enables.
    if (RegLoadKeyA(HKEY_USERS, HIVE_MOUNT_NAME, hive_path.c_str()) != ERROR_SUCCESS) {
        tell(message_format("Error: Can't access registry file %s.", hive_path.c_str()));
        return false;
    }
    bool exists =
        live_entry_exists(HKEY_USERS, std::string(HIVE_MOUNT_NAME) + "\\" + key_name, value_name);
    // The hive is unloaded whatever the check found; the unload's own result is not checked.
    RegUnLoadKeyA(HKEY_USERS, HIVE_MOUNT_NAME);
    return exists;
}
