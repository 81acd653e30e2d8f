// LockFileEx and UnlockFileEx over host open-file-description locks.
#include "file_locks.hpp"

#include "objects.hpp"
#include "win32_files.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace win32 {

// Closing the descriptor gives up every host lock this handle still holds, because
// open-file-description locks belong to the description and not to the process.
ByteRangeLocks::~ByteRangeLocks() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Half-open byte intervals, and a range of no bytes overlaps nothing. For example, offset 10 size
// 5 covers bytes 10 to 14, so a range at 15 of size 1 fails the test 15 < 15 and does not overlap.
bool ByteRangeLocks::Range::overlaps(uint64_t other_offset, uint64_t other_size) const {
    return size && other_size && offset < other_offset + other_size && other_offset < offset + size;
}

// Opened once on first use and kept for the object's lifetime. Read-write is tried first so that
// an exclusive host lock can be taken, with read-only as the fallback, and ERROR_ACCESS_DENIED
// only when neither opens.
bool ByteRangeLocks::open_descriptor() {
    if (fd_ < 0)
        fd_ = ::open(host_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        fd_ = ::open(host_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        SetLastError(ERROR_ACCESS_DENIED);
    return fd_ >= 0;
}

// With only_exclusive set, just this handle's exclusive ranges count. Otherwise any range it holds
// counts.
bool ByteRangeLocks::overlaps_own(uint64_t offset, uint64_t size, bool only_exclusive) const {
    return std::any_of(held_.begin(), held_.end(), [&](const Range& range) {
        return (range.exclusive || !only_exclusive) && range.overlaps(offset, size);
    });
}

// A range of no bytes is held without a host lock: it keeps no one out.
bool ByteRangeLocks::place(const Range& range, bool wait) {
    if (!range.size)
        return true;
    // An exclusive range takes a host write lock and a shared range a read lock, both measured
    // from the start of the file.
    struct flock request = {};
    request.l_type = range.exclusive ? F_WRLCK : F_RDLCK;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(range.offset);
    request.l_len = static_cast<off_t>(range.size);
    // F_OFD_SETLKW blocks until the range is free. A signal that interrupts either form is retried
    // rather than reported.
    int result;
    do
        result = ::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    // A conflicting lock held elsewhere shows as EAGAIN or EACCES, and EBADF means the
    // descriptor's access mode cannot take this kind of lock.
    SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION
                 : errno == EBADF                   ? ERROR_ACCESS_DENIED
                                                    : ERROR_INVALID_PARAMETER);
    return false;
}

// The host keeps one lock per byte, so a range given back is released whole and the ranges
// still held over it are placed again, the exclusive ones last so that none is made shared.
void ByteRangeLocks::release(uint64_t offset, uint64_t size) {
    if (!size)
        return;
    // The whole given range is unlocked on the host before the ranges still recorded are placed
    // again. They are placed without waiting, since this handle already held them.
    struct flock request = {};
    request.l_type = F_UNLCK;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(offset);
    request.l_len = static_cast<off_t>(size);
    ::fcntl(fd_, F_OFD_SETLK, &request);
    for (const bool exclusive : {false, true})
        for (const Range& range : held_)
            if (range.exclusive == exclusive && range.overlaps(offset, size))
                place(range, false);
}

// The range must fit in off_t. Comparing size with host_limit - offset avoids the overflow that
// offset + size could cause. For example, offset host_limit with size 1 is refused.
bool ByteRangeLocks::lock(uint64_t offset, uint64_t size, bool exclusive, bool wait) {
    constexpr uint64_t host_limit = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > host_limit || size > host_limit - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Checking and recording run under the mutex, but the host lock does not, so another call on
    // this handle can change held_ while this one waits.
    const Range range{offset, size, exclusive};
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!open_descriptor())
            return false;
        // Any range of this handle under a new exclusive range is a violation at once, as on
        // Windows, even a shared one. The host would merge such ranges silently instead.
        if (exclusive && overlaps_own(offset, size, false)) {
            SetLastError(ERROR_LOCK_VIOLATION);
            return false;
        }
        // Over what this handle holds exclusively, a shared range takes no host lock, which
        // would turn the exclusive one shared.
        if (!exclusive && overlaps_own(offset, size, true)) {
            held_.push_back(range);
            return true;
        }
    }
    // The wait happens outside the mutex, so that the handle's other calls are not held up.
    if (!place(range, wait))
        return false;
    // Recorded only after the host granted it, so held_ never lists a range whose host lock
    // failed, except the shared ones over this handle's exclusive ranges.
    std::lock_guard<std::mutex> hold(mutex_);
    held_.push_back(range);
    return true;
}

bool ByteRangeLocks::unlock(uint64_t offset, uint64_t size) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Only an exact offset and size match counts. With duplicates, the first one found is removed
    // and the others stay held.
    auto found = std::find_if(held_.begin(), held_.end(), [&](const Range& range) {
        return range.offset == offset && range.size == size;
    });
    if (found == held_.end()) {
        SetLastError(ERROR_NOT_LOCKED);
        return false;
    }
    held_.erase(found);
    release(offset, size);
    return true;
}

namespace {

// Both calls take their offset from OVERLAPPED, so it is required, and reserved must be zero. A
// handle that is not a Stream, or one with no lock access, gives null.
ByteRangeLocks* locks_of(HANDLE file, DWORD reserved, LPOVERLAPPED overlapped) {
    if (reserved != 0 || !overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto stream = handle_of<Stream>(file);
    return stream ? stream->range_locks() : nullptr;
}

// For example, high 1 and low 2 give 0x100000002.
uint64_t joined(DWORD low, DWORD high) {
    return static_cast<uint64_t>(high) << 32 | low;
}

} // namespace
} // namespace win32

using namespace win32;

// Without LOCKFILE_EXCLUSIVE_LOCK the range is shared, and without LOCKFILE_FAIL_IMMEDIATELY the
// call waits for the range to come free.
extern "C" BOOL WINAPI LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD size_low,
                                  DWORD size_high, LPOVERLAPPED overlapped) {
    ByteRangeLocks* locks = locks_of(file, reserved, overlapped);
    return locks && locks->lock(joined(overlapped->Offset, overlapped->OffsetHigh),
                                joined(size_low, size_high), flags & LOCKFILE_EXCLUSIVE_LOCK,
                                !(flags & LOCKFILE_FAIL_IMMEDIATELY))
               ? TRUE
               : FALSE;
}

// The size and offset must match those of one earlier LockFileEx on this handle.
extern "C" BOOL WINAPI UnlockFileEx(HANDLE file, DWORD reserved, DWORD size_low, DWORD size_high,
                                    LPOVERLAPPED overlapped) {
    ByteRangeLocks* locks = locks_of(file, reserved, overlapped);
    return locks && locks->unlock(joined(overlapped->Offset, overlapped->OffsetHigh),
                                  joined(size_low, size_high))
               ? TRUE
               : FALSE;
}
