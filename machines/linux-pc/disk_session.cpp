/*
 * Carries out the disk commands against the simulated block layer. Each command opens tvrl_sd
 * through a scoped Disk, checks the sector range against the disk's capacity, and moves data in
 * chunks of at most kChunk sectors, one single-segment request per chunk. Disk closes only an open
 * that succeeded. Errors arrive as negated errno values and are written to err as text. A command
 * returns false at the first failure, and chunks already moved stay read or written.
 */
#include "disk_session.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "lsim/user_buffer.hpp"

extern "C" {
#include <linux/blkdev.h>
#include <linux/errno.h>
#include <linux/hdreg.h>

#include "lsim/blk_host.h"
}

namespace linux_pc {
namespace {

constexpr const char* kDisk = "tvrl_sd";
constexpr unsigned kSector = 512;
// Sectors a program moves in one read or write call, as dd with a 64 KiB block would.
constexpr uint64_t kChunk = 128;

// The disk opened as a program opens /dev/tvrl_sd, closed at the end of its scope.
class Disk {
public:
    // The open's result is kept rather than thrown, so callers report it through usable() and the
    // destructor knows whether to close.
    explicit Disk(fmode_t mode) : mode_(mode) { result_ = lsim_blk_open(kDisk, mode, &bdev_); }
    ~Disk() {
        if (result_ == 0)
            lsim_blk_close(bdev_, mode_);
    }
    Disk(const Disk&) = delete;
    Disk& operator=(const Disk&) = delete;

    // False after writing why the disk cannot be used.
    bool usable(std::ostream& err) const {
        if (result_ == -ENOENT)
            err << "tavrel-linux: no card: /dev/" << kDisk << " does not exist\n";
        else if (result_)
            err << "tavrel-linux: cannot open /dev/" << kDisk << ": " << std::strerror(-result_)
                << '\n';
        return result_ == 0;
    }
    int result() const { return result_; }
    int64_t sectors() const { return lsim_blk_disk_capacity(kDisk); }
    int rw(int write, uint64_t lba, uint8_t* data, uint64_t count) {
        // count is at most kChunk here, so count * kSector (128 * 512 = 65536) fits the unsigned
        // segment length.
        lsim_blk_segment seg = {data, unsigned(count * kSector)};
        return lsim_blk_rw(bdev_, write, lba, &seg, 1, 1);
    }
    int ioctl(unsigned int cmd, lsim::UserBuffer& buf) {
        return lsim_blk_ioctl(bdev_, mode_, cmd, buf.arg());
    }

private:
    fmode_t mode_;
    struct block_device* bdev_ = nullptr;
    int result_ = -1;
};

// Checked before any sector number is added to or multiplied, so nothing wraps.
bool in_range(const Disk& disk, uint64_t lba, uint64_t count, std::ostream& err) {
    const uint64_t sectors = uint64_t(disk.sectors());
    // count is compared with sectors - lba, which cannot wrap once lba <= sectors. For example, a
    // 100-sector disk with lba 90 and count 20 gives 20 > 10, so the range is refused.
    if (lba <= sectors && count <= sectors - lba)
        return true;
    err << "tavrel-linux: sectors " << lba;
    // The last sector, lba + count - 1, is printed only when that sum fits in 64 bits; otherwise
    // the start and the count are given instead.
    if (count - 1 <= UINT64_MAX - lba)
        err << " to " << lba + (count - 1);
    else
        err << " on, " << count << " of them,";
    err << " are beyond the disk's " << sectors << " sectors\n";
    return false;
}

// Whole MiB, else with the fraction to two places.
std::string mib_text(uint64_t bytes) {
    constexpr uint64_t mib = 1024 * 1024;
    // For example, 2097152 bytes gives "2" and 1572864 bytes gives "1.50".
    if (bytes % mib == 0)
        return std::to_string(bytes / mib);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(bytes) / double(mib));
    return text;
}

bool io_failed(int result, const char* what, uint64_t lba, std::ostream& err) {
    if (!result)
        return false;
    err << "tavrel-linux: " << what << " at sector " << lba << " failed: " << std::strerror(-result)
        << '\n';
    return true;
}

} // namespace

bool disk_info(std::ostream& out, std::ostream& err) {
    Disk disk(FMODE_READ);
    if (!disk.usable(err)) // no card: no disk, as a reader without a medium has none
        return false;
    lsim::UserBuffer geo(sizeof(struct hd_geometry)), ro(sizeof(int));
    // Both requests are sent before either is checked; when both fail, the message names the
    // geometry request and its error.
    int g = disk.ioctl(HDIO_GETGEO, geo), r = disk.ioctl(BLKROGET, ro);
    if (g || r) {
        err << "tavrel-linux: the disk's " << (g ? "geometry" : "read-only state")
            << " request failed: " << std::strerror(-(g ? g : r)) << '\n';
        return false;
    }
    struct hd_geometry chs;
    std::memcpy(&chs, geo.data(), sizeof chs);
    int read_only;
    std::memcpy(&read_only, ro.data(), sizeof read_only);
    // The capacity in sectors times 512, so 4096 sectors give 2097152 bytes, printed as 2 MiB.
    const uint64_t bytes = uint64_t(disk.sectors()) * kSector;
    out << "/dev/" << kDisk << ": " << disk.sectors() << " sectors of " << kSector << " bytes\n"
        << "size: " << bytes << " bytes (" << mib_text(bytes) << " MiB)\n"
        << "geometry: " << chs.cylinders << " cylinders, " << unsigned(chs.heads) << " heads, "
        << unsigned(chs.sectors) << " sectors per track\n"
        << "read-only: " << (read_only ? "yes" : "no") << '\n';
    return true;
}

bool disk_read(uint64_t lba, uint64_t count, std::ostream& out, std::ostream& err) {
    Disk disk(FMODE_READ);
    if (!disk.usable(err) || !in_range(disk, lba, count, err))
        return false;
    // One chunk-sized buffer is reused for every pass, and each pass writes out only the n sectors
    // it read.
    std::vector<uint8_t> buffer(kChunk * kSector);
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(kChunk, count - done);
        if (io_failed(disk.rw(READ, lba + done, buffer.data(), n), "read", lba + done, err))
            return false;
        out.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(n * kSector));
        done += n;
    }
    out.flush();
    // False if any write to the output stream or the flush failed.
    return bool(out);
}

bool disk_write(uint64_t lba, std::istream& in, std::ostream& err) {
    // All of standard input is read before the disk is opened, so a bad length is refused without
    // opening the disk for writing.
    std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Empty input is refused too. For example, 1000 bytes are rejected because 1000 % 512 = 488.
    if (data.empty() || data.size() % kSector) {
        err << "tavrel-linux: standard input holds " << data.size()
            << " bytes, not a whole number of " << kSector << "-byte sectors\n";
        return false;
    }
    Disk disk(FMODE_READ | FMODE_WRITE);
    const uint64_t count = data.size() / kSector;
    if (!disk.usable(err) || !in_range(disk, lba, count, err))
        return false;
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(kChunk, count - done);
        if (io_failed(disk.rw(WRITE, lba + done, data.data() + done * kSector, n), "write",
                      lba + done, err))
            return false;
        done += n;
    }
    return true;
}

} // namespace linux_pc
