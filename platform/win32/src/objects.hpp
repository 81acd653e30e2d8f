// The kinds of object that CreateFileA opens.
#ifndef WIN32_OBJECTS_HPP
#define WIN32_OBJECTS_HPP

#include "handles.hpp"

#include <cstdint>
#include <string>

namespace win32 {

// An object ReadFile and SetFilePointer work on.
struct Stream : Object {
    // false with the last error set.
    virtual bool read(void* buffer, DWORD size, DWORD& done) = 0;
    // Moves the position; false with the last error set (the position is kept).
    virtual bool seek(int64_t distance, DWORD method, int64_t& position) = 0;
};

// The host file or folder behind a handle that CreateFileA opened on a path; empty (with
// ERROR_INVALID_HANDLE) for any other handle.
std::string host_of(HANDLE handle);
// "\\.\X:": the drive's raw volume; INVALID_HANDLE_VALUE with the last error when refused.
HANDLE open_volume(char letter, DWORD access);
// "\\.\name": a device of the PC; INVALID_HANDLE_VALUE with the last error when there is none.
HANDLE open_device(const std::string& name);

} // namespace win32

#endif
