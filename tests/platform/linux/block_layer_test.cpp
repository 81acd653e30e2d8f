// Work queues and the block layer, against a small RAM disk driver of this file that serves its
// requests from an ordered work queue, as a card's driver would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

extern "C" {
#include <linux/blkdev.h>
#include <linux/errno.h>
#include <linux/genhd.h>
#include <linux/hdreg.h>
#include <linux/workqueue.h>

#include "lsim/blk_host.h"
#include "lsim/sim_faults.h"
#include "lsim/work_host.h"
}

namespace {

// --- work queues ---

std::vector<int> ran;
// runs is atomic because the items run on a worker thread; ran is read only after a flush.
std::atomic<int> runs{0};

void note_one(struct work_struct*) {
    ran.push_back(1);
    ++runs;
}
void note_two(struct work_struct*) {
    ran.push_back(2);
    ++runs;
}

TEST(WorkQueue, AnOrderedQueueRunsItsItemsOnceEachInOrder) {
    ran.clear();
    // lsim_workqueues_alive counts live queues: 1 now and 0 after destroy.
    struct workqueue_struct* wq = alloc_ordered_workqueue("test_wq", WQ_MEM_RECLAIM);
    ASSERT_NE(wq, nullptr);
    EXPECT_EQ(lsim_workqueues_alive(), 1);
    DECLARE_WORK(one, note_one);
    DECLARE_WORK(two, note_two);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(queue_work(wq, &one));
        EXPECT_TRUE(queue_work(wq, &two));
        // The flush ends each round, so the 40 entries alternate 1, 2.
        flush_workqueue(wq);
    }
    ASSERT_EQ(ran.size(), 40u);
    for (size_t i = 0; i < ran.size(); ++i)
        EXPECT_EQ(ran[i], int(i % 2) + 1);
    destroy_workqueue(wq);
    EXPECT_EQ(lsim_workqueues_alive(), 0);
}

TEST(WorkQueue, AnItemQueuedTwiceBeforeItRunsRunsOnce) {
    runs = 0;
    struct workqueue_struct* wq = alloc_ordered_workqueue("test_wq", 0);
    DECLARE_WORK(one, note_one);
    DECLARE_WORK(two, note_two);
    // The first item holds the worker until the second has been queued twice.
    static std::atomic<bool> go{false};
    // go is static so the captureless lambda below can read it, and it is reset here because a
    // static keeps its value between runs.
    go = false;
    struct work_struct gate;
    INIT_WORK(&gate, [](struct work_struct*) {
        while (!go)
            ;
    });
    // The gate holds the only worker, so one stays pending while it is queued again.
    queue_work(wq, &gate);
    EXPECT_TRUE(queue_work(wq, &one));
    // An item already pending is not queued a second time, and queue_work returns false.
    EXPECT_FALSE(queue_work(wq, &one));
    go = true;
    // After the flush, runs shows the twice-queued item ran once.
    lsim_flush_all_work();
    EXPECT_EQ(runs, 1);
    // schedule_work uses the shared queue that flush_scheduled_work waits on.
    EXPECT_TRUE(schedule_work(&two));
    flush_scheduled_work();
    EXPECT_EQ(runs, 2);
    destroy_workqueue(wq);
}

// Global because a work function receives only its work_struct.
struct workqueue_struct* self_wq;
void flush_own_queue(struct work_struct*) {
    flush_workqueue(self_wq);
}

// The item flushes the queue it runs on, so it would wait for itself; the simulated layer reports
// this and stops.
void queue_self_flush() {
    self_wq = alloc_ordered_workqueue("self", 0);
    static DECLARE_WORK(self, flush_own_queue);
    queue_work(self_wq, &self);
    lsim_flush_all_work();
}

TEST(WorkQueueDeathTest, FlushingTheQueueFromItsOwnItemStops) {
    // The threadsafe style runs the death test in a newly started process, because worker threads
    // exist.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(queue_self_flush(),
                 "BUG: flush_workqueue from a work item of the queue it waits for");
}

// --- a RAM disk driver ---

struct RamDisk {
    // 64 sectors of 512 bytes, matching set_capacity(64).
    std::vector<uint8_t> blocks = std::vector<uint8_t>(64 * 512);
    // Passed to blk_init_queue as the queue lock that ram_serve takes around blk_fetch_request.
    spinlock_t lock = __SPIN_LOCK_UNLOCKED(lock);
    struct request_queue* q = nullptr;
    struct gendisk* disk = nullptr;
    struct workqueue_struct* wq = nullptr;
    // The one work item that serves every pending request.
    struct work_struct serve;
    int major = 0;
    int opens = 0, releases = 0, sector0_reads = 0;
    // The largest request size and segment count seen, checked against the queue limits.
    unsigned max_request_sectors = 0, max_request_segments = 0;
    bool partial = false; // end requests one 512-byte piece at a time, without the lock's form
    // When set, ram_serve fetches a request and returns without ending it.
    bool leave_unended = false;
    std::vector<int> ioctls;
};
// Global because the block callbacks get no context; SetUp points it at the fixture's disk.
RamDisk* ram;

void ram_serve(struct work_struct*) {
    for (;;) {
        unsigned long flags;
        // The lock is held only around the fetch; the copy runs without it.
        spin_lock_irqsave(ram->q->queue_lock, flags);
        struct request* rq = blk_fetch_request(ram->q);
        spin_unlock_irqrestore(ram->q->queue_lock, flags);
        // An empty queue ends the item; ram_request queues it again when new requests arrive.
        if (!rq || ram->leave_unended)
            return;
        // Requests other than file-system reads and writes end with -EIO, which is what
        // lsim_blk_special sees.
        if (rq->cmd_type != REQ_TYPE_FS) {
            blk_end_request_all(rq, -EIO);
            continue;
        }
        // The queue allows 4 segments, so 128 entries leave room.
        struct scatterlist sg[128];
        int n = blk_rq_map_sg(ram->q, rq, sg);
        ram->max_request_segments = std::max(ram->max_request_segments, unsigned(n));
        ram->max_request_sectors = std::max(ram->max_request_sectors, blk_rq_sectors(rq));
        // Counts reads of sector 0, such as the one add_disk makes.
        if (blk_rq_pos(rq) == 0 && !rq_data_dir(rq))
            ++ram->sector0_reads;
        // This is the byte offset of the request's first sector, and segments are copied one after
        // another from there.
        uint8_t* at = ram->blocks.data() + blk_rq_pos(rq) * 512;
        for (int i = 0; i < n; ++i) {
            char* mem = static_cast<char*>(sg_virt(&sg[i]));
            // A nonzero direction is a write, copied from memory to the disk; a read copies the
            // other way.
            if (rq_data_dir(rq))
                std::memcpy(at, mem, sg[i].length);
            else
                std::memcpy(mem, at, sg[i].length);
            at += sg[i].length;
        }
        if (ram->partial) {
            // blk_end_request returns true while bytes remain, so a 16-sector request is ended in
            // 16 calls of 512 bytes.
            while (blk_end_request(rq, 0, 512))
                ;
        } else {
            blk_end_request_all(rq, 0);
        }
    }
}

void ram_request(struct request_queue*) {
    // Only queues the work item. Queueing it again while it is pending adds nothing, and the
    // ordered queue serves requests in turn.
    queue_work(ram->wq, &ram->serve);
}

int ram_open(struct block_device* bdev, fmode_t) {
    // The device opened must belong to this disk.
    EXPECT_EQ(bdev->bd_disk, ram->disk);
    ++ram->opens;
    return 0;
}
void ram_release(struct gendisk*, fmode_t) {
    ++ram->releases;
}
int ram_ioctl(struct block_device*, fmode_t, unsigned int cmd, unsigned long) {
    ram->ioctls.push_back(int(cmd));
    // Only BLKROGET succeeds; every other command gets -ENOTTY.
    return cmd == BLKROGET ? 0 : -ENOTTY;
}
// The positional initialiser fills the first members with open, release and ioctl and leaves the
// next two null.
const struct block_device_operations ram_ops = {ram_open, ram_release, ram_ioctl, nullptr, nullptr};

class BlockLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // Fault injection set by an earlier test must not reach this one.
        lsim_reset_faults();
        ram = &disk_;
        // The work queue and item exist before the request queue, whose callback queues the work.
        disk_.wq = alloc_ordered_workqueue("ram_io", WQ_MEM_RECLAIM);
        INIT_WORK(&disk_.serve, ram_serve);
        // Major 0 asks for a free major, which is returned here.
        disk_.major = register_blkdev(0, "ram");
        ASSERT_GE(disk_.major, 1);
        disk_.q = blk_init_queue(ram_request, &disk_.lock);
        // Allows at most 16 sectors and 4 segments per request, which the layout test checks
        // through ram_serve's maxima.
        blk_queue_max_hw_sectors(disk_.q, 16);
        blk_queue_max_segments(disk_.q, 4);
        disk_.disk = alloc_disk(16);
        disk_.disk->major = disk_.major;
        std::strcpy(disk_.disk->disk_name, "ram0");
        disk_.disk->fops = &ram_ops;
        disk_.disk->queue = disk_.q;
        set_capacity(disk_.disk, 64);
        // Filled before add_disk, which already reads sector 0.
        for (size_t i = 0; i < disk_.blocks.size(); ++i)
            disk_.blocks[i] = uint8_t(i * 3 + i / 512);
        add_disk(disk_.disk);
    }
    void TearDown() override {
        // A test that deleted the disk itself has set disk_.disk to null.
        if (disk_.disk) {
            del_gendisk(disk_.disk);
            blk_cleanup_queue(disk_.q);
            put_disk(disk_.disk);
        }
        unregister_blkdev(unsigned(disk_.major), "ram");
        destroy_workqueue(disk_.wq);
        // Every disk and major registered must be gone.
        EXPECT_EQ(lsim_blk_disks(), 0);
        EXPECT_EQ(lsim_blk_majors(), 0);
    }
    RamDisk disk_;
};

TEST_F(BlockLayer, AddingTheDiskOpensItReadsItsFirstPageAndReleasesIt) {
    EXPECT_EQ(disk_.opens, 1);
    EXPECT_EQ(disk_.sector0_reads, 1);
    EXPECT_EQ(disk_.releases, 1);
    EXPECT_EQ(lsim_blk_disk_capacity("ram0"), 64);
    // An unknown name gives -1 here and -ENOENT on open.
    EXPECT_EQ(lsim_blk_disk_capacity("ram1"), -1);
    struct block_device* bdev = nullptr;
    EXPECT_EQ(lsim_blk_open("ram1", FMODE_READ, &bdev), -ENOENT);
}

struct Layout {
    const char* name;
    std::vector<unsigned> sectors; // segment sizes, in sectors
    bool touching;                 // the segments follow each other in memory
    // The number of segments each bio carries.
    int segs_per_bio;
};

TEST_F(BlockLayer, WritesAndReadsOfAnyLayoutReachTheDiskWithinTheQueueLimits) {
    const Layout layouts[] = {
        {"one sector", {1}, false, 1},
        {"one segment above the sector limit", {40}, false, 1},
        {"more segments than allowed", {1, 2, 1, 1, 3, 1, 2}, false, 2},
        {"touching segments merge", {1, 1, 1, 1, 1, 1, 1, 1, 1}, true, 3},
    };
    for (bool partial : {false, true}) {
        for (const Layout& l : layouts) {
            SCOPED_TRACE(std::string(l.name) + (partial ? ", ended piece by piece" : ""));
            disk_.partial = partial;
            disk_.max_request_sectors = disk_.max_request_segments = 0;
            unsigned total = 0;
            for (unsigned s : l.sectors)
                total += s;
            // A 512-byte gap after each segment keeps non-touching segments apart in memory;
            // touching ones are packed.
            std::vector<uint8_t> memory(total * 512 + l.sectors.size() * 512);
            std::vector<lsim_blk_segment> segs;
            size_t at = 0;
            for (unsigned s : l.sectors) {
                segs.push_back({memory.data() + at, s * 512});
                at += s * 512 + (l.touching ? 0 : 512);
            }
            // total enters the fill (1, 40, 11 and 9 sectors), so consecutive layouts write
            // different bytes from sector 5 on.
            for (size_t i = 0; i < memory.size(); ++i)
                memory[i] = uint8_t(i * 11 + total);
            struct block_device* bdev = nullptr;
            ASSERT_EQ(lsim_blk_open("ram0", FMODE_READ | FMODE_WRITE, &bdev), 0);
            ASSERT_EQ(lsim_blk_rw(bdev, WRITE, 5, segs.data(), int(segs.size()), l.segs_per_bio),
                      0);
            std::vector<uint8_t> written;
            for (const auto& s : segs)
                written.insert(written.end(), static_cast<uint8_t*>(s.data),
                               static_cast<uint8_t*>(s.data) + s.len);
            EXPECT_TRUE(std::equal(written.begin(), written.end(), disk_.blocks.begin() + 5 * 512));
            // Cleared so the read must bring every byte back.
            std::fill(memory.begin(), memory.end(), 0);
            ASSERT_EQ(lsim_blk_rw(bdev, READ, 5, segs.data(), int(segs.size()), l.segs_per_bio), 0);
            std::vector<uint8_t> read;
            for (const auto& s : segs)
                read.insert(read.end(), static_cast<uint8_t*>(s.data),
                            static_cast<uint8_t*>(s.data) + s.len);
            EXPECT_EQ(read, written);
            // The limits hold for every request, however the bios were laid out.
            EXPECT_LE(disk_.max_request_sectors, 16u);
            EXPECT_LE(disk_.max_request_segments, 4u);
            lsim_blk_close(bdev, FMODE_READ | FMODE_WRITE);
        }
    }
    // Merged segments count once: nine touching sectors fit one segment per request.
    EXPECT_EQ(disk_.max_request_segments, 1u);
}

TEST_F(BlockLayer, RequestsOutsideTheDiskOrOfTheDriversKindFail) {
    struct block_device* bdev = nullptr;
    ASSERT_EQ(lsim_blk_open("ram0", FMODE_READ, &bdev), 0);
    std::vector<uint8_t> memory(1024);
    lsim_blk_segment whole = {memory.data(), 1024}, odd = {memory.data(), 100};
    // Sector 63 plus 1024 bytes needs sectors 63 and 64, and the disk ends at 63.
    EXPECT_EQ(lsim_blk_rw(bdev, READ, 63, &whole, 1, 1), -EIO);
    // 100 bytes is not a whole sector.
    EXPECT_EQ(lsim_blk_rw(bdev, READ, 0, &odd, 1, 1), -EINVAL);
    EXPECT_EQ(lsim_blk_special(bdev), -EIO);
    EXPECT_EQ(lsim_blk_ioctl(bdev, FMODE_READ, BLKROGET, 0), 0);
    EXPECT_EQ(lsim_blk_ioctl(bdev, FMODE_READ, 0x1234, 0), -ENOTTY);
    EXPECT_EQ(disk_.ioctls, (std::vector<int>{BLKROGET, 0x1234}));
    struct hd_geometry geo;
    EXPECT_EQ(lsim_blk_getgeo(bdev, &geo), -ENOTTY);
    Sector sect;
    // Returns sector 9's 512 bytes from the disk; sector 64 lies past the end and returns null.
    unsigned char* at = read_dev_sector(bdev, 9, &sect);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::memcmp(at, disk_.blocks.data() + 9 * 512, 512), 0);
    put_dev_sector(sect);
    EXPECT_EQ(read_dev_sector(bdev, 64, &sect), nullptr);
    lsim_blk_close(bdev, FMODE_READ);
}

TEST_F(BlockLayer, ADeletedDiskStaysForItsOpenerWhoseRequestsFail) {
    struct block_device* bdev = nullptr;
    ASSERT_EQ(lsim_blk_open("ram0", FMODE_READ, &bdev), 0);
    // Deletes the disk while bdev is still open: the name is gone, but the opener's handle stays.
    del_gendisk(disk_.disk);
    blk_cleanup_queue(disk_.q);
    put_disk(disk_.disk);
    disk_.disk = nullptr;
    EXPECT_EQ(lsim_blk_disks(), 0);
    struct block_device* again = nullptr;
    EXPECT_EQ(lsim_blk_open("ram0", FMODE_READ, &again), -ENOENT);
    std::vector<uint8_t> memory(512);
    lsim_blk_segment seg = {memory.data(), 512};
    EXPECT_EQ(lsim_blk_rw(bdev, READ, 0, &seg, 1, 1), -EIO);
    int releases = disk_.releases;
    // Closing the remaining handle still reaches the driver's release.
    lsim_blk_close(bdev, FMODE_READ);
    EXPECT_EQ(disk_.releases, releases + 1);
}

TEST(BlockLayerFaults, EachRegistrationStepCanFail) {
    // Each lsim_fail_* call makes the next matching call fail.
    lsim_fail_register_blkdev(-EBUSY);
    EXPECT_EQ(register_blkdev(0, "x"), -EBUSY);
    lsim_fail_alloc_disk();
    EXPECT_EQ(alloc_disk(16), nullptr);
    lsim_fail_init_queue();
    EXPECT_EQ(blk_init_queue(ram_request, nullptr), nullptr);
    lsim_fail_alloc_workqueue();
    EXPECT_EQ(alloc_ordered_workqueue("x", 0), nullptr);
    // The failed register_blkdev left no major behind.
    EXPECT_EQ(lsim_blk_majors(), 0);
}

using BlockLayerDeathTest = BlockLayer;

TEST_F(BlockLayerDeathTest, ARequestNeverEndedStopsTheTest) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct block_device* bdev = nullptr;
    ASSERT_EQ(lsim_blk_open("ram0", FMODE_READ, &bdev), 0);
    std::vector<uint8_t> memory(512);
    lsim_blk_segment seg = {memory.data(), 512};
    // ram_serve now fetches the request and returns, so the request is never ended.
    disk_.leave_unended = true;
    EXPECT_DEATH(
        lsim_blk_rw(bdev, READ, 0, &seg, 1, 1),
        "BUG: block: a request the driver took or left queued was never ended, and no work is "
        "left that could");
    // EXPECT_DEATH ran the request in a child process, so here it was never sent and the disk
    // closes normally before TearDown.
    disk_.leave_unended = false;
    lsim_blk_close(bdev, FMODE_READ);
}

} // namespace
