/* Operating-system version, WOW64 and environment strings of the Win32 stand-in. */
#ifndef WIN32_SYSTEM_H
#define WIN32_SYSTEM_H

#include "win32_base.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

/* dwOSVersionInfoSize must be sizeof(OSVERSIONINFOA) (148); otherwise ERROR_INVALID_PARAMETER. */
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);
DWORD WINAPI GetVersion(void);

BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64);
BOOL WINAPI Wow64DisableWow64FsRedirection(PVOID* old_value);
BOOL WINAPI Wow64RevertWow64FsRedirection(PVOID old_value);

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
/* The folder of temporary files, from TMP, else TEMP, else USERPROFILE, else the Windows folder,
 * always with a closing backslash; the folder is not checked. Returns the characters stored
 * without the terminator, or, when buffer cannot take them, the size needed with it. */
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer);
/* Replaces each %NAME% of a variable the PC has; other text stays as written. Returns the
 * characters stored with the terminator, or, when buffer cannot take them, the size needed with
 * the terminator and nothing written; 0 with the last error on failure. */
DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR text, LPSTR buffer, DWORD size);

#ifdef __cplusplus
}
#endif

#endif
