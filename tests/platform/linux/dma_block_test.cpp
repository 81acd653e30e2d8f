// DMA mapping over bounce buffers, and block requests as a driver maps and completes them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <linux/blkdev.h>
#include <linux/dma-mapping.h>

#include "lsim/blk_host.h"
#include "lsim/dma_host.h"
}

namespace {

// DMA bookkeeping is reset before and after each test, so live-mapping counts start at zero and
// leftovers do not reach other tests.
class DmaMapping : public ::testing::Test {
protected:
    void SetUp() override { lsim_dma_reset(); }
    void TearDown() override { lsim_dma_reset(); }

    struct page page_ {};
    struct device dev_ {};
};

// Mapping toward the device copies the host data into a separate bounce buffer below 4 GiB. The
// device may read exactly the mapped length there, and nothing it changes is copied back on unmap.
TEST_F(DmaMapping, ToTheDeviceTheBounceHoldsTheDataAndNothingComesBack) {
    std::vector<uint8_t> host(1024, 0xA5);
    page_.virtual_address = host.data();
    struct scatterlist sg[1];
    sg_init_table(sg, 1);
    sg_set_page(&sg[0], &page_, 1024, 0);
    ASSERT_EQ(dma_map_sg(&dev_, sg, 1, DMA_TO_DEVICE), 1);
    uint32_t bus = uint32_t(sg_dma_address(&sg[0]));
    EXPECT_EQ(sg_dma_address(&sg[0]) >> 32, 0u);
    EXPECT_EQ(sg_dma_len(&sg[0]), 1024u);
    auto* seen = static_cast<uint8_t*>(lsim_dma_resolve(bus, 1024, 0));
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen, host.data());
    EXPECT_EQ(seen[1023], 0xA5);
    EXPECT_EQ(lsim_dma_resolve(bus, 1024, 1), nullptr); // the device may not write there
    EXPECT_EQ(lsim_dma_resolve(bus, 1025, 0), nullptr); // nor run past it
    seen[0] = 0;
    dma_unmap_sg(&dev_, sg, 1, DMA_TO_DEVICE);
    EXPECT_EQ(host[0], 0xA5);
    EXPECT_EQ(lsim_dma_live_mappings(), 0u);
    EXPECT_EQ(lsim_dma_resolve(bus, 1, 0), nullptr);
}

// For DMA_FROM_DEVICE the device may write but not read the bounce. Its writes reach host memory
// only at dma_unmap_sg, so a[0] is still 0 before it.
TEST_F(DmaMapping, FromTheDeviceDataArrivesOnlyWhenUnmapped) {
    std::vector<uint8_t> a(512, 0), b(512, 0);
    struct page pa = {a.data()}, pb = {b.data()};
    struct scatterlist sg[2];
    sg_init_table(sg, 2);
    sg_set_page(&sg[0], &pa, 512, 0);
    sg_set_page(&sg[1], &pb, 512, 0);
    ASSERT_EQ(dma_map_sg(&dev_, sg, 2, DMA_FROM_DEVICE), 2);
    EXPECT_EQ(lsim_dma_live_mappings(), 2u);
    auto* first = static_cast<uint8_t*>(lsim_dma_resolve(uint32_t(sg[0].dma_address), 512, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 0x6B); // bounce memory starts poisoned
    EXPECT_EQ(lsim_dma_resolve(uint32_t(sg[0].dma_address), 512, 0), nullptr);
    EXPECT_NE(sg[0].dma_address + 512, sg[1].dma_address); // a gap between buffers
    std::memset(first, 0x3C, 512);
    EXPECT_EQ(a[0], 0);
    dma_unmap_sg(&dev_, sg, 2, DMA_FROM_DEVICE);
    EXPECT_EQ(a[511], 0x3C);
    EXPECT_EQ(lsim_dma_live_mappings(), 0u);
}

TEST_F(DmaMapping, UnmappingInAnotherDirectionStopsTheDriver) {
    std::vector<uint8_t> host(512);
    page_.virtual_address = host.data();
    struct scatterlist sg[1];
    sg_init_table(sg, 1);
    sg_set_page(&sg[0], &page_, 512, 0);
    ASSERT_EQ(dma_map_sg(&dev_, sg, 1, DMA_FROM_DEVICE), 1);
    // The check fires when the unmap direction differs from the one used to map.
    EXPECT_DEATH(dma_unmap_sg(&dev_, sg, 1, DMA_TO_DEVICE), "another direction");
}

// Three 1024-byte segments make 3072 bytes, which is 6 sectors of 512 starting at sector 100. The
// first two are contiguous in mem, so mapping merges them into one 2048-byte entry and yields 2
// entries.
TEST(BlockRequest, MapsContiguousSegmentsIntoOneAndCompletesPieceByPiece) {
    std::vector<uint8_t> mem(4096);
    std::vector<uint8_t> apart(1024);
    // Two bios: [0,1024) and [1024,2048) of mem touch; then a segment elsewhere.
    lsim_blk_segment segs[] = {{mem.data(), 1024}, {mem.data() + 1024, 1024}, {apart.data(), 1024}};
    spinlock_t lock = __SPIN_LOCK_UNLOCKED(lock);
    struct request_queue q = {&lock, 32, 0};
    struct request* rq = lsim_blk_make_request(&q, WRITE, 100, segs, 3, 1);
    EXPECT_EQ(rq_data_dir(rq), WRITE);
    EXPECT_EQ(blk_rq_pos(rq), 100u);
    EXPECT_EQ(blk_rq_sectors(rq), 6u);
    EXPECT_EQ(blk_rq_cur_bytes(rq), 1024u);
    struct scatterlist sg[32];
    sg_init_table(sg, 32);
    ASSERT_EQ(blk_rq_map_sg(&q, rq, sg), 2);
    EXPECT_EQ(sg[0].length, 2048u);
    EXPECT_EQ(sg_virt(&sg[1]), apart.data());
    EXPECT_EQ(sg_next(&sg[1]), nullptr);

    // 1536 bytes are 3 sectors, so the position moves to 103 and the current segment resumes at
    // mem+1536 with 512 bytes left. true means the request is not finished.
    EXPECT_TRUE(blk_end_request(rq, 0, 1536));
    EXPECT_EQ(blk_rq_pos(rq), 103u);
    EXPECT_EQ(bio_data(rq->bio), mem.data() + 1536);
    EXPECT_EQ(blk_rq_cur_bytes(rq), 512u);
    // The remaining 1536 bytes complete with error -5, so the request counts 1536 bytes good and
    // 1536 failed. Ending it again is fatal.
    blk_end_request_all(rq, -5);
    EXPECT_TRUE(lsim_blk_finished(rq));
    EXPECT_EQ(lsim_blk_bytes_ok(rq), 1536u);
    EXPECT_EQ(lsim_blk_bytes_failed(rq), 1536u);
    EXPECT_DEATH(blk_end_request(rq, 0, 512), "after it was finished");
    lsim_blk_free_request(rq);
}

} // namespace
