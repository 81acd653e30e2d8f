/*
 * Checks that the simulated port and memory buses send inb/outw and ioread/iowrite accesses to a
 * registered handler at offsets relative to the mapped base. Overlapping or empty ranges are
 * refused, and any access that no mapping fully covers reads as all ones and reaches no handler.
 * Recorder logs every call and builds its read value from offset and width, so each result shows
 * which call produced it.
 */
#include <asm/io.h>

#include "lsim/io_bus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A device that remembers its accesses and answers reads with offset and width.
struct Recorder {
    // One logged handler call; reads log a value of 0.
    struct Access {
        bool write;
        uint32_t offset;
        uint32_t value;
        unsigned width;
        bool operator==(const Access& o) const {
            return write == o.write && offset == o.offset && value == o.value && width == o.width;
        }
    };
    std::vector<Access> accesses;

    static uint32_t read(void* ctx, uint32_t offset, unsigned width) {
        static_cast<Recorder*>(ctx)->accesses.push_back({false, offset, 0, width});
        // Offset 4 with width 2 gives 0xA5A50042, which inw truncates to 0x0042; offset 0x108 with
        // width 4 gives 0xA5A51084.
        return 0xA5A50000u | (offset << 4) | width;
    }
    static void write(void* ctx, uint32_t offset, uint32_t value, unsigned width) {
        static_cast<Recorder*>(ctx)->accesses.push_back({true, offset, value, width});
    }
    // The handler carries this object as its context, so the static callbacks append to this
    // Recorder's list.
    lsim_io_handler handler() { return lsim_io_handler{read, write, this}; }
};

class IoBus : public ::testing::Test {
protected:
    // Unmaps only the two bases that the tests share, so each test starts with free ranges; the
    // range at 0xE040 is unmapped by its own test.
    void TearDown() override {
        lsim_io_unmap_ports(0xE000);
        lsim_io_unmap_memory(0xF0000000);
    }
    Recorder device_;
};

TEST_F(IoBus, PortAccessesReachTheDeviceAtTheirOffset) {
    lsim_io_handler h = device_.handler();
    ASSERT_EQ(lsim_io_map_ports(0xE000, 0x40, &h), 0);
    outw(0xBEEF, 0xE00C);
    EXPECT_EQ(inw(0xE004), 0x0042);
    outl(0x12345678, 0xE028);
    // Offset 1 with width 1 reads 0x10 | 1, which is 0x11.
    EXPECT_EQ(inb(0xE001), 0x11);
    const std::vector<Recorder::Access> expected{
        {true, 12, 0xBEEF, 2}, {false, 4, 0, 2}, {true, 40, 0x12345678, 4}, {false, 1, 0, 1}};
    EXPECT_EQ(device_.accesses, expected);
}

TEST_F(IoBus, NothingAnswersOutsideAMappedRange) {
    lsim_io_handler h = device_.handler();
    ASSERT_EQ(lsim_io_map_ports(0xE000, 0x40, &h), 0);
    EXPECT_EQ(inw(0xE040), 0xFFFF);
    EXPECT_EQ(inl(0xE03E), 0xFFFFFFFFu); // runs past the end
    // This write covers 0xDFFE and 0xDFFF, just below the range, so the device sees nothing.
    outw(1, 0xDFFE);
    EXPECT_TRUE(device_.accesses.empty());
}

TEST_F(IoBus, OverlappingRangesAreRefused) {
    lsim_io_handler h = device_.handler();
    ASSERT_EQ(lsim_io_map_ports(0xE000, 0x40, &h), 0);
    // 0xE03F shares the range's last port, 0xDFF0 plus 0x11 reaches 0xE000, and a zero length is
    // refused outright; 0xE040 is the first free port.
    EXPECT_EQ(lsim_io_map_ports(0xE03F, 0x10, &h), -1);
    EXPECT_EQ(lsim_io_map_ports(0xDFF0, 0x11, &h), -1);
    EXPECT_EQ(lsim_io_map_ports(0xE040, 0, &h), -1);
    EXPECT_EQ(lsim_io_map_ports(0xE040, 0x10, &h), 0);
    lsim_io_unmap_ports(0xE040);
}

TEST_F(IoBus, MemoryAccessesGoThroughTheDriversMapping) {
    lsim_io_handler h = device_.handler();
    ASSERT_EQ(lsim_io_map_memory(0xF0000000, 0x1000, &h), 0);
    // The window starts 0x100 into the mapped region, so window+4 reaches the device at offset
    // 0x104.
    char* window = static_cast<char*>(ioremap_nocache(0xF0000100, 0x200));
    ASSERT_NE(window, nullptr);
    // The count goes up with each ioremap_nocache and back down with iounmap.
    EXPECT_EQ(lsim_io_remapped_count(), 1u);
    iowrite16(0x1234, window + 4);
    EXPECT_EQ(ioread32(window + 8), 0xA5A51084u);
    EXPECT_EQ(ioread16(window + 0x200), 0xFFFFu); // past the driver's mapping
    const std::vector<Recorder::Access> expected{{true, 0x104, 0x1234, 2}, {false, 0x108, 0, 4}};
    EXPECT_EQ(device_.accesses, expected);
    iounmap(window);
    EXPECT_EQ(lsim_io_remapped_count(), 0u);
}

} // namespace
