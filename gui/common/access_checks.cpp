#include "access_checks.h"

#include <privileges.h>
#include <windows.h>

#include <cstddef>
#include <vector>

// The console tools' own test: the programs and the tools agree on who is an administrator.
bool isAdministrator() {
    return is_user_admin();
}

bool enableBackupRestorePrivileges() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    // TOKEN_PRIVILEGES holds one entry; the second follows it in the same buffer.
    std::vector<unsigned char> buffer(sizeof(TOKEN_PRIVILEGES) + sizeof(LUID_AND_ATTRIBUTES));
    auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
    privileges->PrivilegeCount = 2;
    LUID_AND_ATTRIBUTES* entries = privileges->Privileges;
    bool enabled = LookupPrivilegeValueA(nullptr, SE_BACKUP_NAME, &entries[0].Luid) &&
                   LookupPrivilegeValueA(nullptr, SE_RESTORE_NAME, &entries[1].Luid);
    if (enabled) {
        entries[0].Attributes = SE_PRIVILEGE_ENABLED;
        entries[1].Attributes = SE_PRIVILEGE_ENABLED;
        enabled = AdjustTokenPrivileges(token, FALSE, privileges, static_cast<DWORD>(buffer.size()),
                                        nullptr, nullptr);
    }
    CloseHandle(token);
    return enabled;
}
