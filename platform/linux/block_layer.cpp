// The block layer as a driver of 4.2 meets it: block majors, disks, request queues with a request
// function, and the road a program's reads and writes take to them.
#include <linux/blkdev.h>
#include <linux/errno.h>
#include <linux/genhd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "blk_internal.hpp"
#include "debug_checks.hpp"
#include "faults_internal.hpp"
#include "lsim/blk_host.h"
#include "work_internal.hpp"

// After the C++ headers: the kernel's `current` is a macro.
#include <linux/sched.h>

namespace {

// Dynamic majors are searched downward from 254 to 1, so the first driver asking for any major
// gets 254.
constexpr unsigned int kFirstDynamicMajor = 254;
constexpr unsigned int kLastDynamicMajor = 1;
// Limits each new queue starts with; the blk_queue_* setters below change them.
constexpr unsigned int kSafeMaxSectors = 255;
constexpr unsigned short kMaxSegments = 128;
constexpr unsigned int kMaxSegmentSize = 65536;
// read_dev_sector reads whole page-aligned runs of this many sectors, and max_hw_sectors never
// drops below it.
constexpr unsigned int kSectorsPerPage = PAGE_SIZE / 512;

// The list and the count are guarded by the queue lock, the rest by the block lock.
struct QueueState {
    std::deque<struct request*> queued;
    unsigned in_flight = 0; // fetched by the driver and not yet ended
    // Set by blk_cleanup_queue; later submissions fail with -EIO without reaching the driver.
    bool dying = false;
    int refs = 1; // the driver's, and the disk's once added
};

struct DiskState {
    // The disk's one block device: bd_disk points back to the disk, and every open hands out this
    // same object.
    struct block_device bdev {};
    bool added = false;
    bool driver_holds = true; // until put_disk
    // Counts opens in progress and held, including add_disk's partition scan; the disk is freed
    // only at zero.
    int openers = 0;
};

std::mutex block_lock;
std::map<unsigned int, std::string>& majors() {
    // Built on the heap and never destroyed, like the disk map below.
    static auto* m = new std::map<unsigned int, std::string>;
    return *m;
}
std::map<std::string, struct gendisk*>& disks() {
    static auto* m = new std::map<std::string, struct gendisk*>;
    return *m;
}

QueueState& state_of(const struct request_queue* q) {
    // Both overloads cast the lsim_internal pointer that blk_init_queue or alloc_disk stored.
    return *static_cast<QueueState*>(q->lsim_internal);
}

DiskState& state_of(const struct gendisk* disk) {
    return *static_cast<DiskState*>(disk->lsim_internal);
}

void drop_queue(struct request_queue* q) {
    bool last;
    {
        std::lock_guard<std::mutex> guard(block_lock);
        // The last reference deletes the queue; the driver's goes in blk_cleanup_queue and the
        // disk's when the disk is freed, in either order.
        last = --state_of(q).refs == 0;
    }
    if (last) {
        delete &state_of(q);
        delete q;
    }
}

// The disk goes once the driver has put it and no opener holds it.
void release_disk_if_unused(struct gendisk* disk) {
    bool free_it;
    {
        std::lock_guard<std::mutex> guard(block_lock);
        DiskState& d = state_of(disk);
        free_it = !d.driver_holds && d.openers == 0;
    }
    if (!free_it)
        return;
    // Read before the state is deleted; only an added disk took a queue reference.
    struct request_queue* q = state_of(disk).added ? disk->queue : nullptr;
    delete &state_of(disk);
    delete disk;
    if (q)
        drop_queue(q);
}

bool drained(struct request_queue* q) {
    unsigned long flags = lsim_spin_lock_irqsave(q->queue_lock);
    bool done = state_of(q).queued.empty() && state_of(q).in_flight == 0;
    spin_unlock_irqrestore(q->queue_lock, flags);
    return done;
}

// Adds the requests to the queue and runs the request function, as a submitter does.
void run_queue(struct request_queue* q, const std::vector<struct request*>& add) {
    // The request function runs with the queue lock held and interrupts saved; with nothing queued
    // it is not called at all.
    unsigned long flags = lsim_spin_lock_irqsave(q->queue_lock);
    for (struct request* rq : add)
        state_of(q).queued.push_back(rq);
    if (!state_of(q).queued.empty())
        q->request_fn(q);
    spin_unlock_irqrestore(q->queue_lock, flags);
}

// A cut of the caller's segments that fits one request of the queue.
struct Piece {
    char* data;
    unsigned int len;
};

// Cuts the segments into requests' pieces within the queue's limits.
std::vector<std::vector<Piece>> cut_into_requests(const struct request_queue* q,
                                                  const struct lsim_blk_segment* segs, int nsegs) {
    // max_hw_sectors in bytes: the default 255 sectors give 130560 bytes per request.
    const unsigned int max_bytes = q->max_hw_sectors * 512;
    const unsigned int max_seg = q->max_segment_size ? q->max_segment_size : ~0u;
    std::vector<std::vector<Piece>> requests(1);
    unsigned int bytes = 0, phys_segments = 0;
    for (int i = 0; i < nsegs; ++i) {
        char* at = static_cast<char*>(segs[i].data);
        unsigned int left = segs[i].len;
        while (left) {
            // A request that is full starts a new one before the next piece is cut.
            if (bytes == max_bytes) {
                requests.emplace_back();
                bytes = phys_segments = 0;
            }
            // A piece is bounded by the segment's remainder, the request's room and the segment
            // size: under the defaults a 204800-byte segment becomes pieces of 65536 and 65024
            // bytes filling the first request, then 65536 and 8704 bytes in a second.
            unsigned int len = std::min({left, max_bytes - bytes, max_seg});
            std::vector<Piece>& cur = requests.back();
            // A piece that continues the previous piece in memory and keeps the joined length
            // within the segment size adds no physical segment.
            bool merges = !cur.empty() && cur.back().data + cur.back().len == at &&
                          cur.back().len + len <= max_seg;
            // A new physical segment beyond max_segments closes the request; continue then cuts
            // the same bytes again against the fresh request.
            if (!merges && phys_segments == q->max_segments) {
                requests.emplace_back();
                bytes = phys_segments = 0;
                continue;
            }
            requests.back().push_back({at, len});
            phys_segments += merges ? 0 : 1;
            bytes += len;
            at += len;
            left -= len;
        }
    }
    return requests;
}

// Queues the requests, runs the queue and waits until the driver ended all of them.
int submit_and_wait(struct request_queue* q, const std::vector<struct request*>& rqs) {
    bool dying;
    {
        std::lock_guard<std::mutex> guard(block_lock);
        dying = state_of(q).dying;
    }
    // A dying queue frees the requests before the driver sees any and fails the whole call.
    if (dying) {
        for (struct request* rq : rqs)
            lsim_blk_free_request(rq);
        return -EIO;
    }
    run_queue(q, rqs);
    lsim::wait_for_work(
        [&] {
            return std::all_of(rqs.begin(), rqs.end(),
                               [](const struct request* rq) { return lsim_blk_finished(rq); });
        },
        "block: a request the driver took or left queued was never ended");
    // One request with any failed part fails the whole call with -EIO; requests are freed only
    // after all of them finished.
    bool ok = std::all_of(rqs.begin(), rqs.end(),
                          [](const struct request* rq) { return !lsim::blk_request_failed(rq); });
    for (struct request* rq : rqs)
        lsim_blk_free_request(rq);
    return ok ? 0 : -EIO;
}

int read_write(struct block_device* bdev, int write, uint64_t sector,
               const struct lsim_blk_segment* segs, int nsegs, int segs_per_bio) {
    struct gendisk* disk = bdev->bd_disk;
    struct request_queue* q = disk->queue;
    uint64_t sectors = 0;
    for (int i = 0; i < nsegs; ++i) {
        // Each segment must be a nonzero multiple of 512 bytes; a zero total gives -EINVAL and a
        // run past the capacity -EIO, both before any request is built.
        if (!segs[i].len || segs[i].len % 512)
            return -EINVAL;
        sectors += segs[i].len / 512;
    }
    if (sector + sectors > get_capacity(disk) || sectors == 0)
        return sectors == 0 ? -EINVAL : -EIO;
    std::vector<struct request*> rqs;
    for (const std::vector<Piece>& pieces : cut_into_requests(q, segs, nsegs)) {
        std::vector<lsim_blk_segment> cut;
        unsigned int bytes = 0;
        for (const Piece& p : pieces) {
            cut.push_back({p.data, p.len});
            bytes += p.len;
        }
        // A segs_per_bio below 1 is raised to 1.
        rqs.push_back(lsim_blk_make_request(q, write, sector, cut.data(), int(cut.size()),
                                            std::max(segs_per_bio, 1)));
        // Each request starts at the sector after the bytes of the one before it.
        sector += bytes / 512;
    }
    return submit_and_wait(q, rqs);
}

} // namespace

namespace lsim {

// Ending a request holds its queue lock (either form of ending takes or checks it).
void blk_request_ended(struct request* rq) {
    struct request_queue* q = rq->q;
    // Never takes the count below zero, and skips requests with no queue or queue state.
    if (q && q->lsim_internal && state_of(q).in_flight)
        --state_of(q).in_flight;
    work_changed();
}

} // namespace lsim

extern "C" {

int register_blkdev(unsigned int major, const char* name) {
    // An injected fault returns its error before any major is taken.
    if (int err = lsim::take_fault(lsim::fault::register_blkdev))
        return err;
    std::lock_guard<std::mutex> guard(block_lock);
    // A given major returns 0 on success; major 0 asks for a free one, which is returned as the
    // result.
    if (major) {
        if (majors().count(major))
            return -EBUSY;
        majors()[major] = name;
        return 0;
    }
    for (unsigned int m = kFirstDynamicMajor; m >= kLastDynamicMajor; --m) {
        if (!majors().count(m)) {
            majors()[m] = name;
            return int(m);
        }
    }
    return -EBUSY;
}

void unregister_blkdev(unsigned int major, const char* name) {
    std::lock_guard<std::mutex> guard(block_lock);
    auto it = majors().find(major);
    // The name must match the registration; a mismatch is a kernel bug, not an error return.
    if (it == majors().end() || it->second != name)
        lsim::kernel_bug("unregister_blkdev: major " + std::to_string(major) +
                         " is not registered as " + name);
    majors().erase(it);
}

struct request_queue* blk_init_queue(request_fn_proc* rfn, spinlock_t* lock) {
    if (lsim::take_fault(lsim::fault::init_queue))
        return nullptr;
    auto* q = new request_queue{};
    q->queue_lock = lock;
    q->request_fn = rfn;
    q->max_segments = kMaxSegments;
    q->max_segment_size = kMaxSegmentSize;
    q->max_hw_sectors = kSafeMaxSectors;
    q->logical_block_size = 512;
    q->physical_block_size = 512;
    // The state starts with one reference, the driver's.
    q->lsim_internal = new QueueState;
    return q;
}

void blk_cleanup_queue(struct request_queue* q) {
    lsim::assert_may_sleep("blk_cleanup_queue");
    {
        std::lock_guard<std::mutex> guard(block_lock);
        // Marked dying first so no new submission reaches the queue; the queue then runs once so
        // the driver takes what is left, and the call waits until nothing is queued or in flight.
        state_of(q).dying = true;
    }
    run_queue(q, {});
    lsim::wait_for_work([&] { return drained(q); },
                        "blk_cleanup_queue: requests the driver took or left queued were never "
                        "ended");
    drop_queue(q);
}

void blk_queue_logical_block_size(struct request_queue* q, unsigned short size) {
    q->logical_block_size = size;
}

void blk_queue_physical_block_size(struct request_queue* q, unsigned int size) {
    q->physical_block_size = size;
}

void blk_queue_max_hw_sectors(struct request_queue* q, unsigned int max_hw_sectors) {
    // Raised to at least one page of sectors, so read_dev_sector's page read always fits one
    // request.
    q->max_hw_sectors = std::max(max_hw_sectors, kSectorsPerPage);
}

void blk_queue_max_segments(struct request_queue* q, unsigned short max_segments) {
    // At least one, so cut_into_requests can always place a piece in a fresh request.
    q->max_segments = std::max<unsigned short>(max_segments, 1);
}

struct request* blk_fetch_request(struct request_queue* q) {
    // Requires the queue lock held by the current task, a stricter check than __blk_end_request
    // makes.
    if (!__atomic_load_n(&q->queue_lock->locked, __ATOMIC_ACQUIRE) ||
        q->queue_lock->owner != lsim_current())
        lsim::kernel_bug("blk_fetch_request without the queue lock");
    QueueState& s = state_of(q);
    if (s.queued.empty())
        return nullptr;
    struct request* rq = s.queued.front();
    s.queued.pop_front();
    // The driver holds the request until it ends it; blk_cleanup_queue waits for this count to
    // reach zero.
    ++s.in_flight;
    return rq;
}

struct gendisk* alloc_disk(int minors) {
    if (lsim::take_fault(lsim::fault::alloc_disk))
        return nullptr;
    auto* disk = new gendisk{};
    disk->minors = minors;
    disk->lsim_internal = new DiskState;
    state_of(disk).bdev.bd_disk = disk;
    return disk;
}

void add_disk(struct gendisk* disk) {
    lsim::assert_may_sleep("add_disk");
    // disk_name must end within its field, since it is used as a C string key.
    if (!std::memchr(disk->disk_name, 0, DISK_NAME_LEN))
        lsim::kernel_bug("add_disk: disk_name is not terminated within its field");
    {
        std::lock_guard<std::mutex> guard(block_lock);
        if (!majors().count(unsigned(disk->major)))
            lsim::kernel_bug("add_disk: major " + std::to_string(disk->major) +
                             " is not registered");
        if (disks().count(disk->disk_name))
            lsim::kernel_bug(std::string("add_disk: a disk named ") + disk->disk_name + " exists");
        disks()[disk->disk_name] = disk;
        DiskState& d = state_of(disk);
        d.added = true;
        d.bdev.bd_dev = MKDEV(unsigned(disk->major), unsigned(disk->first_minor));
        // The added disk holds a queue reference, dropped when the disk is freed.
        ++state_of(disk->queue).refs;
    }
    // The partition scan: the whole disk opened for reading, its first page read, released.
    struct block_device* bdev = &state_of(disk).bdev;
    // The scan needs capacity and a successful open; otherwise add_disk returns with the disk
    // added and never opened.
    if (!get_capacity(disk) || !disk->fops->open || disk->fops->open(bdev, FMODE_READ))
        return;
    {
        std::lock_guard<std::mutex> guard(block_lock);
        // Counted here, not through lsim_blk_open, which looks disks up by name; lsim_blk_close
        // drops the count again.
        ++state_of(disk).openers;
    }
    Sector sect;
    // A failed read is ignored; only a sector that was read is put back.
    if (read_dev_sector(bdev, 0, &sect))
        put_dev_sector(sect);
    lsim_blk_close(bdev, FMODE_READ);
}

void del_gendisk(struct gendisk* disk) {
    lsim::assert_may_sleep("del_gendisk");
    std::lock_guard<std::mutex> guard(block_lock);
    // Only the name is removed; the disk and its queue reference stay until put_disk and the last
    // close.
    if (!state_of(disk).added || !disks().count(disk->disk_name))
        lsim::kernel_bug("del_gendisk of a disk that is not added");
    disks().erase(disk->disk_name);
}

void put_disk(struct gendisk* disk) {
    if (!disk)
        return;
    {
        std::lock_guard<std::mutex> guard(block_lock);
        // Fires only when this very disk is still registered under its name.
        if (disks().count(disk->disk_name) && disks()[disk->disk_name] == disk)
            lsim::kernel_bug("put_disk of a disk still added: del_gendisk first");
        state_of(disk).driver_holds = false;
    }
    release_disk_if_unused(disk);
}

unsigned char* read_dev_sector(struct block_device* bdev, sector_t n, Sector* p) {
    lsim::assert_may_sleep("read_dev_sector");
    struct gendisk* disk = bdev->bd_disk;
    // Rounds down to the page's first sector: with 8 sectors per page, sector 13 reads sectors 8
    // to 15 and the result points 5 sectors into the page.
    const sector_t first = n & ~sector_t(kSectorsPerPage - 1);
    const sector_t capacity = get_capacity(disk);
    if (n >= capacity)
        return nullptr;
    // Near the end the read stops at the capacity: with a capacity of 10 sectors, reading sector 9
    // reads only sectors 8 and 9.
    const unsigned int sectors = unsigned(std::min<sector_t>(kSectorsPerPage, capacity - first));
    auto buffer = std::make_unique<unsigned char[]>(PAGE_SIZE);
    lsim_blk_segment seg = {buffer.get(), sectors * 512};
    if (read_write(bdev, READ, first, &seg, 1, 1))
        return nullptr;
    // The buffer passes to a page wrapper held by the Sector; put_dev_sector frees both.
    p->v = new page{buffer.release()};
    return static_cast<unsigned char*>(p->v->virtual_address) + (n - first) * 512;
}

void put_dev_sector(Sector p) {
    delete[] static_cast<unsigned char*>(p.v->virtual_address);
    delete p.v;
}

int lsim_blk_open(const char* name, fmode_t mode, struct block_device** bdev) {
    struct gendisk* disk;
    {
        std::lock_guard<std::mutex> guard(block_lock);
        auto it = disks().find(name);
        if (it == disks().end())
            return -ENOENT;
        disk = it->second;
        ++state_of(disk).openers; // held across the driver's open
    }
    struct block_device* b = &state_of(disk).bdev;
    // A disk whose operations have no open is opened without the driver.
    int err = disk->fops->open ? disk->fops->open(b, mode) : 0;
    // A failed open drops the count again, which may free a disk already put.
    if (err) {
        {
            std::lock_guard<std::mutex> guard(block_lock);
            --state_of(disk).openers;
        }
        release_disk_if_unused(disk);
        return err;
    }
    *bdev = b;
    return 0;
}

void lsim_blk_close(struct block_device* bdev, fmode_t mode) {
    struct gendisk* disk = bdev->bd_disk;
    // The driver's release runs before the count drops, so the disk still exists while it runs.
    if (disk->fops->release)
        disk->fops->release(disk, mode);
    {
        std::lock_guard<std::mutex> guard(block_lock);
        --state_of(disk).openers;
    }
    release_disk_if_unused(disk);
}

int lsim_blk_rw(struct block_device* bdev, int write, uint64_t sector,
                const struct lsim_blk_segment* segs, int nsegs, int segs_per_bio) {
    return read_write(bdev, write, sector, segs, nsegs, segs_per_bio);
}

int lsim_blk_special(struct block_device* bdev) {
    struct request_queue* q = bdev->bd_disk->queue;
    struct request* rq = lsim_blk_make_empty_request(q, READ, 0);
    // A driver-private request with no bios and zero length, waited on like any other.
    rq->cmd_type = REQ_TYPE_DRV_PRIV;
    return submit_and_wait(q, {rq});
}

int lsim_blk_ioctl(struct block_device* bdev, fmode_t mode, unsigned int cmd, unsigned long arg) {
    const struct block_device_operations* ops = bdev->bd_disk->fops;
    // Drivers without an ioctl handler give -ENOTTY, as getgeo does below.
    return ops->ioctl ? ops->ioctl(bdev, mode, cmd, arg) : -ENOTTY;
}

int lsim_blk_getgeo(struct block_device* bdev, struct hd_geometry* geo) {
    const struct block_device_operations* ops = bdev->bd_disk->fops;
    return ops->getgeo ? ops->getgeo(bdev, geo) : -ENOTTY;
}

int64_t lsim_blk_disk_capacity(const char* name) {
    std::lock_guard<std::mutex> guard(block_lock);
    auto it = disks().find(name);
    // -1 for no disk of that name; otherwise the capacity in 512-byte sectors.
    return it == disks().end() ? -1 : int64_t(get_capacity(it->second));
}

int lsim_blk_disks(void) {
    std::lock_guard<std::mutex> guard(block_lock);
    return int(disks().size());
}

int lsim_blk_majors(void) {
    std::lock_guard<std::mutex> guard(block_lock);
    return int(majors().size());
}

} // extern "C"
