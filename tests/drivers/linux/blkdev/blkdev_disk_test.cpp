// The disk through card changes, requests and open and release.
#include "blkdev_fixture.hpp"

#include <thread>

namespace {

struct InsertCase {
    SdProfile profile;
    uint64_t sectors;
    std::string message;
    uint64_t within_ms; // the settling time and the card's configuration
};

// Each profile gets a fresh fixture. There is no disk before the insert. After all pending work
// runs, the disk exists. At least 300 ms of virtual time pass, but less than within_ms. Exactly
// one configured line is logged and one block major is registered.
TEST_F(BlkdevTest, AnInsertedCardGivesItsDiskAfterTheCardSettles) {
    const std::vector<InsertCase> cases = {
        {SdProfile::sdsc, 131072, "6 SD card configured, 131072 hardware sectors.", 400},
        {SdProfile::sdhc, 131072, "6 SDHC card configured, 131072 hardware sectors.", 400},
        // The fastest clock an MMC card takes is found by trying dividers.
        {SdProfile::mmc, 131072, "6 MMC card configured, 131072 hardware sectors.", 2000},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(card_model::sd_profile_name(c.profile));
        TearDown();
        SetUp();
        ASSERT_EQ(load(), 0);
        EXPECT_EQ(disk_sectors(), -1);
        // The virtual clock counts in nanoseconds, so the limits are scaled by VCLOCK_NS_PER_MS.
        const uint64_t inserted = vclock_now_ns();
        card_model::sd_insert(card_, c.profile);
        lsim_flush_all_work();
        EXPECT_EQ(disk_sectors(), int64_t(c.sectors));
        const uint64_t took = vclock_now_ns() - inserted;
        EXPECT_GE(took, 300 * VCLOCK_NS_PER_MS);
        EXPECT_LT(took, c.within_ms * VCLOCK_NS_PER_MS);
        EXPECT_EQ(count_lines(c.message), 1);
        EXPECT_EQ(lsim_blk_majors(), 1);
    }
}

// Segments of mixed sizes, some touching in memory (merged), some apart.
struct Layout {
    std::vector<uint8_t> memory;
    std::vector<lsim_blk_segment> segs;

    // Allocates (s + 1) * 512 bytes for each segment so there is room for the gaps. A segment at
    // an odd index is followed by a 512-byte gap, and one at an even index is touched by the next.
    // For example, with sizes {1, 7, 8}, the segments start at 0, 512 and 4608.
    explicit Layout(const std::vector<unsigned>& sectors) {
        size_t total = 0;
        for (unsigned s : sectors)
            total += (s + 1) * 512;
        memory.resize(total);
        size_t at = 0;
        for (size_t i = 0; i < sectors.size(); ++i) {
            segs.push_back({memory.data() + at, sectors[i] * 512});
            at += sectors[i] * 512 + (i % 2 ? 512 : 0);
        }
    }
    // Joins the segments in order, leaving out the gaps.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> all;
        for (const auto& s : segs)
            all.insert(all.end(), static_cast<uint8_t*>(s.data),
                       static_cast<uint8_t*>(s.data) + s.len);
        return all;
    }
    // Copies consecutive slices of from into the segments; from must hold at least the sum of
    // their lengths.
    void fill(const std::vector<uint8_t>& from) {
        size_t at = 0;
        for (const auto& s : segs) {
            std::copy(from.begin() + at, from.begin() + at + s.len, static_cast<uint8_t*>(s.data));
            at += s.len;
        }
    }
};

TEST_F(BlkdevTest, APatternWrittenThroughTheDiskIsOnTheCardAndReadsBack) {
    for (bool dma : {true, false}) {
        SCOPED_TRACE(dma ? "DMA" : "programmed I/O");
        TearDown();
        SetUp();
        with_card(SdProfile::sdhc, 0, false, dma);
        OpenDisk disk;
        ASSERT_EQ(disk.result(), 0);
        // These sizes add up to 307 sectors, written starting at sector 2048.
        const std::vector<unsigned> sizes = {1, 7, 8, 3, 16, 1, 64, 2, 200, 5};
        Layout out(sizes);
        const std::vector<uint8_t> data =
            card_model::sd_distinct_bytes(out.bytes().size(), dma ? 0x31 : 0x47);
        out.fill(data);
        ASSERT_EQ(disk.rw(WRITE, 2048, out.segs), 0);
        // image reads back what the card itself holds, which checks the write apart from the
        // driver's own read path.
        EXPECT_EQ(image(2048, data.size() / 512), data);
        Layout in(sizes);
        ASSERT_EQ(disk.rw(READ, 2048, in.segs, 3), 0);
        EXPECT_EQ(in.bytes(), data);
    }
}

TEST_F(BlkdevTest, RequestsTheCardCannotServeAreEndedWithAnError) {
    with_card(SdProfile::sdhc);
    OpenDisk disk;
    ASSERT_EQ(disk.result(), 0);
    // A request that is not a file-system block request ends with -EIO and logs one line.
    EXPECT_EQ(lsim_blk_special(disk.get()), -EIO);
    EXPECT_EQ(count_lines("5 only FS block requests are supported."), 1);
    // A data phase that fails every time: the request is ended, not left.
    card_model::sd_add_fault(card_, {18, false, card_model::SdFaultKind::data_timeout, 0, 0, 0});
    Layout in({4});
    EXPECT_EQ(disk.rw(READ, 100, in.segs), -EIO);
    // Once the faults are cleared the same read succeeds, so the failed request did not leave the
    // disk stuck.
    card_model::sd_clear_faults(card_);
    EXPECT_EQ(disk.rw(READ, 100, in.segs), 0);
}

TEST_F(BlkdevTest, AWriteProtectedCardGivesAReadOnlyDiskThatStaysSo) {
    with_card(SdProfile::sdsc, 0, true);
    EXPECT_EQ(count_lines("6 Configured card is write-protected."), 1);
    {
        // The write-protect switch refuses a read-write open with -EROFS and logs it.
        OpenDisk writer(kReadWrite);
        EXPECT_EQ(writer.result(), -EROFS);
    }
    EXPECT_EQ(count_lines("6 trying to open in write mode, but device is writeprotected."), 1);
    OpenDisk disk(kRead);
    ASSERT_EQ(disk.result(), 0);
    UserBuf flag(4);
    flag.data()[0] = 0;
    // Clearing read-only succeeds as a call, but BLKROGET still reports 1 and writes fail with
    // -EIO.
    EXPECT_EQ(disk.ioctl(BLKROSET, flag.arg()), 0);
    EXPECT_EQ(disk.ioctl(BLKROGET, flag.arg()), 0);
    EXPECT_EQ(flag[0], 1);
    Layout out({1});
    EXPECT_EQ(disk.rw(WRITE, 10, out.segs), -EIO);
    EXPECT_EQ(count_lines("5 device is in write protected mode."), 1);
}

TEST_F(BlkdevTest, ReadOnlyIsSwitchedByRequestWhileTheSwitchIsOff) {
    with_card(SdProfile::sdhc);
    OpenDisk disk;
    ASSERT_EQ(disk.result(), 0);
    UserBuf flag(4);
    Layout out({2});
    out.fill(card_model::sd_distinct_bytes(1024, 9));
    flag.data()[0] = 1;
    EXPECT_EQ(disk.ioctl(BLKROSET, flag.arg()), 0);
    EXPECT_EQ(disk.ioctl(BLKROGET, flag.arg()), 0);
    EXPECT_EQ(flag[0], 1);
    // With read-only set by request, the write fails and the card keeps its zeros.
    EXPECT_EQ(disk.rw(WRITE, 10, out.segs), -EIO);
    EXPECT_EQ(image(10, 2), std::vector<uint8_t>(1024, 0));
    flag.data()[0] = 0;
    EXPECT_EQ(disk.ioctl(BLKROSET, flag.arg()), 0);
    EXPECT_EQ(disk.ioctl(BLKROGET, flag.arg()), 0);
    EXPECT_EQ(flag[0], 0);
    EXPECT_EQ(disk.rw(WRITE, 10, out.segs), 0);
    EXPECT_EQ(image(10, 2), card_model::sd_distinct_bytes(1024, 9));
}

TEST_F(BlkdevTest, ARemovedCardsDiskStaysUntilTheLastClose) {
    with_card(SdProfile::sdhc);
    OpenDisk disk;
    ASSERT_EQ(disk.result(), 0);
    // After removal the open disk keeps its capacity. Its I/O fails with -EIO and a second open
    // gets -EBUSY. The disconnect is logged only after the last close and the work that follows.
    card_model::sd_remove(card_);
    lsim_flush_all_work();
    EXPECT_EQ(disk_sectors(), 131072);
    Layout in({1});
    EXPECT_EQ(disk.rw(READ, 0, in.segs), -EIO);
    {
        OpenDisk second;
        EXPECT_EQ(second.result(), -EBUSY);
    }
    EXPECT_EQ(count_lines("3 Trying to open device while it is not valid yet."), 1);
    EXPECT_EQ(count_lines("6 card disconnected."), 0);
    disk.close();
    lsim_flush_all_work();
    EXPECT_EQ(disk_sectors(), -1);
    EXPECT_EQ(count_lines("6 card disconnected."), 1);
}

TEST_F(BlkdevTest, ACardExchangedWhileOpenGetsAFreshDiskAfterTheLastClose) {
    with_card(SdProfile::sdhc);
    OpenDisk disk;
    ASSERT_EQ(disk.result(), 0);
    // The old disk keeps its 131072 sectors while it is open. After the last close the new card's
    // 65536-sector disk replaces it and can be opened.
    exchange_before_the_work_runs();
    EXPECT_EQ(disk_sectors(), 131072);
    Layout in({1});
    EXPECT_EQ(disk.rw(READ, 0, in.segs), -EIO);
    disk.close();
    lsim_flush_all_work();
    EXPECT_EQ(disk_sectors(), 65536);
    EXPECT_EQ(count_lines("6 card disconnected."), 1);
    EXPECT_EQ(count_lines("6 SD card configured, 65536 hardware sectors."), 1);
    OpenDisk fresh;
    EXPECT_EQ(fresh.result(), 0);
}

TEST_F(BlkdevTest, AnExchangeWithNobodyOpenReplacesTheDisk) {
    with_card(SdProfile::sdhc);
    exchange_before_the_work_runs();
    // With nobody holding the disk open, the exchange replaces it at once.
    EXPECT_EQ(disk_sectors(), 65536);
    EXPECT_EQ(count_lines("6 card disconnected."), 1);
}

TEST_F(BlkdevTest, ACardThatCannotBeConfiguredGivesOneWarningAndNoDisk) {
    card_model::sd_insert(card_, SdProfile::sdhc);
    // No response to command 2 stops configuration, so no disk and no block major appear, and one
    // warning is logged.
    card_model::sd_add_fault(card_, {2, false, card_model::SdFaultKind::no_response, 0, 0, 0});
    ASSERT_EQ(load(), 0);
    lsim_flush_all_work();
    EXPECT_EQ(disk_sectors(), -1);
    EXPECT_EQ(lsim_blk_majors(), 0);
    EXPECT_EQ(count_lines("4 failed to configure connected SD-card."), 1);
}

TEST_F(BlkdevTest, TeardownWithCardChangeWorkPendingLeavesNothingBehind) {
    ASSERT_EQ(load(), 0);
    // Holding the clock keeps the card-change work asleep in its settle wait. unload runs on
    // another thread, and the clock is released only after card_change_cb reads as cleared. The
    // pending work then configures nothing.
    vclock_hold(true);
    card_model::sd_insert(card_, SdProfile::sdhc);
    while (vclock_sleepers() == 0) // the card-change work waits for the card to settle
        std::this_thread::yield();
    std::thread remove([&] { unload(); });
    // The callback pointer is written on the unloading thread, so it is read atomically here.
    while (__atomic_load_n(&tvrl_sd_master_dev.card_change_cb, __ATOMIC_SEQ_CST))
        std::this_thread::yield();
    vclock_hold(false);
    remove.join();
    EXPECT_EQ(disk_sectors(), -1);
    EXPECT_EQ(count_lines("6 SDHC card configured, 131072 hardware sectors."), 0);
}

TEST_F(BlkdevTest, TeardownRemovesTheDiskEvenWhileItIsOpen) {
    with_card(SdProfile::sdhc);
    OpenDisk disk;
    ASSERT_EQ(disk.result(), 0);
    // Unloading removes the disk even while it is open. I/O on the still-open handle then fails
    // with -EIO, and closing it afterwards is still allowed.
    unload();
    EXPECT_EQ(disk_sectors(), -1);
    EXPECT_EQ(count_lines("6 card disconnected."), 1);
    Layout in({1});
    EXPECT_EQ(disk.rw(READ, 0, in.segs), -EIO);
    disk.close();
}

TEST_F(BlkdevTest, ALongDiskNameIsCutToItsField) {
    const std::string name(40, 'n');
    ASSERT_EQ(lsim_set_module_param("sd_blkdev_name", name.c_str()), 0);
    with_card(SdProfile::sdhc);
    // The 40-character name is found under its first 31 characters.
    EXPECT_EQ(lsim_blk_disk_capacity(name.substr(0, 31).c_str()), 131072);
    unload();
    // The name parameter is set back to "tvrl_sd" so later tests find their disk under that name.
    ASSERT_EQ(lsim_set_module_param("sd_blkdev_name", "tvrl_sd"), 0);
}

} // namespace
