/*
 * Checks that the driver's five register accessors reach the right bus, offset and width under
 * each accessor set. Each test maps a control port block at 0xD000, an SD port block at 0xD100 and
 * a 0x400-byte memory window, all served by Blocks. Blocks logs the bus letter, offset, value and
 * width of every access, and answers each read with 0x1000 plus the offset. use_all_five makes the
 * same calls in a fixed order, so each test compares the whole log with one list. The port set is
 * expected with no selection made, while the memory set sends every access into the window, with
 * the SD block 256 bytes in.
 */
#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <asm/io.h>

#include "lsim/io_bus.h"
#include "tvrl_fpga_io.h"
#include "tvrl_regs.h"
}

namespace {

struct Access {
    char bus;
    uint32_t offset;
    uint32_t value;
    unsigned width;
    // Needed so EXPECT_EQ can compare whole logs.
    bool operator==(const Access& o) const {
        return bus == o.bus && offset == o.offset && value == o.value && width == o.width;
    }
};

// Three register blocks that log every access with the block's letter.
struct Blocks {
    std::vector<Access> log;
    struct Block {
        Blocks* owner;
        char bus;
    } ctrl{this, 'C'}, sd{this, 'S'}, window{this, 'W'};

    // ctx is the Block given as handler context; its owner pointer lets all three blocks append to
    // one log. Reads are logged with value 0.
    static uint32_t read(void* ctx, uint32_t offset, unsigned width) {
        auto* b = static_cast<Block*>(ctx);
        b->owner->log.push_back({b->bus, offset, 0, width});
        return 0x1000u + offset;
    }
    static void write(void* ctx, uint32_t offset, uint32_t value, unsigned width) {
        auto* b = static_cast<Block*>(ctx);
        b->owner->log.push_back({b->bus, offset, value, width});
    }
};

class Accessors : public ::testing::Test {
protected:
    void SetUp() override {
        const lsim_io_handler ctrl{Blocks::read, Blocks::write, &blocks_.ctrl};
        const lsim_io_handler sd{Blocks::read, Blocks::write, &blocks_.sd};
        const lsim_io_handler window{Blocks::read, Blocks::write, &blocks_.window};
        ASSERT_EQ(lsim_io_map_ports(0xD000, 64, &ctrl), 0);
        ASSERT_EQ(lsim_io_map_ports(0xD100, 64, &sd), 0);
        ASSERT_EQ(lsim_io_map_memory(0xFE000000, 0x400, &window), 0);
        tvrl_io_base = 0xD000;
        tvrl_sd_base = 0xD100;
        tvrl_mem_mapped = ioremap_nocache(0xFE000000, 0x400);
    }
    // Restores the port set, so a test that switched to the memory set does not hand it to the
    // next test.
    void TearDown() override {
        iounmap(tvrl_mem_mapped);
        tvrl_mem_mapped = nullptr;
        tvrl_fpga_select_accessors(&tvrl_fpga_io_accessors);
        lsim_io_unmap_ports(0xD000);
        lsim_io_unmap_ports(0xD100);
        lsim_io_unmap_memory(0xFE000000);
    }
    void use_all_five() {
        EXPECT_EQ(tvrl_pci_ctrl_read(FPGA_REG_REVISION), 0x1002);
        tvrl_pci_ctrl_write(FPGA_REG_IRQ_MASK, 0x9400);
        tvrl_pci_ctrl_write32(FPGA_REG_DMA_ADDR, 0x12345678);
        // The read returns 0x1000 plus the offset that reached the bus: 0x1008 on the SD ports,
        // and 0x1000 + 256 + 8 in the window.
        EXPECT_EQ(tvrl_pci_sd_read(8), 0x1000u + expected_sd_base_ + 8);
        tvrl_pci_sd_write(0x24, 0xCAFEF00D);
    }
    Blocks blocks_;
    uint32_t expected_sd_base_ = 0;
};

TEST_F(Accessors, PortSetIsInUseFromTheStartAndReachesBar0AndBar1) {
    use_all_five();
    // Control registers take 2-byte accesses except the 32-bit write at offset 40; SD accesses are
    // always 4 bytes.
    const std::vector<Access> expected{{'C', 2, 0, 2},
                                       {'C', 6, 0x9400, 2},
                                       {'C', 40, 0x12345678, 4},
                                       {'S', 8, 0, 4},
                                       {'S', 0x24, 0xCAFEF00D, 4}};
    EXPECT_EQ(blocks_.log, expected);
}

TEST_F(Accessors, MemorySetReachesTheWindowWithTheSdMasterBehindTheControlBlock) {
    tvrl_fpga_select_accessors(&tvrl_fpga_mem_accessors);
    expected_sd_base_ = 256;
    use_all_five();
    const std::vector<Access> expected{{'W', 2, 0, 2},
                                       {'W', 6, 0x9400, 2},
                                       {'W', 40, 0x12345678, 4},
                                       {'W', 256 + 8, 0, 4},
                                       {'W', 256 + 0x24, 0xCAFEF00D, 4}};
    EXPECT_EQ(blocks_.log, expected);
}

} // namespace
