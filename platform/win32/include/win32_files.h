/* Files, paths, raw volumes and modules of the Win32 stand-in. Windows paths name files of the
 * simulated PC: each drive letter maps to a host folder of the PC (see host_path.h). */
#ifndef WIN32_FILES_H
#define WIN32_FILES_H

#include "win32_device.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define FILE_ATTRIBUTE_OFFLINE 0x00001000u
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define FILE_FLAG_POSIX_SEMANTICS 0x01000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

#define FILE_NAME_NORMALIZED 0x0
#define FILE_NAME_OPENED 0x8
#define VOLUME_NAME_DOS 0x0

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

/* Opens a file, a folder (only with FILE_FLAG_BACKUP_SEMANTICS), a raw volume "\\.\X:" (its
 * 512-byte boot sector), the card's control device "\\.\hw_tpm_0" or the card's microSD disk
 * "\\.\PhysicalDrive1" (while a configured card is in the slot; reading or writing it wants
 * an administrator). INVALID_HANDLE_VALUE and the last error on failure. */
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE template_file);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method);
BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position,
                             DWORD method);
/* Writes to a physical drive, in whole sectors at a sector-aligned position as Windows demands;
 * other objects refuse with ERROR_INVALID_FUNCTION. */
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                      LPOVERLAPPED overlapped);

/* Byte-range locks of a file opened by CreateFileA with read or write access. A lock belongs to
 * its handle: another handle, in this process or another, cannot lock an overlapping range until
 * the range is unlocked or its handle closed. Without LOCKFILE_FAIL_IMMEDIATELY the call waits
 * for the range; with it a held range fails with ERROR_LOCK_VIOLATION. A range may lie past the
 * file's end; an exclusive range may not overlap one the handle holds already. The offset is
 * the overlapped's Offset and OffsetHigh; reserved must be 0. UnlockFileEx releases exactly a
 * range that was locked (else ERROR_NOT_LOCKED). Locks bind only programs that lock too. */
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001u
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002u
BOOL WINAPI LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD size_low, DWORD size_high,
                       LPOVERLAPPED overlapped);
BOOL WINAPI UnlockFileEx(HANDLE file, DWORD reserved, DWORD size_low, DWORD size_high,
                         LPOVERLAPPED overlapped);

DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part);
DWORD WINAPI GetFileAttributesA(LPCSTR name);
DWORD WINAPI GetFinalPathNameByHandleA(HANDLE file, LPSTR buffer, DWORD size, DWORD flags);
/* Moves a file; with MOVEFILE_REPLACE_EXISTING an existing file of the new name is replaced
 * (ERROR_ALREADY_EXISTS without it), a folder never is (ERROR_ACCESS_DENIED). */
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR new_name, DWORD flags);
/* Deletes a file; a folder is refused with ERROR_ACCESS_DENIED. */
BOOL WINAPI DeleteFileA(LPCSTR name);
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindClose(HANDLE find);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer);

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT WINAPI GetDriveTypeA(LPCSTR root);
/* Bit n set for each drive letter 'A' + n the PC has; 0 with the last error on failure. */
DWORD WINAPI GetLogicalDrives(void);

/* The NT device name of a drive "X:" or of a volume "Volume{GUID}", as a list of one string
 * ending in two NULs; the characters stored, or 0 with ERROR_INSUFFICIENT_BUFFER when max is too
 * small and ERROR_FILE_NOT_FOUND for a name that is neither. */
DWORD WINAPI QueryDosDeviceA(LPCSTR device, LPSTR target, DWORD max);

/* The volume GUID path "\\?\Volume{GUID}\" of a mount point that ends with a backslash: a
 * drive root "X:\" or a volume GUID path. ERROR_INVALID_NAME without the trailing backslash,
 * ERROR_FILE_NOT_FOUND for a drive the PC lacks, ERROR_INVALID_FUNCTION for a network drive,
 * ERROR_NOT_A_REPARSE_POINT for a folder (the PC mounts no volume in a folder),
 * ERROR_FILENAME_EXCED_RANGE when the name and its terminator do not fit size characters. */
BOOL WINAPI GetVolumeNameForVolumeMountPointA(LPCSTR mount_point, LPSTR name, DWORD size);
/* The volumes of the PC's drives (network drives have none) in the mount manager's order, which
 * is not the drive letters' order. Names as GetVolumeNameForVolumeMountPointA gives them; a
 * name that does not fit gives ERROR_FILENAME_EXCED_RANGE (FindNextVolumeA keeps it for the next
 * call); past the last one ERROR_NO_MORE_FILES. The search is closed by FindVolumeClose. */
HANDLE WINAPI FindFirstVolumeA(LPSTR name, DWORD size);
BOOL WINAPI FindNextVolumeA(HANDLE find, LPSTR name, DWORD size);
BOOL WINAPI FindVolumeClose(HANDLE find);

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001u
#define FILE_CASE_PRESERVED_NAMES 0x00000002u
#define FILE_UNICODE_ON_DISK 0x00000004u
#define FILE_PERSISTENT_ACLS 0x00000008u
#define FILE_SUPPORTS_REPARSE_POINTS 0x00000080u
#define FILE_NAMED_STREAMS 0x00040000u

/* The volume of a drive root "X:\" (NULL: the current directory's drive). Fails with
 * ERROR_INVALID_NAME for another name, ERROR_PATH_NOT_FOUND for no drive, ERROR_NOT_READY for a
 * drive without its medium, ERROR_UNRECOGNIZED_VOLUME for a file system Windows does not know,
 * ERROR_BAD_LENGTH when a text does not fit its buffer. */
BOOL WINAPI GetVolumeInformationA(LPCSTR root, LPSTR volume_name, DWORD volume_name_size,
                                  LPDWORD serial, LPDWORD max_component_length,
                                  LPDWORD file_system_flags, LPSTR file_system_name,
                                  DWORD file_system_name_size);

#define BACKUP_DATA 0x00000001u
#define BACKUP_EA_DATA 0x00000002u
#define BACKUP_SECURITY_DATA 0x00000003u
#define BACKUP_ALTERNATE_DATA 0x00000004u

/* One record of a backup stream: the header's fixed part is the first 20 bytes, the name
 * (dwStreamNameSize bytes of UTF-16, no terminator) follows, then Size bytes of data. */
typedef struct _WIN32_STREAM_ID {
    DWORD dwStreamId;
    DWORD dwStreamAttributes;
    LARGE_INTEGER Size;
    DWORD dwStreamNameSize;
    WCHAR cStreamName[1];
} WIN32_STREAM_ID, *LPWIN32_STREAM_ID;

/* The backup stream of a file or folder opened by CreateFileA: with process_security the
 * security data first (NTFS), then the file's data (files only), then each alternate data stream
 * (NTFS) named ":name:$DATA". *context starts NULL; abort releases it. */
BOOL WINAPI BackupRead(HANDLE file, LPBYTE buffer, DWORD bytes_to_read, LPDWORD bytes_read,
                       BOOL abort, BOOL process_security, LPVOID* context);
/* Skips data of the current stream; never past its end (then FALSE with ERROR_SEEK and the
 * bytes skipped). */
BOOL WINAPI BackupSeek(HANDLE file, DWORD low_bytes_to_seek, DWORD high_bytes_to_seek,
                       LPDWORD low_bytes_seeked, LPDWORD high_bytes_seeked, LPVOID* context);

HMODULE WINAPI GetModuleHandleA(LPCSTR module);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

#ifdef __cplusplus
}
#endif

#endif
