// Devices of the PC: none until the card's driver is installed.
#include "objects.hpp"
#include "win32_device.h"

namespace win32 {

HANDLE open_device(const std::string&) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

} // namespace win32

extern "C" BOOL WINAPI DeviceIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD,
                                       LPDWORD bytes_returned, LPOVERLAPPED) {
    if (bytes_returned)
        *bytes_returned = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
