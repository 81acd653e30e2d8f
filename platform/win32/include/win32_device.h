/* Device I/O of the Win32 stand-in: control requests to the card's control device. The device
 * itself is opened with CreateFileA (win32_files.h). */
#ifndef WIN32_DEVICE_H
#define WIN32_DEVICE_H

#include "win32_base.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

/* Sends one control request. Input and output share one buffered transfer: on success
 * *bytes_returned holds the bytes the driver returned; on failure it is 0, the output buffer is
 * left as it was and GetLastError gives the request status (a driver's customer-defined status
 * unchanged, a known system status as its Win32 error). Overlapped requests are not supported. */
BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD in_size, LPVOID out,
                            DWORD out_size, LPDWORD bytes_returned, LPOVERLAPPED overlapped);

#ifdef __cplusplus
}
#endif

#endif
