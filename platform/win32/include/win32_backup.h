/* Backup reads of the Win32 stand-in: the backup stream of a file or folder opened with
 * FILE_FLAG_BACKUP_SEMANTICS, stream by stream (WIN32_STREAM_ID header, name, data). */
#ifndef WIN32_BACKUP_H
#define WIN32_BACKUP_H

#include "win32_files.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FILE_FLAG_POSIX_SEMANTICS 0x01000000u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u

#define BACKUP_INVALID 0x00000000u
#define BACKUP_DATA 0x00000001u
#define BACKUP_EA_DATA 0x00000002u
#define BACKUP_SECURITY_DATA 0x00000003u
#define BACKUP_ALTERNATE_DATA 0x00000004u

typedef struct _WIN32_STREAM_ID {
    DWORD dwStreamId;
    DWORD dwStreamAttributes;
    LARGE_INTEGER Size;
    DWORD dwStreamNameSize;
    WCHAR cStreamName[1];
} WIN32_STREAM_ID, *LPWIN32_STREAM_ID;

/* Reads the next bytes of the backup stream; *context starts NULL and is released by a call with
 * abort TRUE. A read at the end gives TRUE with 0 bytes. */
BOOL WINAPI BackupRead(HANDLE file, LPBYTE buffer, DWORD size, LPDWORD read, BOOL abort,
                       BOOL process_security, LPVOID* context);
/* Skips forward in the data of the current stream, never past its end; FALSE when fewer bytes
 * than asked were left (the bytes skipped are still reported). */
BOOL WINAPI BackupSeek(HANDLE file, DWORD low, DWORD high, LPDWORD low_done, LPDWORD high_done,
                       LPVOID* context);

#ifdef __cplusplus
}
#endif

#endif
