// Looks at a list's lock from outside, as another run of the list tools would.
#pragma once

#include "list_file_lock.h"

#include <windows.h>

#include <string>

// Whether another run could take the lock of the list now, without waiting.
inline bool list_lock_is_free(const std::string& list) {
    HANDLE file = CreateFileA(list_lock_file_name(list).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED first_byte = {};
    const bool free = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                                 &first_byte) != FALSE;
    CloseHandle(file);
    return free;
}
