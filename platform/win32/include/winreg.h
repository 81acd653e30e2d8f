/* Registry of the Win32 stand-in: key handles and the predefined root keys. */
#ifndef WINREG_H
#define WINREG_H

#include "win32_base.h"
#include "win32_files.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct win32_registry_key* HKEY;
typedef HKEY* PHKEY;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)0x80000004u)
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)0x80000005u)

typedef DWORD REGSAM;

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define READ_CONTROL 0x00020000u
#define KEY_READ (READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY)
#define KEY_WRITE (READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY)
#define KEY_ALL_ACCESS 0x000F003Fu

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_RESOURCE_LIST 8u
#define REG_FULL_RESOURCE_DESCRIPTOR 9u
#define REG_RESOURCE_REQUIREMENTS_LIST 10u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

#define ERROR_BADDB 1009L
#define ERROR_KEY_DELETED 1018L

/* subkey NULL or "": a new handle to hkey itself. Empty path parts and a trailing '\\' are
 * accepted. The access mask is kept with the handle; KEY_WOW64_64KEY and KEY_WOW64_32KEY select
 * no other view on this PC. */
LONG WINAPI RegOpenKeyExA(HKEY hkey, LPCSTR subkey, DWORD options, REGSAM access, PHKEY result);
/* name NULL or "": the key's default value. type and data may be NULL; data needs size. */
LONG WINAPI RegQueryValueExA(HKEY hkey, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD size);
LONG WINAPI RegCloseKey(HKEY hkey);
/* Counts and longest sizes of a key: name lengths in characters without the terminating zero,
 * the longest value data in bytes. Keys have no class: class receives "" and *class_size 0
 * (ERROR_MORE_DATA when the buffer has no room for the zero). Every pointer may be NULL. */
LONG WINAPI RegQueryInfoKeyA(HKEY hkey, LPSTR class_name, LPDWORD class_size, LPDWORD reserved,
                             LPDWORD subkeys, LPDWORD max_subkey_length, LPDWORD max_class_length,
                             LPDWORD values, LPDWORD max_value_name_length,
                             LPDWORD max_value_length, LPDWORD security_descriptor_size,
                             LPFILETIME last_write_time);
/* Subkeys in the registry's order (names compared with Latin letters in upper case). *name_size
 * is the buffer's size and receives the length without the zero; a name that leaves no room
 * for its zero is ERROR_MORE_DATA (*name_size unchanged); index past the end is
 * ERROR_NO_MORE_ITEMS. */
LONG WINAPI RegEnumKeyExA(HKEY hkey, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                          LPSTR class_name, LPDWORD class_size, LPFILETIME last_write_time);
/* Values in the order they were written. *name_size as for RegEnumKeyExA. *data_size is the
 * buffer's size in bytes and receives the data's size (string data with its zeros); data too
 * large for it is ERROR_MORE_DATA, with the name stored, *name_size its length and *data_size
 * the size needed. data NULL with data_size gives the size alone; data without data_size is
 * ERROR_INVALID_PARAMETER. */
LONG WINAPI RegEnumValueA(HKEY hkey, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                          LPDWORD type, LPBYTE data, LPDWORD data_size);
/* Mounts the hive file at hkey\subkey (hkey HKEY_USERS or HKEY_LOCAL_MACHINE). Needs the
 * backup and restore privileges enabled in the process token. */
LONG WINAPI RegLoadKeyA(HKEY hkey, LPCSTR subkey, LPCSTR file);
LONG WINAPI RegUnLoadKeyA(HKEY hkey, LPCSTR subkey);

#ifdef __cplusplus
}
#endif

#endif
