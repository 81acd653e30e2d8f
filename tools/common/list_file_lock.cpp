#include "list_file_lock.h"

#include "path_resolution.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// The folder part of the list's full path; the list itself may not exist yet.
std::string full_folder_name(const std::string& list_name) {
    char buffer[MAX_PATH];
    char* file_part = nullptr;
    const DWORD length = GetFullPathNameA(list_name.c_str(), MAX_PATH, buffer, &file_part);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    return file_part ? std::string(buffer, file_part) : std::string(buffer, length);
}

// One spelling for every way of naming the list's folder: its final path where the system gives
// one (the names' real case, links followed), the full path otherwise, then one case for Latin
// letters and one separator, without a trailing one.
std::string folder_identity(const std::string& list_name) {
    std::string folder = full_folder_name(list_name);
    if (folder.empty())
        return folder;
    std::string final_folder;
    if (get_final_path_name(folder, final_folder))
        folder = final_folder;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    std::transform(folder.begin(), folder.end(), folder.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return folder;
}

// FNV-1a: folders that share a value merely queue together.
uint64_t name_hash(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The lock file is opened for every kind of sharing: only its lock keeps other runs out, so a
// run never fails on a lock file that another run has open.
HANDLE open_lock_file(const std::string& name) {
    if (name.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr DWORD READ_CHUNK = 1 << 16;

} // namespace

std::string list_lock_file_name(const std::string& list_name) {
    char temporary[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temporary);
    const std::string identity = folder_identity(list_name);
    if (length == 0 || length >= MAX_PATH || identity.empty())
        return std::string();
    char name[48];
    std::snprintf(name, sizeof name, "tavrel-list-%016" PRIx64 ".lock", name_hash(identity));
    return std::string(temporary, length) + name;
}

ListFileLock::ListFileLock(const std::string& list_name)
    : file_(open_lock_file(list_lock_file_name(list_name))) {
    if (!file_.valid())
        return;
    OVERLAPPED first_byte = {};
    LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first_byte);
}

bool read_list_file(const std::string& name, std::optional<std::string>& content) {
    content.reset();
    const WinHandle file(CreateFileA(name.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    std::string bytes;
    DWORD read = 0;
    do {
        const size_t held = bytes.size();
        bytes.resize(held + READ_CHUNK);
        if (!ReadFile(file.get(), &bytes[held], READ_CHUNK, &read, nullptr))
            return false;
        bytes.resize(held + read);
    } while (read > 0);
    content = std::move(bytes);
    return true;
}
