// The module loaded over the card model with its block device: cards put in and taken out, the
// disk opened and used as a program would.
#pragma once

#include "../sd/sd_card_fixture.hpp"

#include <algorithm>
#include <string>
#include <thread>

extern "C" {
#include <linux/capability.h>
#include <linux/hdreg.h>

#include "lsim/work_host.h"
#include "tvrl_blkdev_int.h"
}

constexpr fmode_t kRead = FMODE_READ;
constexpr fmode_t kReadWrite = FMODE_READ | FMODE_WRITE;

// The disk as a program holds it open, closed at the end of its scope.
class OpenDisk {
public:
    explicit OpenDisk(fmode_t mode = kReadWrite, const char* name = "tvrl_sd") : mode_(mode) {
        result_ = lsim_blk_open(name, mode, &bdev_);
    }
    ~OpenDisk() { close(); }
    OpenDisk(const OpenDisk&) = delete;
    OpenDisk& operator=(const OpenDisk&) = delete;

    int result() const { return result_; }
    struct block_device* get() {
        return bdev_;
    }
    void close() {
        if (result_ == 0)
            lsim_blk_close(bdev_, mode_);
        result_ = -1;
    }
    int rw(int write, uint64_t sector, std::vector<lsim_blk_segment> segs, int per_bio = 2) {
        return lsim_blk_rw(bdev_, write, sector, segs.data(), int(segs.size()), per_bio);
    }
    int ioctl(unsigned int cmd, unsigned long arg) {
        return lsim_blk_ioctl(bdev_, mode_, cmd, arg);
    }

private:
    fmode_t mode_;
    struct block_device* bdev_ = nullptr;
    int result_ = -1;
};

class BlkdevTest : public SdCardTest {
protected:
    void TearDown() override {
        SdCardTest::TearDown();
        lsim_set_capable(1);
        EXPECT_EQ(lsim_blk_disks(), 0);
        EXPECT_EQ(lsim_blk_majors(), 0);
        EXPECT_EQ(lsim_workqueues_alive(), 0);
    }

    // The module loaded with a card of the profile in the slot; its card-change work has run.
    void with_card(SdProfile profile, uint64_t size = 0, bool write_protect = false,
                   bool dma = true) {
        card_model::sd_insert(card_, profile, size);
        card_model::sd_set_write_protect(card_, write_protect);
        ASSERT_EQ(lsim_set_module_param("no_sd_dma", dma ? "0" : "1"), 0);
        ASSERT_EQ(load(), 0);
        lsim_flush_all_work();
    }

    // The card taken out and a 32 MiB SDSC card put in while the card-change work waits for
    // the first change to settle; then the work runs.
    void exchange_before_the_work_runs() {
        vclock_hold(true);
        card_model::sd_remove(card_);
        while (vclock_sleepers() == 0)
            std::this_thread::yield();
        card_model::sd_insert(card_, SdProfile::sdsc, 32 << 20);
        vclock_hold(false);
        lsim_flush_all_work();
    }

    int64_t disk_sectors() { return lsim_blk_disk_capacity("tvrl_sd"); }

    int count_lines(const std::string& line) {
        auto lines = log_lines();
        return int(std::count(lines.begin(), lines.end(), line));
    }
};
