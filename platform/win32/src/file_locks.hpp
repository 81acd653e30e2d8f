// The byte-range locks that one file handle holds, kept as host open-file-description locks so
// that they bind other handles of this process and other processes alike, as on Windows.
#ifndef WIN32_FILE_LOCKS_HPP
#define WIN32_FILE_LOCKS_HPP

#include "win32_base.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace win32 {

class ByteRangeLocks {
public:
    explicit ByteRangeLocks(const std::string& host) : host_(host) {}
    ~ByteRangeLocks();
    ByteRangeLocks(const ByteRangeLocks&) = delete;
    ByteRangeLocks& operator=(const ByteRangeLocks&) = delete;

    // false with the last error set: ERROR_LOCK_VIOLATION for a range held elsewhere when not
    // waiting, or for an exclusive range over one this handle holds.
    bool lock(uint64_t offset, uint64_t size, bool exclusive, bool wait);
    // false with ERROR_NOT_LOCKED unless exactly this range was locked.
    bool unlock(uint64_t offset, uint64_t size);

private:
    struct Range {
        uint64_t offset;
        uint64_t size;
        bool exclusive;
        bool overlaps(uint64_t other_offset, uint64_t other_size) const;
    };

    bool open_descriptor();
    bool overlaps_own(uint64_t offset, uint64_t size, bool only_exclusive) const;
    bool place(const Range& range, bool wait);
    void release(uint64_t offset, uint64_t size);

    std::string host_;
    // A descriptor of its own, so that an exclusive range can be held through a handle opened
    // only for reading.
    int fd_ = -1;
    std::mutex mutex_;
    std::vector<Range> held_;
};

} // namespace win32

#endif
