// Tokens, privileges and the Administrators group, as the PC's configuration grants them.
#include "handles.hpp"
#include "pc.hpp"
#include "userenv.h"
#include "win32_security.h"
#include "win32_testing.hpp"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>

namespace win32 {
namespace {

// The handle object of a process token; access is the mask asked for in OpenProcessToken, later
// checked against TOKEN_ADJUST_PRIVILEGES and TOKEN_QUERY.
struct Token : Object {
    explicit Token(DWORD access) : access(access) {}
    DWORD access;
};

// What AllocateAndInitializeSid returns behind a PSID and FreeSid deletes; count says how many of
// the eight sub_authorities are in use, and more than eight are refused.
struct Sid {
    SID_IDENTIFIER_AUTHORITY authority;
    BYTE count;
    DWORD sub_authorities[8];
};

// Privilege names with the low part of their LUID; the high part is 0 for all of them, and a name
// not listed here cannot be looked up or adjusted.
const struct {
    const char* name;
    DWORD luid;
} privilege_table[] = {
    {SE_SECURITY_NAME, 8},       {SE_TAKE_OWNERSHIP_NAME, 9}, {SE_BACKUP_NAME, 17},
    {SE_RESTORE_NAME, 18},       {SE_SHUTDOWN_NAME, 19},      {SE_DEBUG_NAME, 20},
    {SE_CHANGE_NOTIFY_NAME, 23},
};

// Reverse of LookupPrivilegeValueA: null for a LUID with a nonzero high part or an unlisted low
// part.
const char* privilege_name(const LUID& luid) {
    for (const auto& p : privilege_table)
        if (luid.HighPart == 0 && luid.LowPart == p.luid)
            return p.name;
    return nullptr;
}

// Guards enabled, which holds the privileges enabled now; it is one set for the process, shared by
// every token handle, since a Token carries only its access mask.
std::mutex token_mutex;
const std::set<std::string> enabled_at_start = {SE_CHANGE_NOTIFY_NAME};
std::set<std::string> enabled = enabled_at_start;

// Matches the builtin group with the given rid: NT authority, exactly two sub-authorities, the
// first being the builtin domain.
bool is_builtin_group(const Sid& sid, DWORD rid) {
    const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    return std::memcmp(sid.authority.Value, nt.Value, 6) == 0 && sid.count == 2 &&
           sid.sub_authorities[0] == SECURITY_BUILTIN_DOMAIN_RID && sid.sub_authorities[1] == rid;
}

// Applies one privilege change; false when the account does not hold the privilege.
bool apply(const LUID_AND_ATTRIBUTES& change, PTOKEN_PRIVILEGES previous) {
    // A privilege the PC's configuration does not grant is left unchanged and reported as not
    // assigned.
    const char* name = privilege_name(change.Luid);
    if (!name || pc().config().privileges.count(name) == 0)
        return false;
    // The old state is written at PrivilegeCount, which the caller reset to 0; the size check
    // there leaves room for one entry per change, and it is taken before the change below.
    if (previous) {
        LUID_AND_ATTRIBUTES& old = previous->Privileges[previous->PrivilegeCount++];
        old.Luid = change.Luid;
        old.Attributes = enabled.count(name) ? SE_PRIVILEGE_ENABLED : 0;
    }
    if (change.Attributes & SE_PRIVILEGE_ENABLED)
        enabled.insert(name);
    else
        enabled.erase(name);
    return true;
}

// On each reset, only the privileges enabled at start are enabled again.
const bool registered = (on_reset([] {
                             std::lock_guard<std::mutex> hold(token_mutex);
                             enabled = enabled_at_start;
                         }),
                         true);

} // namespace

bool privilege_enabled(const char* name) {
    std::lock_guard<std::mutex> hold(token_mutex);
    return enabled.count(name) != 0;
}

} // namespace win32

using namespace win32;

// A pseudo-handle; OpenProcessToken and IsWow64Process accept only this value as the process.
extern "C" HANDLE WINAPI GetCurrentProcess(void) {
    return reinterpret_cast<HANDLE>(-1);
}

// Each call adds a new Token with the access asked for, and all of them share one privilege state.
extern "C" BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    if (process != GetCurrentProcess() || !token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (call_fails("OpenProcessToken"))
        return FALSE;
    *token = add_handle(std::make_shared<Token>(access));
    return TRUE;
}

extern "C" BOOL WINAPI LookupPrivilegeValueA(LPCSTR, LPCSTR name, PLUID luid) {
    if (call_fails("LookupPrivilegeValueA"))
        return FALSE;
    for (const auto& p : privilege_table) {
        if (name && luid && strcasecmp(name, p.name) == 0) {
            luid->LowPart = p.luid;
            luid->HighPart = 0;
            return TRUE;
        }
    }
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
}

// Handle and access checks come first; disable_all then clears every enabled privilege, ignores
// new_state and leaves previous unfilled.
extern "C" BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disable_all,
                                             PTOKEN_PRIVILEGES new_state, DWORD size,
                                             PTOKEN_PRIVILEGES previous, PDWORD needed) {
    auto t = handle_of<Token>(token);
    if (!t)
        return FALSE;
    if (!(t->access & TOKEN_ADJUST_PRIVILEGES) || (previous && !(t->access & TOKEN_QUERY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (call_fails("AdjustTokenPrivileges"))
        return FALSE;
    std::lock_guard<std::mutex> hold(token_mutex);
    if (disable_all) {
        enabled.clear();
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (!new_state) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With two changes, required is the header offset plus two LUID_AND_ATTRIBUTES entries; it is
    // checked only when previous is given.
    const DWORD required =
        static_cast<DWORD>(offsetof(TOKEN_PRIVILEGES, Privileges) +
                           new_state->PrivilegeCount * sizeof(LUID_AND_ATTRIBUTES));
    if (previous && size < required) {
        if (needed)
            *needed = required;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (previous)
        previous->PrivilegeCount = 0;
    bool all_assigned = true;
    // apply comes first in the expression, so every entry is applied even after one fails.
    for (DWORD i = 0; i < new_state->PrivilegeCount; ++i)
        all_assigned = apply(new_state->Privileges[i], previous) && all_assigned;
    // The result is TRUE even when some privileges were not assigned, so callers tell the cases
    // apart by the last error.
    SetLastError(all_assigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}

extern "C" BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count,
                                                DWORD a0, DWORD a1, DWORD a2, DWORD a3, DWORD a4,
                                                DWORD a5, DWORD a6, DWORD a7, PSID* sid) {
    if (!authority || !sid || count > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (call_fails("AllocateAndInitializeSid"))
        return FALSE;
    *sid = new Sid{*authority, count, {a0, a1, a2, a3, a4, a5, a6, a7}};
    return TRUE;
}

extern "C" BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL is_member) {
    if (!sid || !is_member) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Any non-null token fails: a known token gives ERROR_NO_IMPERSONATION_TOKEN, an unknown one
    // ERROR_INVALID_HANDLE.
    if (token) {
        // Only an impersonation token may be named; a process token is a primary token.
        SetLastError(handle_of<Token>(token) ? ERROR_NO_IMPERSONATION_TOKEN : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (call_fails("CheckTokenMembership"))
        return FALSE;
    const Sid& s = *static_cast<const Sid*>(sid);
    // Administrators membership depends on the configuration; Users membership holds for everyone.
    const bool admin = pc().config().administrator && is_builtin_group(s, DOMAIN_ALIAS_RID_ADMINS);
    *is_member = admin || is_builtin_group(s, DOMAIN_ALIAS_RID_USERS);
    return TRUE;
}

extern "C" PVOID WINAPI FreeSid(PSID sid) {
    delete static_cast<Sid*>(sid);
    return nullptr;
}

extern "C" BOOL WINAPI GetUserProfileDirectoryA(HANDLE token, LPSTR buffer, LPDWORD size) {
    auto t = handle_of<Token>(token);
    if (!t)
        return FALSE;
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(t->access & TOKEN_QUERY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (call_fails("GetUserProfileDirectoryA"))
        return FALSE;
    const std::string& profile = pc().config().profile_dir;
    // The size includes the terminator: a 10-character profile needs 11.
    const DWORD needed = static_cast<DWORD>(profile.size() + 1);
    // When buffer is null or too small, the needed size is returned through size.
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, profile.c_str(), needed);
    *size = needed;
    return TRUE;
}
