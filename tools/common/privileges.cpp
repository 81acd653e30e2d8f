/*
 * Checks and adjusts the process's security rights. is_user_admin tests membership in the built-in
 * Administrators group; enable_backup_restore_privileges opens the process token through
 * ProcessToken and turns on the restore and backup privileges one after the other. Each failure is
 * reported on std::cerr and returns false.
 */
#include "privileges.h"

#include "messages.h"

#include <windows.h>

#include <iostream>

namespace {

// Holds the process token open for the life of the object.
class ProcessToken {
public:
    ProcessToken() {
        // A failed open leaves handle_ null, which callers test through handle() instead of
        // catching an exception.
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &handle_))
            handle_ = nullptr;
    }
    ~ProcessToken() {
        if (handle_)
            CloseHandle(handle_);
    }
    // Copying is deleted so that one object alone closes the handle.
    ProcessToken(const ProcessToken&) = delete;
    ProcessToken& operator=(const ProcessToken&) = delete;
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// A privilege the account lacks leaves the call successful with a last error set: both count.
bool enable_privilege(HANDLE token, const char* name, const char* lookup_failed,
                      const char* adjust_failed) {
    TOKEN_PRIVILEGES privileges = {};
    if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
        std::cerr << message(lookup_failed) << std::endl;
        return false;
    }
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr) ||
        GetLastError() != ERROR_SUCCESS) {
        std::cerr << message(adjust_failed) << std::endl;
        return false;
    }
    return true;
}

} // namespace

bool is_user_admin() {
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    // A null token makes the check use the calling thread's effective token; a failed check counts
    // as not an administrator.
    const bool checked = CheckTokenMembership(nullptr, administrators, &member);
    // The SID is freed before returning in both outcomes.
    FreeSid(administrators);
    return checked && member;
}

bool enable_backup_restore_privileges() {
    ProcessToken token;
    if (!token.handle()) {
        std::cerr << message("Error: can't open process security token.") << std::endl;
        return false;
    }
    // The && short-circuits: if the restore privilege cannot be enabled, the backup one is not
    // tried; the token is closed when token goes out of scope.
    return enable_privilege(token.handle(), SE_RESTORE_NAME,
                            "Error: lookup of SE_RESTORE_NAME privilege value failed.",
                            "Error: can't set up SE_RESTORE_NAME process privileges.") &&
           enable_privilege(token.handle(), SE_BACKUP_NAME,
                            "Error: lookup of SE_BACKUP_NAME privilege value failed.",
                            "Error: can't set up SE_BACKUP_NAME process privileges.");
}
