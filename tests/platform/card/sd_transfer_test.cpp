/*
 * Writes blocks to a modelled card and reads them back through the host's FIFO and DMA paths, for
 * SDHC, SDSC, version 1 and MMC cards. In between it checks the card's image directly. bring_up
 * adds a 512-byte block length for byte-addressed SD cards, and address turns a sector into the
 * argument the card expects.
 */
#include "sd_fixture.hpp"

#include <numeric>

using namespace sdhost;
using card_model::SdProfile;

namespace {

// Adding the block index makes equal offsets in different blocks differ: with seed 0, byte 0 is 0
// and byte 512 is (3584 + 1) mod 256 = 1.
Bytes pattern(size_t blocks, uint8_t seed) {
    Bytes b(blocks * 512);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7 + i / 512);
    return b;
}

} // namespace

class SdTransferTest : public SdTest {
protected:
    void bring_up(SdProfile profile, uint64_t size = 0) {
        SdTest::bring_up(profile, size);
        // CMD16 sets a 512-byte block length on SD cards other than SDHC; SDHC and MMC cards stay
        // as bring_up left them.
        if (!id.mmc && profile != SdProfile::sdhc)
            ASSERT_EQ(host.command(16, 512, short_response).state(), 0x900u);
    }
    // The command argument of a sector.
    uint32_t address(uint32_t sector) const { return (id.ocr >> 30) & 1 ? sector : sector * 512; }
    // The image is addressed in bytes, whatever the card's own addressing.
    Bytes image(uint64_t sector, size_t blocks) {
        return card_model::sd_read_image(card, sector * 512, blocks * 512);
    }
};

struct TransferCase {
    SdProfile profile;
    bool dma;
    size_t blocks;
    // segment is passed only to the DMA calls.
    size_t segment;
};

class SdTransferCases : public SdTransferTest,
                        public ::testing::WithParamInterface<TransferCase> {};

TEST_P(SdTransferCases, WritesAndReadsBackThroughTheImage) {
    const TransferCase& c = GetParam();
    bring_up(c.profile);
    const uint32_t sector = 100;
    // The seed is the block count cut to 8 bits, so the cases write different bytes.
    const Bytes data = pattern(c.blocks, static_cast<uint8_t>(c.blocks));
    const uint8_t write_cmd = c.blocks == 1 ? 24 : 25;
    const uint8_t read_cmd = c.blocks == 1 ? 17 : 18;
    const uint32_t written = c.dma ? host.write_dma(write_cmd, address(sector), data, c.segment)
                                   : host.write_fifo(write_cmd, address(sector), data);
    ASSERT_EQ(written, 0u);
    EXPECT_EQ(image(sector, c.blocks), data);
    // The block after the range is still zero, so the write stopped at its count.
    EXPECT_EQ(image(sector + c.blocks, 1), Bytes(512, 0)) << "nothing written behind";
    Bytes read;
    const uint32_t result =
        c.dma ? host.read_dma(read_cmd, address(sector), c.blocks, c.segment, read)
              : host.read_fifo(read_cmd, address(sector), c.blocks, read);
    ASSERT_EQ(result, 0u);
    EXPECT_EQ(read, data);
}

INSTANTIATE_TEST_SUITE_P(Transfers, SdTransferCases,
                         ::testing::Values(TransferCase{SdProfile::sdhc, false, 1, 1},
                                           TransferCase{SdProfile::sdhc, false, 127, 1},
                                           TransferCase{SdProfile::sdhc, true, 1, 1},
                                           TransferCase{SdProfile::sdhc, true, 256, 8},
                                           TransferCase{SdProfile::sdhc, true, 257, 256},
                                           TransferCase{SdProfile::sdsc, true, 3, 1},
                                           TransferCase{SdProfile::sd_v1, false, 2, 1},
                                           TransferCase{SdProfile::mmc, false, 3, 1},
                                           TransferCase{SdProfile::mmc, true, 5, 2}));

TEST_F(SdTransferTest, ReadAtTheLastSectorOfA4GibCardUsesTheTopByteAddress) {
    bring_up(SdProfile::sdsc_4g);
    // A 4 GiB card has 4096 × 2048 = 8388608 sectors. The last is 8388607, whose byte address
    // 8388607 × 512 = 4294966784 still fits in 32 bits.
    const uint32_t last = 4096u * 2048 - 1;
    // The image offset is widened to 64 bits before the multiply.
    card_model::sd_write_image(card, uint64_t{last} * 512, pattern(1, 9));
    Bytes read;
    ASSERT_EQ(host.read_fifo(17, last * 512, 1, read), 0u);
    EXPECT_EQ(read, pattern(1, 9));
}
