/*
 * Stores and reads back, through the card's driver, where the list chosen by a ListSelector lives.
 * Setting locates the named file as volume type, code page, serial and CP866 path, checks that the
 * path fits, and packs it into an integrity_control_request for DeviceIoControl. In the request
 * the serial goes least significant byte first and the separators are forward slashes. Getting
 * sends a request carrying the selector, unpacks the reply the opposite way and maps type and
 * serial back to a local path through the mounted volumes. Every failure writes a translated
 * message to standard error and gives false.
 */
#include "list_location.h"

#include "card_device.h"
#include "code_page_text.h"
#include "path_resolution.h"
#include "volume_file.h"

#include <windows.h>
#include <winioctl.h>

#include "messages.h"
#include "tavrel_ioctl.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

constexpr uint32_t ERROR_WRONG_MODE = 0xE0000001;
constexpr uint32_t ERROR_NOT_ADMIN = 0xE0000007;
constexpr uint32_t ERROR_NOT_PERMITTED = 0xE0002A01;
constexpr uint32_t ERROR_NOT_OS_MODE = 0xE0004B01;

bool fail(const std::string& message) {
    std::cerr << message << std::endl;
    return false;
}

// Least significant byte first: 0x1122334455667788 gives bytes[0] = 0x88 and bytes[7] = 0x11.
// get_serial below rebuilds the same value from those bytes.
void put_serial(uint8_t (&bytes)[8], uint64_t serial) {
    for (unsigned i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(serial >> (8 * i));
}

uint64_t get_serial(const uint8_t (&bytes)[8]) {
    uint64_t serial = 0;
    for (unsigned i = 0; i < 8; ++i)
        serial |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return serial;
}

void fill_request(integrity_control_request& request, ListSelector selector,
                  const VolumeFile& file) {
    // The path is copied without its terminator, so the zeroing is what ends it inside file_path.
    // The copy stays inside the field only because the caller has already passed
    // volume_file_path_fits.
    std::memset(&request, 0, sizeof request);
    request.selector = selector;
    request.params.fs_type = file.fs_type;
    request.params.fs_codepage = file.fs_codepage;
    put_serial(request.params.fs_serial, file.fs_serial);
    std::copy(file.path.begin(), file.path.end(), request.params.file_path);
    // Only the copied characters are converted. device_get_list_location turns them back into
    // backslashes.
    std::replace(request.params.file_path, request.params.file_path + file.path.size(), '\\', '/');
}

} // namespace

// Device codes with a known meaning get their own text. Any other code is shown in hex, worded for
// a write when storing and for a read otherwise.
std::string list_location_error_text(uint32_t last_error, bool storing) {
    switch (last_error) {
    case ERROR_WRONG_MODE:
        return message("Error: wrong device mode.");
    case ERROR_NOT_ADMIN:
        return message("Error: operation not permitted (user is not administrator).");
    case ERROR_NOT_PERMITTED:
        return storing ? message("Error: writing wasn't permitted.")
                       : message("Error: reading wasn't permitted.");
    case ERROR_NOT_OS_MODE:
        return message("Error: device has not been switched to OS mode.");
    default:
        if (storing)
            return message_format("Error: failed to write data to device (0x%08X).",
                                  static_cast<unsigned>(last_error));
        return message_format("Error: failed to read data from device (0x%08X).",
                              static_cast<unsigned>(last_error));
    }
}

bool device_set_list_location(ListSelector selector, const std::string& name) {
    VolumeFile file;
    if (!locate_volume_file(name, LocateFor::card_location, file))
        return false;
    // The driver is opened before the length check, so a missing driver is reported ahead of a
    // path that is too long.
    const WinHandle device = open_card_device();
    if (!device.valid())
        return fail(message_format("Error: Tavrel's driver could not be opened, error code: %08X",
                                   static_cast<unsigned>(GetLastError())));
    if (!volume_file_path_fits(file))
        return false;
    integrity_control_request request;
    fill_request(request, selector, file);
    DWORD returned = 0;
    if (!DeviceIoControl(device.get(), IOCTL_HW_TPM_SET_INTEGRITY_CONTROL_PARAMS, &request,
                         sizeof request, nullptr, 0, &returned, nullptr))
        return fail(list_location_error_text(GetLastError(), true));
    return true;
}

bool device_get_list_location(ListSelector selector, std::string& local_path) {
    const WinHandle device = open_card_device();
    if (!device.valid())
        return fail(
            message_format("Error: Tavrel's driver could not be opened, error code: 0x%08X.",
                           static_cast<unsigned>(GetLastError())));
    integrity_control_request request;
    std::memset(&request, 0, sizeof request);
    request.selector = selector;
    DWORD returned = 0;
    // One buffer serves as input and output, so the reply overwrites the request that was sent.
    if (!DeviceIoControl(device.get(), IOCTL_HW_TPM_GET_INTEGRITY_CONTROL_PARAMS, &request, 1,
                         &request, sizeof request, &returned, nullptr))
        return fail(list_location_error_text(GetLastError(), false));
    const char* stored = request.params.file_path;
    // strnlen stops at the field's end, so a field without a terminator still gives at most that
    // many characters.
    std::string path(stored, strnlen(stored, sizeof request.params.file_path));
    std::replace(path.begin(), path.end(), '/', '\\');
    const uint64_t serial = get_serial(request.params.fs_serial);
    if (volume_path_to_local(request.params.fs_type, serial, path, local_path))
        return true;
    // Only the message shows the path converted to ANSI; the path itself is not passed on.
    std::string shown = path;
    cp866_to_ansi(shown, shown);
    return fail(message_format("Warning: volume data for file (0x%016llX, \"%s\") not found.",
                               static_cast<unsigned long long>(serial), shown.c_str()));
}
