// The process's handle table: each open kernel object (file, volume, device, token, search)
// behind one HANDLE value, released by CloseHandle (FindClose for searches).
#ifndef WIN32_HANDLES_HPP
#define WIN32_HANDLES_HPP

#include "win32_base.h"

#include <memory>

namespace win32 {

struct Object {
    virtual ~Object() = default;
};

HANDLE add_handle(std::shared_ptr<Object> object);
std::shared_ptr<Object> find_handle(HANDLE handle);
// The object of a handle when it is of type T; else nullptr and ERROR_INVALID_HANDLE.
template <typename T> std::shared_ptr<T> handle_of(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<T>(find_handle(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
// false (ERROR_INVALID_HANDLE) when the handle is not open.
bool remove_handle(HANDLE handle);

} // namespace win32

#endif
