/* Base types, handles and error codes of the Win32 stand-in. Widths follow Windows, not the
 * host: DWORD, LONG and ULONG are 32-bit and WCHAR is 16-bit also on a 64-bit Linux host. */
#ifndef WIN32_BASE_H
#define WIN32_BASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINAPI
#define CALLBACK

/* BOOL is a plain int, so any nonzero value counts as true; test it against FALSE rather than
   comparing it with TRUE. */
typedef int BOOL;
typedef BOOL *PBOOL, *LPBOOL;
typedef uint8_t BYTE, UCHAR, BOOLEAN;
typedef BYTE *PBYTE, *LPBYTE, *PUCHAR;
typedef uint16_t WORD, USHORT;
typedef WORD *PWORD, *LPWORD;
typedef uint32_t DWORD, ULONG, UINT32;
typedef DWORD *PDWORD, *LPDWORD;
typedef ULONG* PULONG;
typedef int32_t LONG, INT32;
typedef LONG* PLONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG, DWORD64;
/* UINT and INT follow the host's int and not a fixed width, unlike DWORD and LONG above. */
typedef unsigned int UINT;
typedef int INT;
typedef char CHAR;
/* A WCHAR is one 16-bit UTF-16 unit, so the host's wchar_t strings and L"" literals (32-bit units
   on Linux) cannot be passed as LPCWSTR. */
typedef uint16_t WCHAR;
/* These follow the host's pointer width, so ULONG_PTR is 64-bit on a 64-bit host where ULONG stays
   32-bit. */
typedef uintptr_t ULONG_PTR, DWORD_PTR, UINT_PTR;
typedef intptr_t LONG_PTR, INT_PTR;
typedef size_t SIZE_T;
typedef void VOID, *PVOID, *LPVOID;
typedef const void* LPCVOID;
typedef CHAR *LPSTR, *PSTR;
typedef const CHAR *LPCSTR, *PCSTR;
typedef WCHAR *LPWSTR, *PWSTR;
typedef const WCHAR *LPCWSTR, *PCWSTR;
/* Every handle is an untyped pointer, so the kinds of handle convert into one another without a
   cast. */
typedef void* HANDLE;
typedef HANDLE *PHANDLE, *LPHANDLE;
/* A module handle points to an incomplete struct, so passing it where a HANDLE is wanted takes a
   cast. */
typedef struct win32_module *HMODULE, *HINSTANCE;
/* The generic function pointer that callers cast to the function's own type. */
typedef void(WINAPI* FARPROC)(void);

/* The halves overlay QuadPart, which holds only on a little-endian host: QuadPart 0x100000005
   reads as LowPart 5 and HighPart 1. */
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

/* The same split as LARGE_INTEGER, without the 64-bit view. */
typedef struct _LUID {
    DWORD LowPart;
    LONG HighPart;
} LUID, *PLUID;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260
/* Casting -1 through LONG_PTR sets every bit of the pointer, so it never equals NULL; a failed
   CreateFileA gives this value. */
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

/* The codes are long literals while GetLastError returns a DWORD, so comparing them converts;
   ERROR_SUCCESS and NO_ERROR are both 0. */
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_NOT_READY 21L
#define ERROR_SEEK 25L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_NOT_LOCKED 158L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_GEN_FAILURE 31L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_BAD_COMMAND 22L
#define ERROR_CRC 23L
#define ERROR_SECTOR_NOT_FOUND 27L
#define ERROR_SEM_TIMEOUT 121L
#define ERROR_NO_TOKEN 1008L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_IO_DEVICE 1117L
#define ERROR_NOT_ALL_ASSIGNED 1300L
#define ERROR_NO_IMPERSONATION_TOKEN 1309L
#define ERROR_NO_SUCH_PRIVILEGE 1313L
#define ERROR_PRIVILEGE_NOT_HELD 1314L
#define ERROR_NO_SUCH_USER 1317L
#define ERROR_INVALID_SID 1337L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_NO_SYSTEM_RESOURCES 1450L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_NOT_A_REPARSE_POINT 4390L
#define ERROR_BAD_LENGTH 24L
#define ERROR_UNRECOGNIZED_VOLUME 1005L

/* Read right after the call it belongs to, because a later call may overwrite it. */
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);
BOOL WINAPI CloseHandle(HANDLE handle);

#ifdef __cplusplus
}
#endif

#endif
