// The volume GUID paths: FindFirstVolumeA / FindNextVolumeA / FindVolumeClose and
// GetVolumeNameForVolumeMountPointA.
#include "call_record_internal.hpp"
#include "handles.hpp"
#include "pc.hpp"
#include "volume_guids.hpp"
#include "win32_files.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace win32 {
namespace {

// Holds the GUID paths captured by FindFirstVolumeA, and next indexes the one FindNextVolumeA
// returns. Drives that change later do not affect a search already open.
struct VolumeSearch : Object {
    std::vector<std::string> names;
    size_t next = 0;
};

// The volume calls' buffer rule: the name and its terminator fit, or ERROR_FILENAME_EXCED_RANGE
// and nothing is written.
bool deliver_name(const std::string& name, LPSTR buffer, DWORD size) {
    // A null buffer fails just like a short one.
    if (!buffer || name.size() >= size) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

// The drive that a mount point names: a root "X:\" or a volume GUID path itself.
const machine::Drive* mounted_drive(const std::string& mount_point) {
    // A three-character point with a colon is a drive root. volume_name_of has already required
    // the trailing backslash.
    if (mount_point.size() == 3 && mount_point[1] == ':')
        return pc().drive(
            static_cast<char>(std::toupper(static_cast<unsigned char>(mount_point[0]))));
    const std::string prefix = "\\\\?\\";
    // "\\?\Volume{GUID}\" loses its prefix and trailing backslash, leaving "Volume{GUID}" for
    // drive_of_volume.
    if (mount_point.compare(0, prefix.size(), prefix) == 0)
        return drive_of_volume(
            mount_point.substr(prefix.size(), mount_point.size() - prefix.size() - 1));
    return nullptr;
}

BOOL volume_name_of(LPCSTR mount_point, LPSTR name, DWORD size) {
    if (!mount_point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string text = mount_point;
    // Both forms must end in a backslash, so "C:" fails here.
    if (text.empty() || text.back() != '\\') {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    const machine::Drive* drive = mounted_drive(text);
    if (!drive) {
        // The PC mounts no volume in a folder.
        SetLastError(text.size() == 3 && text[1] == ':' ? ERROR_FILE_NOT_FOUND
                                                        : ERROR_NOT_A_REPARSE_POINT);
        return FALSE;
    }
    // A network drive exists but has no volume.
    if (!has_volume(*drive)) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return deliver_name(volume_guid_path(*drive), name, size) ? TRUE : FALSE;
}

HANDLE first_volume(LPSTR name, DWORD size) {
    // Names come in the GUID order of volumes_in_order, not by drive letter.
    auto search = std::make_shared<VolumeSearch>();
    for (const machine::Drive* drive : volumes_in_order())
        search->names.push_back(volume_guid_path(*drive));
    if (search->names.empty()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return INVALID_HANDLE_VALUE;
    }
    // If the first name does not fit, the search is dropped and no handle is made.
    if (!deliver_name(search->names[0], name, size))
        return INVALID_HANDLE_VALUE;
    // The first name has already been returned, so the next call starts at index 1.
    search->next = 1;
    return add_handle(search);
}

// A name that does not fit stays the next one, so a larger buffer gets it.
BOOL next_volume(HANDLE find, LPSTR name, DWORD size) {
    auto search = handle_of<VolumeSearch>(find);
    // A handle that is not a volume search fails here.
    if (!search)
        return FALSE;
    if (search->next >= search->names.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (!deliver_name(search->names[search->next], name, size))
        return FALSE;
    ++search->next;
    return TRUE;
}

std::string text_of(LPCSTR text) {
    return text ? std::string(text) : std::string();
}

uint32_t handle_number(HANDLE handle) {
    // Keeps the low 32 bits of the handle value for the call record.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

} // namespace
} // namespace win32

using namespace win32;

extern "C" BOOL WINAPI GetVolumeNameForVolumeMountPointA(LPCSTR mount_point, LPSTR name,
                                                         DWORD size) {
    // The caller receives whatever record_call gives back for ok. The recorded text is the mount
    // point, or empty when it is null.
    const BOOL ok = call_fails("GetVolumeNameForVolumeMountPointA")
                        ? FALSE
                        : volume_name_of(mount_point, name, size);
    return static_cast<BOOL>(
        record_call("GetVolumeNameForVolumeMountPointA", text_of(mount_point), ok, !ok));
}

extern "C" HANDLE WINAPI FindFirstVolumeA(LPSTR name, DWORD size) {
    const HANDLE find =
        call_fails("FindFirstVolumeA") ? INVALID_HANDLE_VALUE : first_volume(name, size);
    const bool failed = find == INVALID_HANDLE_VALUE;
    // The name buffer is read only on success, when first_volume has filled it.
    record_call("FindFirstVolumeA", failed ? std::string() : std::string(name), handle_number(find),
                failed);
    return find;
}

extern "C" BOOL WINAPI FindNextVolumeA(HANDLE find, LPSTR name, DWORD size) {
    const BOOL ok = call_fails("FindNextVolumeA") ? FALSE : next_volume(find, name, size);
    return static_cast<BOOL>(
        record_call("FindNextVolumeA", ok ? std::string(name) : std::string(), ok, !ok));
}

extern "C" BOOL WINAPI FindVolumeClose(HANDLE find) {
    // call_fails short-circuits the rest. The handle must be a VolumeSearch before it is removed,
    // so closing any other kind of handle fails.
    const BOOL ok =
        !call_fails("FindVolumeClose") && handle_of<VolumeSearch>(find) && remove_handle(find)
            ? TRUE
            : FALSE;
    return static_cast<BOOL>(
        record_call("FindVolumeClose", std::to_string(handle_number(find)), ok, !ok));
}
