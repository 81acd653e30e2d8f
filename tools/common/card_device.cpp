/*
 * Opens the driver's control device by its fixed device path, for reading and writing, shared with
 * other openers.
 */
#include "card_device.h"

namespace {

constexpr const char* CONTROL_DEVICE = "\\\\.\\hw_tpm_0";

} // namespace

WinHandle open_card_device() {
    return WinHandle(CreateFileA(CONTROL_DEVICE, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
}
