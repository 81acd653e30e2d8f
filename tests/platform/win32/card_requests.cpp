// A program of the simulated PC that sends the card N requests of its own (the test runs several
// at once): each request counts one run of the card's OS-integrity command 2.
#include <windows.h>
#include <winioctl.h>

#include <tavrel_ioctl.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1;
    HANDLE device =
        CreateFileA("\\\\.\\hw_tpm_0", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return 2;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        DWORD returned = 0;
        if (!DeviceIoControl(device, IOCTL_HW_TPM_OS_INTEGRITY_CMD2, nullptr, 0, nullptr, 0,
                             &returned, nullptr))
            ++failed;
    }
    CloseHandle(device);
    return failed == 0 ? 0 : 1;
}
