// The kinds of object that CreateFileA opens.
#ifndef WIN32_OBJECTS_HPP
#define WIN32_OBJECTS_HPP

#include "handles.hpp"

#include <cstdint>
#include <string>

namespace win32 {

class ByteRangeLocks;

// An object ReadFile and SetFilePointer work on.
struct Stream : Object {
    // false with the last error set.
    virtual bool read(void* buffer, DWORD size, DWORD& done) = 0;
    // Moves the position; false with the last error set (the position is kept).
    virtual bool seek(int64_t distance, DWORD method, int64_t& position) = 0;
    // Only what can be written says how; the rest refuse.
    virtual bool write(const void*, DWORD, DWORD& done) {
        done = 0;
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    // The byte-range locks of a file handle (LockFileEx); nullptr with the last error set for
    // what cannot be locked.
    virtual ByteRangeLocks* range_locks() {
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
};

// A physical drive: a stream of whole sectors that also answers control requests.
struct Drive : Stream {
    // false with the last error set; returned holds the bytes of the answer.
    virtual bool control(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                         DWORD& returned) = 0;
};

// The host file or folder behind a handle that CreateFileA opened on a path; empty (with
// ERROR_INVALID_HANDLE) for any other handle.
std::string host_of(HANDLE handle);
// "\\.\X:": the drive's raw volume; INVALID_HANDLE_VALUE with the last error when refused.
HANDLE open_volume(char letter, DWORD access);
// "\\.\name": a device of the PC; INVALID_HANDLE_VALUE with the last error when there is none.
HANDLE open_device(const std::string& name);
// "\\.\PhysicalDriveN": the card's microSD disk is drive 1; INVALID_HANDLE_VALUE with the last
// error when there is no such drive or it is refused.
HANDLE open_drive(unsigned number, DWORD access);

} // namespace win32

#endif
