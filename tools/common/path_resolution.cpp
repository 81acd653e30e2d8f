/*
 * Turns a user-supplied file name into a checked absolute path, and maps a volume-relative path
 * back to a drive path. resolve_file_path expands the name with GetFullPathNameA, on Vista and
 * later replaces it with the final path from GetFinalPathNameByHandleA, which is looked up from
 * kernel32.dll at run time rather than linked, then rejects missing, directory and offline files.
 * Errors go to std::cerr as catalogue messages.
 */
#include "path_resolution.h"

#include "code_page_text.h"
#include "messages.h"
#include "module_function.h"
#include "volume_list.h"
#include "win_handle.h"

#include <windows.h>

#include <cctype>
#include <iostream>

namespace {

using GetFinalPathNameByHandleAFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);

GetFinalPathNameByHandleAFn final_path_function() {
    // Cached after the first successful lookup; a failed lookup leaves it null and is retried on
    // the next call.
    static GetFinalPathNameByHandleAFn function = nullptr;
    if (!function)
        function = module_function<GetFinalPathNameByHandleAFn>("kernel32.dll",
                                                                "GetFinalPathNameByHandleA");
    return function;
}

} // namespace

// Accepts only the drive-letter form: \\?\C:\dir\a.txt passes, while \\?\UNC\server\share fails at
// the letter check.
bool is_local_final_path(const std::string& path) {
    return path.size() >= 6 && path.compare(0, 4, "\\\\?\\") == 0 &&
           std::isalpha(static_cast<unsigned char>(path[4])) && path[5] == ':';
}

namespace {

bool fail_resolution() {
    std::cerr << message("Error: can't resolve file path.") << std::endl;
    return false;
}

} // namespace

bool get_final_path_name(const std::string& path, std::string& final_path) {
    GetFinalPathNameByHandleAFn function = final_path_function();
    if (!function)
        return false;
    // Access 0 opens the object for querying only, FILE_FLAG_BACKUP_SEMANTICS lets directories be
    // opened too, and the wide sharing mode avoids failing on files others hold open.
    WinHandle file(CreateFileA(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_ARCHIVE, nullptr));
    if (!file.valid())
        return false;
    char buffer[MAX_PATH];
    const DWORD length = function(file.get(), buffer, MAX_PATH, 0);
    if (length == 0 || length >= MAX_PATH)
        return false;
    const std::string answer(buffer, length);
    if (!is_local_final_path(answer))
        return false;
    final_path = answer.substr(4);
    return true;
}

bool resolve_file_path(const std::string& name, std::string& path) {
    if (name.empty()) {
        std::cerr << message_format("Error: wrong file name specified (%s).",
                                    display_name(name).c_str())
                  << std::endl;
        return false;
    }
    char buffer[MAX_PATH];
    const DWORD length = GetFullPathNameA(name.c_str(), MAX_PATH, buffer, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return fail_resolution();
    const std::string full_path(buffer, length);
    std::string result = full_path;
    if (is_vista_or_later() && !get_final_path_name(full_path, result))
        return fail_resolution();
    // Attributes are read from the expanded path, while the messages and the returned path use the
    // final one.
    const DWORD attributes = GetFileAttributesA(full_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        std::cerr << message_format("Error: file %s not found.", display_name(result).c_str())
                  << std::endl;
        return false;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_OFFLINE)) {
        std::cerr << message_format("Error: file %s has unsupported type.",
                                    display_name(result).c_str())
                  << std::endl;
        return false;
    }
    path = result;
    return true;
}

bool volume_path_to_local(uint8_t fs_type, uint64_t fs_serial, const std::string& path,
                          std::string& local_path) {
    const std::string root = VolumeList::root_by_serial(fs_type, fs_serial);
    if (root.empty())
        return false;
    local_path = root + path;
    return true;
}
