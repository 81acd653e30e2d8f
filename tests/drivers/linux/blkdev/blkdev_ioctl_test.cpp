// The disk's requests by ioctl and its geometry, from the card's partition table or fitted.
#include "blkdev_fixture.hpp"

#include <cstring>

namespace {

// Runs each row against one read-write open of an SDHC card's disk, then checks that a refused
// read-only set changes nothing. small holds 2 bytes, too few for an int flag, and word holds 4. A
// plain stack address stands for kernel memory, which the ioctl must refuse to copy into, just as
// it refuses a short user buffer.
TEST_F(BlkdevTest, IoctlsAnswerOrRefuseAsTheirTableSays) {
    with_card(SdProfile::sdhc);
    OpenDisk disk;
    ASSERT_EQ(disk.result(), 0);
    UserBuf small(2);
    UserBuf word(4);
    int kernel_word = 0;
    struct Row {
        const char* what;
        unsigned int cmd;
        unsigned long arg;
        int result;
    };
    const Row rows[] = {
        {"unknown request", 0x1234, word.arg(), -ENOTTY},
        {"read-only flag into nothing", BLKROGET, 0, -EINVAL},
        {"read-only flag into too little", BLKROGET, small.arg(), -EFAULT},
        {"read-only flag into kernel memory", BLKROGET,
         reinterpret_cast<unsigned long>(&kernel_word), -EFAULT},
        {"read-only flag from too little", BLKROSET, small.arg(), -EFAULT},
        {"geometry into too little", HDIO_GETGEO, word.arg(), -EFAULT},
    };
    for (const Row& r : rows)
        EXPECT_EQ(disk.ioctl(r.cmd, r.arg), r.result) << r.what;
    // Capability is dropped only for BLKROSET, whose value 1 would mark the disk read-only if
    // accepted. Restoring it lets the following BLKROGET succeed; its 0 shows the refused set left
    // the flag clear.
    lsim_set_capable(0);
    word.data()[0] = 1;
    EXPECT_EQ(disk.ioctl(BLKROSET, word.arg()), -EACCES);
    lsim_set_capable(1);
    EXPECT_EQ(disk.ioctl(BLKROGET, word.arg()), 0);
    EXPECT_EQ(word[0], 0);
}

// A partition entry: type, start cylinder, end head, sector and cylinder, start and count.
struct Entry {
    uint8_t type;
    uint16_t start_cylinder;
    uint8_t end_head, end_sector;
    uint16_t end_cylinder;
    uint32_t start, count;
};

// Builds sector 0 in the standard MBR layout: 16-byte entries from offset 446 and the signature
// 0x55 0xAA at 510. A cylinder's top two bits go into the top of its sector byte, so end cylinder
// 1023 with end sector 16 gives p[6] = 0xD0 and p[7] = 0xFF. The start sector is always 1, and
// start and count are copied in host byte order.
std::vector<uint8_t> mbr(const std::vector<Entry>& entries, bool signature = true) {
    std::vector<uint8_t> s(512, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        uint8_t* p = &s[446 + 16 * i];
        p[2] = uint8_t(1 | ((e.start_cylinder >> 2) & 0xC0));
        p[3] = uint8_t(e.start_cylinder);
        p[4] = e.type;
        p[5] = e.end_head;
        p[6] = uint8_t(e.end_sector | ((e.end_cylinder >> 2) & 0xC0));
        p[7] = uint8_t(e.end_cylinder);
        std::memcpy(p + 8, &e.start, 4);
        std::memcpy(p + 12, &e.count, 4);
    }
    if (signature) {
        s[510] = 0x55;
        s[511] = 0xAA;
    }
    return s;
}

struct GeometryCase {
    const char* what;
    uint64_t card_bytes;
    std::vector<uint8_t> sector0;
    unsigned heads, sectors, cylinders;
};

// Each expected geometry multiplies out to at most the card's 512-byte sector count. 31 MiB is
// 63488 sectors = 1 × 62 × 1024. An end CHS of head 15, sector 32 gives 16 heads × 32 sectors, so
// 131072 sectors make 256 cylinders. An end cylinder of 200 or a type 0 entry gives the same 3 ×
// 43 × 1016 as no signature.
TEST_F(BlkdevTest, TheGeometryComesFromThePartitionTableOrIsFitted) {
    const uint64_t mib = 1 << 20;
    const std::vector<GeometryCase> cases = {
        {"no signature, a multiple of 63488 sectors", 31 * mib, mbr({}, false), 1, 62, 1024},
        {"no signature, a plain capacity", 64 * mib, mbr({}, false), 3, 43, 1016},
        {"no signature, more than 255 heads", 8192 * mib, mbr({}, false), 64, 32, 8192},
        {"an end CHS that fits", 64 * mib, mbr({{0x0C, 0, 15, 32, 255, 32, 131040}}), 16, 32, 256},
        {"a large disk's end CHS at cylinder 1023", 64 * mib,
         mbr({{0x0C, 0, 3, 16, 1023, 2048, 129024}}), 4, 16, 2048},
        {"the entry starting last counts", 64 * mib,
         mbr({{0x83, 0, 0, 1, 0, 0, 1}, {0x0C, 1, 15, 32, 255, 32, 131040}}), 16, 32, 256},
        {"an end CHS that does not fit", 64 * mib, mbr({{0x0C, 0, 15, 32, 200, 32, 131040}}), 3, 43,
         1016},
        {"no used entry", 64 * mib, mbr({{0, 0, 15, 32, 255, 32, 131040}}), 3, 43, 1016},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh module with its own card. The previous case's disk was already
        // closed by OpenDisk's destructor at the end of the loop body, which TearDown's zero-disk
        // check relies on.
        TearDown();
        SetUp();
        card_model::sd_insert(card_, SdProfile::sdhc, c.card_bytes);
        card_model::sd_write_image(card_, 0, c.sector0);
        ASSERT_EQ(load(), 0);
        lsim_flush_all_work();
        OpenDisk disk(kRead);
        ASSERT_EQ(disk.result(), 0);
        UserBuf geo(sizeof(struct hd_geometry), 0xEE);
        ASSERT_EQ(disk.ioctl(HDIO_GETGEO, geo.arg()), 0);
        struct hd_geometry g;
        std::memcpy(&g, geo.data(), sizeof g);
        EXPECT_EQ(g.heads, c.heads);
        EXPECT_EQ(g.sectors, c.sectors);
        EXPECT_EQ(g.cylinders, c.cylinders);
        EXPECT_EQ(g.start, 0u);
        EXPECT_EQ(geo.bytes(4, 4), std::vector<uint8_t>(4, 0)) << "padding left as it was";
        struct hd_geometry direct = {};
        // Calls the geometry routine directly, without the copy to a user buffer, and expects the
        // same heads.
        EXPECT_EQ(lsim_blk_getgeo(disk.get(), &direct), 0);
        EXPECT_EQ(direct.heads, c.heads);
    }
}

struct FitCase {
    uint64_t capacity;
    unsigned heads, sectors, cylinders;
};

TEST_F(BlkdevTest, FittedGeometryOfCapacitiesNoCardHas) {
    // Beyond what a card of the slot can hold: the fallback geometries and their clamp.
    with_card(SdProfile::sdhc);
    OpenDisk disk(kRead);
    ASSERT_EQ(disk.result(), 0);
    // The switch to 255 × 63 falls exactly at 134215680 = 65535 × 2048 sectors; one sector less
    // still gives 64 × 32 with 65534 cylinders. 1052819775 = 65535 × 16065 reaches the 65535
    // cylinders that larger capacities clamp to, and 0 gives 0 cylinders.
    const FitCase cases[] = {
        {134215679, 64, 32, 65534},
        {134215680, 255, 63, 8354},
        {1052819775, 255, 63, 65535},
        {4000000000ull, 255, 63, 65535},
        {0, 64, 32, 0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.capacity);
        // Starting at 1 shows that map_lba2chs wrote each output, including the zero.
        uint16_t cyl = 1, heads = 1, sectors = 1;
        EXPECT_EQ(map_lba2chs(disk.get(), c.capacity, &cyl, &heads, &sectors), 0);
        EXPECT_EQ(heads, c.heads);
        EXPECT_EQ(sectors, c.sectors);
        EXPECT_EQ(cyl, c.cylinders);
    }
}

} // namespace
