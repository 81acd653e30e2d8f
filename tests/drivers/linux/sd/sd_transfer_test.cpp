// Block transfers against the card's image: buffer transfers and the block-request servers, by
// DMA and by programmed I/O, with their failures and retries.
#include "sd_card_fixture.hpp"

namespace {

// A request over host memory cut into segments of seg_sectors, three segments to a bio, each
// segment apart from the next so none merge.
struct HostRequest {
    // Each piece holds one segment's bytes, and the request points into them, so the pieces must
    // outlive rq.
    std::vector<std::vector<uint8_t>> pieces;
    struct request* rq = nullptr;

    // The bytes come from sd_distinct_bytes with seed, so bytes() is what a write should leave in
    // the image. A read's pieces are filled with 0xEE so that any sector the read fails to fill
    // shows up. The final 3 is the number of segments to a bio.
    HostRequest(struct request_queue* q, int write, uint64_t sector, uint32_t sectors,
                uint32_t seg_sectors, uint8_t seed) {
        std::vector<uint8_t> data = card_model::sd_distinct_bytes(size_t(sectors) * 512, seed);
        std::vector<lsim_blk_segment> segs;
        for (uint32_t s = 0; s < sectors; s += seg_sectors) {
            // The last piece may be short: 20 sectors in segments of 8 give pieces of 8, 8 and 4.
            uint32_t n = std::min(seg_sectors, sectors - s);
            pieces.emplace_back(data.begin() + s * 512, data.begin() + (s + n) * 512);
            if (!write)
                std::fill(pieces.back().begin(), pieces.back().end(), 0xEE);
        }
        for (auto& p : pieces)
            segs.push_back({p.data(), uint32_t(p.size())});
        rq = lsim_blk_make_request(q, write, sector, segs.data(), int(segs.size()), 3);
    }
    // Frees the request whether or not it was finished.
    ~HostRequest() { lsim_blk_free_request(rq); }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> all;
        for (auto& p : pieces)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

struct ServeCase {
    bool dma;
    uint32_t sectors;
    bool served; // else refused at once
};

TEST_F(SdCardTest, RequestServersMoveTheRequestsBytesToAndFromTheImage) {
    // DMA serves up to 256 sectors and programmed I/O up to 127, and one sector more is refused.
    const std::vector<ServeCase> cases = {
        {true, 1, true},  {true, 256, true},  {true, 257, false},
        {false, 1, true}, {false, 127, true}, {false, 128, false},
    };
    for (const ServeCase& c : cases) {
        SCOPED_TRACE(std::string(c.dma ? "DMA " : "PIO ") + std::to_string(c.sectors));
        TearDown();
        SetUp();
        configured(SdProfile::sdhc, 0, c.dma);
        queue_.max_segments = static_cast<unsigned short>(tvrl_sd_max_segments);
        const uint64_t at = 1000;
        HostRequest w(&queue_, WRITE, at, c.sectors, 8, 0x21);
        int result = tvrl_sd_write_blk_req(&queue_, w.rq);
        EXPECT_TRUE(lsim_blk_finished(w.rq));
        // A refused request is ended as failed in full, and the image at its first sector stays
        // zero.
        if (!c.served) {
            EXPECT_EQ(result, -EINVAL);
            EXPECT_EQ(lsim_blk_bytes_failed(w.rq), c.sectors * 512);
            EXPECT_EQ(image(at, 1), std::vector<uint8_t>(512, 0));
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(lsim_blk_bytes_ok(w.rq), c.sectors * 512);
        EXPECT_EQ(image(at, c.sectors), w.bytes());
        // The sector after the request stays zero, so nothing was written past its end.
        EXPECT_EQ(image(at + c.sectors, 1), std::vector<uint8_t>(512, 0));

        HostRequest r(&queue_, READ, at, c.sectors, 8, 0);
        EXPECT_EQ(tvrl_sd_read_blk_req(&queue_, r.rq), 0);
        EXPECT_TRUE(lsim_blk_finished(r.rq));
        EXPECT_EQ(lsim_blk_bytes_ok(r.rq), c.sectors * 512);
        EXPECT_EQ(r.bytes(), w.bytes());
        // After both servers return, no DMA mapping is left and no request is current.
        EXPECT_EQ(lsim_dma_live_mappings(), 0u);
        EXPECT_EQ(tvrl_sd_master_dev.cur_req, nullptr);
    }
}

TEST_F(SdCardTest, BufferTransfersOfOneAndManyBlocks) {
    configured(SdProfile::sdsc, 0, true); // DMA on: buffer transfers use the FIFO all the same
    for (uint32_t count : {1u, 2u, 127u, 256u}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> out = card_model::sd_distinct_bytes(count * 512, uint8_t(count));
        std::vector<uint8_t> in(count * 512, 0xEE);
        const uint32_t at = 3000;
        // One block goes through the single-block calls, and more go through the multiple-block
        // ones.
        if (count == 1) {
            EXPECT_EQ(tvrl_sd_write_block(out.data(), at), 0);
            EXPECT_EQ(tvrl_sd_read_block(in.data(), at), 0);
        } else {
            EXPECT_EQ(tvrl_sd_write_multiple_block(out.data(), at, count), 0);
            EXPECT_EQ(tvrl_sd_read_multiple_block(in.data(), at, count), 0);
        }
        EXPECT_EQ(image(at, count), out);
        EXPECT_EQ(in, out);
    }
    std::vector<uint8_t> buf(257 * 512);
    // 257 blocks is refused, 0 blocks returns 0, a null write buffer gives -ENOMEM and a null read
    // buffer gives -EINVAL.
    EXPECT_EQ(tvrl_sd_read_multiple_block(buf.data(), 0, 257), -EINVAL);
    EXPECT_EQ(tvrl_sd_read_multiple_block(buf.data(), 0, 0), 0);
    EXPECT_EQ(tvrl_sd_write_multiple_block(nullptr, 0, 1), -ENOMEM);
    EXPECT_EQ(tvrl_sd_read_block(nullptr, 0), -EINVAL);
}

TEST_F(SdCardTest, NoTransferLeavesTheCard) {
    configured(SdProfile::sdsc, 0, false);
    // 64 MiB in 512-byte sectors is 131072 sectors. So sector 131072 is one past the end, and a
    // four-block write at 131070 runs two sectors past it.
    const uint32_t sectors = uint32_t((64ull << 20) / 512);
    std::vector<uint8_t> buf(4 * 512, 0x5A);
    size_t commands = card_model::sd_commands(card_).size();
    EXPECT_EQ(tvrl_sd_read_block(buf.data(), sectors), -1);
    EXPECT_EQ(tvrl_sd_write_multiple_block(buf.data(), sectors - 2, 4), -1);
    // Neither out-of-range call may reach the card with a read or write command.
    for (size_t i = commands; i < card_model::sd_commands(card_).size(); ++i) {
        uint8_t index = card_model::sd_commands(card_)[i].index;
        EXPECT_TRUE(index != 17 && index != 24 && index != 25) << int(index);
    }
    EXPECT_EQ(tvrl_sd_write_multiple_block(buf.data(), sectors - 4, 4), 0); // the last four
    EXPECT_EQ(image(sectors - 4, 4), buf);
}

TEST_F(SdCardTest, DataErrorInTheSecondOfThreeSegmentsStopsTheEngineAndRetries) {
    configured(SdProfile::sdhc, 0, true);
    queue_.max_segments = 32;
    std::vector<uint8_t> stored = card_model::sd_distinct_bytes(24 * 512, 0x44);
    card_model::sd_write_image(card_, 500 * 512, stored);
    // Block 10 of the data phase lies in the second segment of three.
    card_model::sd_add_fault(card_, {18, false, card_model::SdFaultKind::data_crc_error, 10, 0, 1});
    // 24 sectors in segments of 8 give three segments. Block 10 falls in sectors 8 to 15.
    HostRequest r(&queue_, READ, 500, 24, 8, 0);
    EXPECT_EQ(tvrl_sd_read_blk_req(&queue_, r.rq), 0);
    EXPECT_EQ(r.bytes(), stored);
    EXPECT_EQ(lsim_blk_bytes_ok(r.rq), 24u * 512);
    EXPECT_EQ(lsim_dma_live_mappings(), 0u);
    int reads = 0;
    for (const auto& cmd : card_model::sd_commands(card_))
        reads += cmd.index == 18 && !cmd.app;
    // Two reads with 18: the failed attempt and the retry that succeeded.
    EXPECT_EQ(reads, 2);

    // Three failed attempts end the request with an error.
    card_model::sd_add_fault(card_, {25, false, card_model::SdFaultKind::data_crc_error, 10, 0, 3});
    HostRequest w(&queue_, WRITE, 500, 24, 8, 0x99);
    // The write returns -1, the whole request is failed, and its mappings are released.
    EXPECT_EQ(tvrl_sd_write_blk_req(&queue_, w.rq), -1);
    EXPECT_EQ(lsim_blk_bytes_failed(w.rq), 24u * 512);
    EXPECT_EQ(lsim_dma_live_mappings(), 0u);
}

TEST_F(SdCardTest, ProgrammedIoWriteCompletesOnlyAfterAnErrorFreeDataEnd) {
    configured(SdProfile::sdhc, 0, false);
    queue_.max_segments = 128;
    // The card takes every block but the data phase fails at its last one, once.
    card_model::sd_add_fault(card_, {25, false, card_model::SdFaultKind::data_crc_error, 15, 0, 1});
    HostRequest w(&queue_, WRITE, 64, 16, 8, 0x31);
    // The request still succeeds in full, so the one failed data end must be followed by another
    // attempt whose data end is clean.
    EXPECT_EQ(tvrl_sd_write_blk_req(&queue_, w.rq), 0);
    EXPECT_EQ(lsim_blk_bytes_ok(w.rq), 16u * 512);
    EXPECT_EQ(lsim_blk_bytes_failed(w.rq), 0u);
    EXPECT_EQ(image(64, 16), w.bytes());
}

TEST_F(SdCardTest, RemovalFailsATransferUnderWayAtOnce) {
    configured(SdProfile::sdhc, 0, true);
    // The read's data times out, so without the removal at 5 ms the wait could run long.
    card_model::sd_add_fault(card_, {18, false, card_model::SdFaultKind::data_timeout, 0, 0, 0});
    vclock_schedule_ns(
        5 * VCLOCK_NS_PER_MS, [](void* c) { card_model::sd_remove(static_cast<card*>(c)); }, card_);
    HostRequest r(&queue_, READ, 0, 64, 8, 0);
    uint64_t start = vclock_now_ns();
    EXPECT_NE(tvrl_sd_read_blk_req(&queue_, r.rq), 0);
    EXPECT_TRUE(lsim_blk_finished(r.rq));
    EXPECT_EQ(lsim_blk_bytes_failed(r.rq), 64u * 512);
    // Not the 32 s that 64 blocks may take.
    EXPECT_LT(vclock_now_ns() - start, 2000 * VCLOCK_NS_PER_MS);
    EXPECT_EQ(lsim_dma_live_mappings(), 0u);
    // The next request finds no card.
    HostRequest next(&queue_, READ, 0, 1, 1, 0);
    // The removal leaves the slot empty, so the next request fails in full with -ENODEV.
    EXPECT_EQ(tvrl_sd_read_blk_req(&queue_, next.rq), -ENODEV);
    EXPECT_EQ(lsim_blk_bytes_failed(next.rq), 512u);
}

TEST_F(SdCardTest, RequestWithoutDataIsLeftAlone) {
    configured(SdProfile::sdhc, 0, true);
    struct request* rq = lsim_blk_make_empty_request(&queue_, READ, 0);
    // A request without data is refused with -EINVAL and is not ended, so the test frees it
    // itself.
    EXPECT_EQ(tvrl_sd_read_blk_req(&queue_, rq), -EINVAL);
    EXPECT_FALSE(lsim_blk_finished(rq));
    lsim_blk_free_request(rq);
}

} // namespace
