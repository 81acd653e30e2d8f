// Names and descriptions of the PC's volumes: their device objects and file systems.
#include "pc.hpp"
#include "volume_guids.hpp"
#include "win32_files.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace win32 {
namespace {

// Accepts exactly "X:", or "X:\" when a separator is expected, and upper-cases the letter before
// the lookup.
const machine::Drive* named_drive(const std::string& text, bool with_separator) {
    const size_t size = with_separator ? 3 : 2;
    if (text.size() != size || text[1] != ':' || (with_separator && text[2] != '\\'))
        return nullptr;
    return pc().drive(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
}

bool has_prefix(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool uses_disk_volume(machine::DriveType type) {
    return type == machine::DriveType::fixed || type == machine::DriveType::removable;
}

// Volumes of one kind are numbered in drive-letter order, from 1 for disks and 0 for the rest,
// as Windows numbers the device objects it makes at start.
std::string device_name(const machine::Drive& drive) {
    // Network drives name a redirector path built from the letter and a run of zeros instead of a
    // number.
    if (drive.type == machine::DriveType::remote)
        return "\\Device\\LanmanRedirector\\;" + std::string(1, drive.letter) + ":0000000000000000";
    // Example: C fixed, D cdrom, E removable and F cdrom give HarddiskVolume1, CdRom0,
    // HarddiskVolume2 and CdRom1. Disks count each other, while other kinds count only drives of
    // their own type.
    int number = uses_disk_volume(drive.type) ? 1 : 0;
    for (const machine::Drive& other : pc().config().drives)
        if (other.letter < drive.letter &&
            uses_disk_volume(other.type) == uses_disk_volume(drive.type) &&
            (uses_disk_volume(drive.type) || other.type == drive.type))
            ++number;
    const char* kind = uses_disk_volume(drive.type)                ? "HarddiskVolume"
                       : drive.type == machine::DriveType::cdrom   ? "CdRom"
                       : drive.type == machine::DriveType::ramdisk ? "Ramdisk"
                                                                   : "Volume";
    return std::string("\\Device\\") + kind + std::to_string(number);
}

// A null buffer means the value is not wanted and counts as success. Otherwise the text plus its
// terminator must fit, so a size of 5 holds "NTFS".
bool copy_text(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer)
        return true;
    if (text.size() >= size) {
        SetLastError(ERROR_BAD_LENGTH);
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// NTFS reports case-sensitive search, ACLs, reparse points and named streams, while every other
// file system reports only the two basic flags.
DWORD flags_of(const std::string& file_system) {
    if (file_system == "NTFS")
        return FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK |
               FILE_PERSISTENT_ACLS | FILE_SUPPORTS_REPARSE_POINTS | FILE_NAMED_STREAMS;
    return FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
}

} // namespace
} // namespace win32

using namespace win32;

extern "C" DWORD WINAPI QueryDosDeviceA(LPCSTR device, LPSTR target, DWORD max) {
    if (call_fails("QueryDosDeviceA"))
        return 0;
    // A null device fails as not found. "Volume{...}" is matched ignoring case, and anything else
    // must be "X:" with no separator.
    const machine::Drive* drive = !device                         ? nullptr
                                  : has_prefix(device, "Volume{") ? drive_of_volume(device)
                                                                  : named_drive(device, false);
    if (!drive) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const std::string name = device_name(*drive);
    // The result ends in two NULs, like a list of one name, and the count includes both. For
    // example, "\Device\HarddiskVolume1" (23 characters) returns 25. A null target fails like a
    // short buffer.
    const DWORD stored = static_cast<DWORD>(name.size() + 2);
    if (!target || max < stored) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(target, name.c_str(), name.size() + 1);
    target[name.size() + 1] = '\0';
    return stored;
}

extern "C" BOOL WINAPI GetVolumeInformationA(LPCSTR root, LPSTR volume_name, DWORD volume_name_size,
                                             LPDWORD serial, LPDWORD max_component_length,
                                             LPDWORD file_system_flags, LPSTR file_system_name,
                                             DWORD file_system_name_size) {
    if (call_fails("GetVolumeInformationA"))
        return FALSE;
    std::string text = root ? root : std::string();
    // With no root, the drive of the current directory is used, taken as its first three
    // characters.
    if (!root) {
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        text = std::string(current).substr(0, 3);
    }
    // The root must be exactly "X:\", so "C:" or "C:\dir\" is an invalid name.
    if (text.size() != 3 || text[1] != ':' || text[2] != '\\') {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    const machine::Drive* drive = named_drive(text, true);
    if (!drive) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Fixed and network drives always have a medium; other drives have one only when raw access is
    // set.
    const bool has_medium = drive->raw_access || drive->type == machine::DriveType::fixed ||
                            drive->type == machine::DriveType::remote;
    if (!has_medium) {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    if (drive->file_system.empty()) {
        SetLastError(ERROR_UNRECOGNIZED_VOLUME);
        return FALSE;
    }
    // The label is written before the file system name is checked, so a short second buffer fails
    // after the first buffer was filled.
    if (!copy_text(drive->label, volume_name, volume_name_size) ||
        !copy_text(drive->file_system, file_system_name, file_system_name_size))
        return FALSE;
    if (serial)
        *serial = static_cast<DWORD>(drive->serial);
    if (max_component_length)
        *max_component_length = 255;
    if (file_system_flags)
        *file_system_flags = flags_of(drive->file_system);
    return TRUE;
}
