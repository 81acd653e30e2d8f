/* Tokens, privileges and group membership of the Win32 stand-in. What the account holds comes
 * from the simulated PC's configuration. */
#ifndef WIN32_SECURITY_H
#define WIN32_SECURITY_H

#include "win32_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An opaque SID, made by AllocateAndInitializeSid and given back to FreeSid. */
typedef void* PSID;

typedef struct _SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;

/* The outer braces initialize the struct and the inner ones its Value array, so it serves as an
   initializer: SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY. */
#define SECURITY_NT_AUTHORITY                                                                      \
    {                                                                                              \
        { 0, 0, 0, 0, 0, 5 }                                                                       \
    }
/* With count 2, these two sub-authorities build the administrators group SID that
   CheckTokenMembership tests. */
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020u
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220u
#define DOMAIN_ALIAS_RID_USERS 0x00000221u

typedef struct _LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
} LUID_AND_ATTRIBUTES, *PLUID_AND_ATTRIBUTES;

/* Privileges is a variable-length tail: a struct holding n entries needs sizeof(TOKEN_PRIVILEGES)
   plus n - 1 more LUID_AND_ATTRIBUTES. */
typedef struct _TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

/* AdjustTokenPrivileges enables an entry whose Attributes holds SE_PRIVILEGE_ENABLED. */
#define SE_PRIVILEGE_ENABLED_BY_DEFAULT 0x00000001u
#define SE_PRIVILEGE_ENABLED 0x00000002u
#define SE_PRIVILEGE_REMOVED 0x00000004u

/* Access rights for OpenProcessToken; AdjustTokenPrivileges needs TOKEN_ADJUST_PRIVILEGES. */
#define TOKEN_ASSIGN_PRIMARY 0x0001u
#define TOKEN_DUPLICATE 0x0002u
#define TOKEN_IMPERSONATE 0x0004u
#define TOKEN_QUERY 0x0008u
#define TOKEN_QUERY_SOURCE 0x0010u
#define TOKEN_ADJUST_PRIVILEGES 0x0020u
#define TOKEN_ADJUST_GROUPS 0x0040u
#define TOKEN_ADJUST_DEFAULT 0x0080u

/* Names for LookupPrivilegeValueA, which gives the LUID to put in a TOKEN_PRIVILEGES entry. */
#define SE_BACKUP_NAME "SeBackupPrivilege"
#define SE_RESTORE_NAME "SeRestorePrivilege"
#define SE_SECURITY_NAME "SeSecurityPrivilege"
#define SE_TAKE_OWNERSHIP_NAME "SeTakeOwnershipPrivilege"
#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"
#define SE_DEBUG_NAME "SeDebugPrivilege"
#define SE_CHANGE_NOTIFY_NAME "SeChangeNotifyPrivilege"

HANDLE WINAPI GetCurrentProcess(void);
BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
BOOL WINAPI LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid);
/* Succeeds also when the account lacks a privilege: the last error is then
 * ERROR_NOT_ALL_ASSIGNED instead of ERROR_SUCCESS. */
BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disable_all, PTOKEN_PRIVILEGES new_state,
                                  DWORD size, PTOKEN_PRIVILEGES previous, PDWORD needed);
/* count says how many of a0 to a7 become sub-authorities; the rest are ignored. */
BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD a0,
                                     DWORD a1, DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6,
                                     DWORD a7, PSID* sid);
/* token NULL: the calling process's own token. */
BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL is_member);
/* Releases a SID from AllocateAndInitializeSid. */
PVOID WINAPI FreeSid(PSID sid);

#ifdef __cplusplus
}
#endif

#endif
