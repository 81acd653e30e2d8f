/*
 * Answers version, WOW64 and environment calls from the PC's configuration. Each thread keeps its
 * own file-system redirection flag, set and restored by the Disable and Revert calls;
 * redirection_active combines it with the configuration for other code. Environment names match in
 * any letter case, and the temp-path and expand calls record their results with record_call.
 */
#include "call_record_internal.hpp"
#include "pc.hpp"
#include "redirection.hpp"
#include "win32_security.h"
#include "win32_system.h"

#include <cstring>
#include <string>

namespace win32 {
namespace {

// False until this thread disables redirection.
thread_local bool redirection_off = false;

// Copies text and its terminator when it fits (returning its length), else returns the size
// needed with the terminator: the rule of the environment calls.
DWORD copy_with_needed_size(const std::string& text, LPSTR buffer, DWORD size) {
    // It fits only when there is room for the terminator too: "abc" with size 3 writes nothing and
    // returns 4, while size 4 copies it and returns 3; a null buffer always gets the needed size.
    if (text.size() < size && buffer) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return static_cast<DWORD>(text.size());
    }
    return static_cast<DWORD>(text.size() + 1);
}

const std::string* environment_value(const std::string& name) {
    // The first name matching in any letter case wins, in the order of the configuration.
    for (const auto& [key, value] : pc().config().environment)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return &value;
    return nullptr;
}

} // namespace

bool redirection_active() {
    return pc().config().wow64 && !redirection_off;
}

} // namespace win32

using namespace win32;

extern "C" BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    // Only the plain OSVERSIONINFOA size is accepted.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (call_fails("GetVersionExA"))
        return FALSE;
    const machine::OsVersion& os = pc().config().os;
    info->dwMajorVersion = os.major;
    info->dwMinorVersion = os.minor;
    info->dwBuildNumber = os.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // Zeroing first and copying one byte less than the field keeps it terminated, and a longer
    // service-pack text is cut.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strncpy(info->szCSDVersion, os.service_pack.c_str(), sizeof info->szCSDVersion - 1);
    return TRUE;
}

extern "C" DWORD WINAPI GetVersion(void) {
    const machine::OsVersion& os = pc().config().os;
    // Major in the low byte, minor in the next, build in 15 bits of the high word: 6.1 build 7601
    // gives 6 | 1 << 8 | 7601 << 16.
    return (os.major & 0xFF) | ((os.minor & 0xFF) << 8) | ((os.build & 0x7FFF) << 16);
}

extern "C" BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64) {
    if (process != GetCurrentProcess() || !wow64) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (call_fails("IsWow64Process"))
        return FALSE;
    *wow64 = pc().config().wow64 ? TRUE : FALSE;
    return TRUE;
}

extern "C" BOOL WINAPI Wow64DisableWow64FsRedirection(PVOID* old_value) {
    if (!old_value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (call_fails("Wow64DisableWow64FsRedirection"))
        return FALSE;
    if (!pc().config().wow64) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    *old_value = reinterpret_cast<PVOID>(static_cast<uintptr_t>(redirection_off));
    redirection_off = true;
    return TRUE;
}

extern "C" BOOL WINAPI Wow64RevertWow64FsRedirection(PVOID old_value) {
    if (call_fails("Wow64RevertWow64FsRedirection"))
        return FALSE;
    if (!pc().config().wow64) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // Any nonzero value leaves redirection off.
    redirection_off = reinterpret_cast<uintptr_t>(old_value) != 0;
    return TRUE;
}

extern "C" DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const std::string* value = name ? environment_value(name) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return copy_with_needed_size(*value, buffer, size);
}

extern "C" DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
    std::string folder = pc().config().windows_dir;
    // The first set variable of TMP, TEMP and USERPROFILE wins, else the Windows folder; a
    // trailing backslash is added to whichever is chosen.
    for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
        if (const std::string* value = environment_value(name)) {
            folder = *value;
            break;
        }
    }
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    const DWORD n = call_fails("GetTempPathA") ? 0 : copy_with_needed_size(folder, buffer, size);
    return record_call("GetTempPathA", folder, n, n == 0);
}

namespace win32 {
namespace {

DWORD expand(LPCSTR text, LPSTR buffer, DWORD size) {
    if (!text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // %NAME% of a known variable is replaced; anything else stays as written.
    std::string in = text, out;
    for (size_t i = 0; i < in.size();) {
        // A '%' with no closing one, or with an unknown name, is copied alone and scanning goes
        // on: in "%X%Y%" with X unknown, '%' and 'X' are copied, then "%Y%" is tried.
        const size_t close = in[i] == '%' ? in.find('%', i + 1) : std::string::npos;
        const std::string* value = close == std::string::npos
                                       ? nullptr
                                       : environment_value(in.substr(i + 1, close - i - 1));
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            out += in[i++];
        }
    }
    // This call counts the terminator in both results.
    const DWORD n = copy_with_needed_size(out, buffer, size);
    // The copy returns the length without the terminator on success, so 1 is added; a too-small
    // buffer already gets the length plus 1, which never equals out.size().
    return n == out.size() ? n + 1 : n;
}

} // namespace
} // namespace win32

extern "C" DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR text, LPSTR buffer, DWORD size) {
    const DWORD n = call_fails("ExpandEnvironmentStringsA") ? 0 : expand(text, buffer, size);
    // A null text is recorded as empty.
    return record_call("ExpandEnvironmentStringsA", text ? text : "", n, n == 0);
}
