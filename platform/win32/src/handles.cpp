/*
 * Keeps the process's handle table, a map from handle value to shared object guarded by one mutex.
 * add_handle gives each object a new value, and find_handle returns a shared reference that
 * outlives a later close. remove_handle erases the entry, and both CloseHandle and FindClose end
 * there.
 */
#include "handles.hpp"
#include "pc.hpp"

#include <map>
#include <mutex>

namespace win32 {
namespace {

std::mutex table_mutex;
std::map<uintptr_t, std::shared_ptr<Object>> table;
// Handle values are multiples of 4 from 0x100, as on Windows; none equals a pseudo-handle.
uintptr_t next_value = 0x100;

} // namespace

HANDLE add_handle(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> hold(table_mutex);
    const uintptr_t value = next_value;
    // Values only grow, so a closed handle's value is not handed out again.
    next_value += 4;
    table[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> find_handle(HANDLE handle) {
    std::lock_guard<std::mutex> hold(table_mutex);
    auto found = table.find(reinterpret_cast<uintptr_t>(handle));
    return found == table.end() ? nullptr : found->second;
}

bool remove_handle(HANDLE handle) {
    std::shared_ptr<Object> closing;
    {
        std::lock_guard<std::mutex> hold(table_mutex);
        auto found = table.find(reinterpret_cast<uintptr_t>(handle));
        if (found == table.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Moving the pointer out lets the object's destructor run after the lock is released, so a
        // destructor that uses the table does not block on this non-recursive mutex.
        closing = std::move(found->second);
        table.erase(found);
    }
    return true; // the object is released outside the lock
}

} // namespace win32

extern "C" BOOL WINAPI CloseHandle(HANDLE handle) {
    return win32::remove_handle(handle) ? TRUE : FALSE;
}
